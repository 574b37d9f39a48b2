// The line server's client sessions: accepting, reading lines within their bound, handing
// them to the protocol, writing the answers, dropping idle or stuck clients; its poll loop.
#include "platform/net/line_server.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace net {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

LineServer::LineServer(LineProtocol* protocol, Limits limits, std::function<double()> clock)
    : protocol_(protocol), limits_(limits), clock_(std::move(clock)) {}

LineServer::~LineServer() { Close(); }

LineServer::Client* LineServer::Find(int id) {
    const auto it = clients_.find(id);
    return it == clients_.end() || it->second.closing ? nullptr : &it->second;
}

std::vector<pollfd> LineServer::PollSet() const {
    std::vector<pollfd> set;
    if (listenFd_ >= 0) set.push_back({listenFd_, POLLIN, 0});
    for (const auto& [id, c] : clients_) {
        if (c.closing) continue;
        short events = 0;
        // A client is read only while its protocol takes lines and no whole line of it
        // waits: what it sends meanwhile waits in the socket, not here.
        if (!c.eof && protocol_->Ready(id) && c.in.find('\n') == std::string::npos) {
            events |= POLLIN;
        }
        if (!c.out.empty()) events |= POLLOUT;
        set.push_back({c.fd, events, 0});
    }
    return set;
}

void LineServer::Handle(const pollfd& ready) {
    if (ready.revents == 0) return;
    if (ready.fd == listenFd_) {
        Accept();
        return;
    }
    for (auto& [id, c] : clients_) {
        if (c.fd != ready.fd || c.closing) continue;
        const int client = id;
        if (ready.revents & POLLOUT) Write(client, c);
        if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
            if (Client* live = Find(client)) Read(client, *live);
        }
        break;
    }
}

void LineServer::Accept() {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // gone before it was taken, or out of descriptors: try again later
    if (static_cast<int>(clients_.size()) >= limits_.maxClients) {
        close(fd);
        return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // one answer, one packet
    const int id = nextId_++;
    clients_.emplace(id, Client{fd, {}, {}, false, false, false, clock_()});
    protocol_->Connected(id);
}

void LineServer::Read(int id, Client& c) {
    char chunk[kReadChunk];
    const ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        Drop(id);  // reset by the peer (a killed client): its half line goes with it
        return;
    }
    if (n == 0) {
        c.eof = true;  // whole lines before the end are still answered; a half line is not
        return;
    }
    c.lastInput = clock_();
    std::string_view bytes(chunk, static_cast<std::size_t>(n));
    if (c.discarding) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) return;
        c.discarding = false;
        bytes.remove_prefix(newline + 1);
    }
    c.in.append(bytes);
}

void LineServer::Deliver(int id) {
    for (;;) {
        Client* c = Find(id);
        if (c == nullptr || !protocol_->Ready(id)) return;
        const std::size_t newline = c->in.find('\n');
        if (newline == std::string::npos) {
            // No newline yet: past the bound (a "\r" at the end may still belong to the
            // newline) the line is over-long and goes, up to the newline still to come.
            if (c->in.size() > limits_.maxLine + 1 ||
                (c->in.size() == limits_.maxLine + 1 && c->in.back() != '\r')) {
                c->in.clear();
                c->discarding = true;
                protocol_->Overlong(id);
            }
            return;
        }
        std::size_t length = newline;
        if (length > 0 && c->in[length - 1] == '\r') --length;
        if (length > limits_.maxLine) {
            c->in.erase(0, newline + 1);
            protocol_->Overlong(id);
            continue;
        }
        const std::string line = c->in.substr(0, length);
        c->in.erase(0, newline + 1);
        protocol_->Line(id, line);
    }
}

void LineServer::Send(int client, std::string_view text) {
    Client* c = Find(client);
    if (c == nullptr) return;
    c->out.append(text);
    Write(client, *c);
    if (Find(client) != nullptr && c->out.size() > limits_.maxOutput) {
        Drop(client);  // the socket is full and more is held: it does not read its answers
    }
}

void LineServer::Write(int id, Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            Drop(id);
            return;
        }
        c.out.erase(0, static_cast<std::size_t>(n));
    }
}

void LineServer::Drop(int id) {
    const auto it = clients_.find(id);
    if (it == clients_.end() || it->second.closing) return;
    it->second.closing = true;
    doomed_.push_back(id);
}

void LineServer::Pump() {
    const double now = clock_();
    std::vector<int> ids;
    for (const auto& [id, c] : clients_) ids.push_back(id);
    for (const int id : ids) {
        Deliver(id);
        Client* c = Find(id);
        if (c == nullptr) continue;
        const bool done = c->eof && c->in.find('\n') == std::string::npos &&
                          protocol_->Ready(id) && c->out.empty();
        if (done || now - c->lastInput > limits_.idleSeconds) Drop(id);
    }
    // Closed last, after every callback that might still name them has run.
    CloseDoomed();
}

// The clients dropped so far: their sockets closed and the protocol told. A Disconnected
// callback may drop others, which are closed in the same call.
void LineServer::CloseDoomed() {
    while (!doomed_.empty()) {
        std::vector<int> doomed;
        doomed.swap(doomed_);
        for (const int id : doomed) {
            const auto it = clients_.find(id);
            if (it == clients_.end()) continue;
            close(it->second.fd);
            clients_.erase(it);
            protocol_->Disconnected(id);
        }
    }
}

int LineServer::MsToNextDeadline() const {
    double soonest = -1.0;
    const double now = clock_();
    for (const auto& [id, c] : clients_) {
        const double left = c.lastInput + limits_.idleSeconds - now;
        if (soonest < 0.0 || left < soonest) soonest = std::max(0.0, left);
    }
    if (soonest < 0.0) return -1;
    return static_cast<int>(std::min(soonest * 1000.0 + 1.0, 3600.0 * 1000.0));
}

std::size_t LineServer::ClientCount() const {
    std::size_t n = 0;
    for (const auto& [id, c] : clients_) n += c.closing ? 0 : 1;
    return n;
}

void LineServer::Close() {
    for (auto& [id, c] : clients_) {
        if (!c.closing) doomed_.push_back(id);
        c.closing = true;
    }
    CloseDoomed();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

void RunLineServer(LineServer& server, const PollFunction& wait,
                   const std::function<bool()>& stop, const std::function<void()>& afterWake) {
    while (!stop()) {
        std::vector<pollfd> set = server.PollSet();
        int timeout = server.MsToNextDeadline();
        if (timeout < 0 || timeout > 200) timeout = 200;
        const int n = wait(set.data(), set.size(), timeout);
        if (n > 0) {
            for (const pollfd& p : set) server.Handle(p);
        }
        server.Pump();
        if (afterWake) afterWake();
    }
}

}  // namespace net
