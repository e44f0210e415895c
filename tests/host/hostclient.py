"""A program on the test's private session bus that talks to the application.

hostclient.py ADDRESS request CLASS ID   < request text   -> the reply text on stdout
hostclient.py ADDRESS fonts NAME FAMILY                  -> asks for a missing font
hostclient.py ADDRESS host SIGNATURE SECONDS              -> plays a host: prints "ready",
    then one line "CLASS ID" per notice received, for SECONDS seconds
"""

import sys

from gi.repository import Gio, GLib

NAME = "com.velmora.Typarium"
PATH = "/com/velmora/Typarium"
HOST_XML = """<node><interface name="com.velmora.TypariumHost">
<method name="HandleEvent"><arg name="eventClass" type="s" direction="in"/>
<arg name="eventId" type="s" direction="in"/></method></interface></node>"""


def connect(address):
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def main():
    address, mode = sys.argv[1], sys.argv[2]
    conn = connect(address)
    if mode == "request":
        text = sys.stdin.buffer.read().decode("utf-8")
        result = conn.call_sync(NAME, PATH, NAME, "HandleEvent",
                                GLib.Variant("(sss)", (sys.argv[3], sys.argv[4], text)),
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 60000, None)
        sys.stdout.buffer.write(result.unpack()[0].encode("utf-8"))
    elif mode == "fonts":
        conn.call_sync(NAME, PATH, NAME, "RequestFonts",
                       GLib.Variant("(ss)", (sys.argv[3], sys.argv[4])),
                       None, Gio.DBusCallFlags.NONE, 60000, None)
    elif mode == "host":
        signature = sys.argv[3].encode("latin-1")
        name = "com.velmora.TypariumHost.h" + signature.hex()
        node = Gio.DBusNodeInfo.new_for_xml(HOST_XML)

        def on_call(connection, sender, path, interface, method, params, invocation):
            print("%s %s" % tuple(params.unpack()), flush=True)
            invocation.return_value(None)

        conn.register_object("/com/velmora/TypariumHost", node.interfaces[0], on_call)
        conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", GLib.Variant("(su)", (name, 4)), None,
                       Gio.DBusCallFlags.NONE, 10000, None)
        print("ready", flush=True)
        loop = GLib.MainLoop()
        GLib.timeout_add(int(float(sys.argv[4]) * 1000), loop.quit)
        loop.run()


if __name__ == "__main__":
    main()
