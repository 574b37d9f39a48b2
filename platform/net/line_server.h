// A TCP server of newline-terminated text lines, on one thread, driven by poll(): the
// socket side of the program's remote-control service. It knows nothing of the protocol
// spoken over it (see LineProtocol); it bounds what a client can make it hold:
//
//   - at most `maxClients` connections; one more is accepted and closed at once;
//   - a line of at most `maxLine` bytes (without its newline); a longer one is discarded up
//     to its newline and reported once (LineProtocol::Overlong), the connection stays;
//   - at most `maxOutput` bytes of answers waiting for a client that does not read them;
//     beyond that the client is dropped;
//   - a client that sends nothing for `idleSeconds` is dropped;
//   - a last line without its newline when the client goes away is discarded.
//
// A line ends at "\n"; a "\r" before it is dropped, so "\r\n" clients are served alike.
#pragma once

#include <poll.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct Limits {
    int maxClients = 8;
    std::size_t maxLine = 1024;
    std::size_t maxOutput = 64 * 1024;
    double idleSeconds = 300.0;
};

class LineProtocol {
public:
    virtual ~LineProtocol() = default;
    virtual void Connected(int client) = 0;
    // One whole line, without its newline.
    virtual void Line(int client, std::string_view line) = 0;
    // A line longer than the bound was discarded.
    virtual void Overlong(int client) = 0;
    virtual void Disconnected(int client) = 0;
    // False while the client's last line is still being answered: its further lines wait.
    virtual bool Ready(int client) = 0;
};

// "ADDRESS:PORT", "PORT" (on 127.0.0.1) or "[IPv6]:PORT"; the address numeric. False, with
// the reason, when it is none.
bool ParseListenAddress(const std::string& text, std::string* host, int* port,
                        std::string* error);

class LineServer {
public:
    LineServer(LineProtocol* protocol, Limits limits, std::function<double()> clock);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Listens on host:port (port 0: one the system picks). False, with the reason.
    bool Listen(const std::string& host, int port, std::string* error);
    // The address and port listened on, e.g. "127.0.0.1:5025".
    std::string Address() const;
    int Port() const;

    // Queues `text` for `client` (its newline included by the caller) and writes what the
    // socket takes now. A client gone or over its output bound is dropped.
    void Send(int client, std::string_view text);

    // What to wait for: the listening socket and each client.
    std::vector<pollfd> PollSet() const;
    // Acts on what poll() said of one descriptor; Pump() after the last of a poll's.
    void Handle(const pollfd& ready);
    // Hands buffered lines to clients that have become ready again; drops idle clients.
    void Pump();
    // Milliseconds until the next client goes idle (for poll's timeout); -1: none.
    int MsToNextDeadline() const;
    // The clients connected and not being dropped.
    std::size_t ClientCount() const;
    // Closes every connection and the listening socket.
    void Close();

private:
    struct Client {
        int fd;
        std::string in;        // bytes of the line under way
        std::string out;       // answers not yet written
        bool discarding = false;  // inside a line over the bound, up to its newline
        bool closing = false;
        bool eof = false;         // the client has sent its last byte
        double lastInput;
    };
    void Accept();
    void Read(int id, Client& c);
    void Deliver(int id);
    void Write(int id, Client& c);
    void Drop(int id);
    void CloseDoomed();
    Client* Find(int id);

    LineProtocol* protocol_;
    Limits limits_;
    std::function<double()> clock_;
    int listenFd_ = -1;
    std::string address_;
    int port_ = 0;
    int nextId_ = 1;
    std::map<int, Client> clients_;
    std::vector<int> doomed_;
};

// Serves until `stop` returns true, waiting in `wait` (poll, or one that a stop request
// ends) at most 200 ms at a time; `afterWake` runs after each wake-up (the trace is flushed
// there).
using PollFunction = std::function<int(pollfd* fds, unsigned long count, int timeoutMs)>;
void RunLineServer(LineServer& server, const PollFunction& wait,
                   const std::function<bool()>& stop, const std::function<void()>& afterWake);

}  // namespace net
