// The line server's listening side: the address to listen on parsed and checked, the socket
// bound and listening, and the address and port it got.
#include "platform/net/line_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {
namespace {

// Reads errno, so it must directly follow the failed call, before another call can overwrite the
// code.
std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool ParseListenAddress(const std::string& text, std::string* host, int* port,
                        std::string* error) {
    std::string h = "127.0.0.1";
    std::string p = text;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // The bracket must be closed and followed at once by a colon, so "[::1]" alone fails here.
        // In "[::1]:5025" the "]" is at index 4: the host is the three characters from 1, "::1",
        // and the port starts at 6.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            *error = "\"" + text + "\" is no address: write an IPv6 address as [::1]:5025";
            return false;
        }
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        // The last colon splits the text. ":5025" leaves an empty host, which both inet_pton calls
        // below refuse.
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    // The tests run left to right, so std::stol sees one to five digits and cannot throw; "65536"
    // passes the length test and fails the range test.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(p) > 65535) {
        *error = "\"" + text + "\" has no port from 0 to 65535 (ADDRESS:PORT, e.g. "
                 "127.0.0.1:5025)";
        return false;
    }
    in6_addr six{};
    in_addr four{};
    if (inet_pton(AF_INET, h.c_str(), &four) != 1 && inet_pton(AF_INET6, h.c_str(), &six) != 1) {
        *error = "\"" + h + "\" is no numeric address (e.g. 127.0.0.1, 0.0.0.0 for every "
                 "interface, or [::1])";
        return false;
    }
    *host = h;
    *port = static_cast<int>(std::stol(p));
    return true;
}

bool LineServer::Listen(const std::string& host, int port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
        *error = host + ": " + gai_strerror(e);
        return false;
    }
    // Non-blocking, so that accepting a client that has gone since poll() announced it returns at
    // once instead of holding up the server's one thread.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = Reason("socket");
        freeaddrinfo(found);
        return false;
    }
    const int on = 1;
    // Lets a restarted server bind while connections of its previous run are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 8) != 0) {
        const std::string why = std::strerror(errno);
        *error = "cannot listen on " + (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
                 ":" + service + ": " + why;
        if (errno == EADDRINUSE) *error += " (another program serves that port: choose another)";
        close(fd);
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    // From here the object owns the socket and Close() closes it; the failure paths above close it
    // themselves.
    listenFd_ = fd;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    // With port 0 only the system knows which port it picked, so the address is read back from the
    // socket, not copied from the arguments.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    char text[INET6_ADDRSTRLEN] = "";
    if (bound.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&bound);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port_ = ntohs(a->sin6_port);
        address_ = "[" + std::string(text) + "]:" + std::to_string(port_);
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&bound);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port_ = ntohs(a->sin_port);
        address_ = std::string(text) + ":" + std::to_string(port_);
    }
    return true;
}

std::string LineServer::Address() const { return address_; }
int LineServer::Port() const { return port_; }

}  // namespace net
