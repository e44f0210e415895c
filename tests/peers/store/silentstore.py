#!/usr/bin/python3
"""A store that reads each request and never answers, over TLS with HTTP/2 or HTTP/1.1.

Usage: silentstore.py CERTIFICATE KEY PROTOCOL   (PROTOCOL: h2 or http/1.1)

Prints "port N" once it listens, then for each connection "protocol P" as the client's TLS
handshake settles it, "request" once a whole request arrived, "reset" when an HTTP/2 client
cancels its stream and "closed" when the client hangs up. Ends when its input closes.
Tests only."""

import socket
import ssl
import sys
import threading

import h2.config
import h2.connection
import h2.events


def report(line):
    print(line, flush=True)


def serve_h2(tls):
    connection = h2.connection.H2Connection(config=h2.config.H2Configuration(client_side=False))
    connection.initiate_connection()
    tls.sendall(connection.data_to_send())
    while True:
        data = tls.recv(65536)
        if not data:
            return
        for event in connection.receive_data(data):
            if isinstance(event, h2.events.StreamEnded):
                report("request")
            elif isinstance(event, h2.events.StreamReset):
                report("reset")
            elif isinstance(event, h2.events.DataReceived):
                connection.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
        tls.sendall(connection.data_to_send())


def serve_http1(tls):
    received = b""
    while b"\r\n\r\n" not in received:
        data = tls.recv(65536)
        if not data:
            return
        received += data
    report("request")
    while tls.recv(65536):
        pass


def serve(raw, context, protocol):
    try:
        with context.wrap_socket(raw, server_side=True) as tls:
            report("protocol " + str(tls.selected_alpn_protocol()))
            (serve_h2 if protocol == "h2" else serve_http1)(tls)
    except (OSError, ssl.SSLError):
        pass
    report("closed")


def main():
    certificate, key, protocol = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    context.set_alpn_protocols([protocol])
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    report("port %d" % server.getsockname()[1])

    def accept():
        while True:
            raw, _ = server.accept()
            threading.Thread(target=serve, args=(raw, context, protocol), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
