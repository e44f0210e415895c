#pragma once
// A TCP socket bound to a free port on loopback, for the peers and tests that need a port of
// their own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The socket, or -1 when none could be bound; `port` is set to its port. With `reuseAddress`
// the port can be bound again at once after the socket closes (a peer that restarts); a
// socket held to keep its port from others must go without.
inline int boundLoopbackSocket(unsigned short &port, bool reuseAddress)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (reuseAddress) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // a free port
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port where nobody listens: the socket is bound and never listens, so a
// connection is refused, and no other test's peer can take the port meanwhile (as it could
// one freed by a peer that has stopped).
class RefusedPort
{
public:
    RefusedPort() { m_socket = boundLoopbackSocket(m_port, false); }
    ~RefusedPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;

    // 0 when no port could be reserved.
    unsigned short port() const { return m_port; }

private:
    int m_socket = -1;
    unsigned short m_port = 0;
};
