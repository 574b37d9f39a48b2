// The line server over real sockets on 127.0.0.1, in-process: its bounds at the bound and
// one past it, and what it does with clients that go away.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/net/line_server.h"

namespace {

// Records what the server hands over; answers every line with "ok:<line>".
struct Recorder : net::LineProtocol {
    // The server is built with a pointer to this recorder, so this pointer back can only be set
    // afterwards, which Start() does. Line() uses it without a check.
    net::LineServer* server = nullptr;
    std::vector<std::string> events;
    // What Ready() returns. A test sets it to false to make the server keep complete lines back.
    bool ready = true;
    void Connected(int c) override { events.push_back("connect " + std::to_string(c)); }
    void Line(int c, std::string_view line) override {
        events.push_back("line " + std::string(line));
        server->Send(c, "ok:" + std::string(line) + "\n");
    }
    void Overlong(int) override { events.push_back("overlong"); }
    void Disconnected(int c) override { events.push_back("gone " + std::to_string(c)); }
    bool Ready(int) override { return ready; }
};

class LineServerTest : public ::testing::Test {
protected:
    // Bounds small enough for the tests to reach exactly: 4 clients, 16 characters a line, 256
    // bytes of answers held for one client, and 30 idle seconds on the now_ clock.
    void SetUp() override { Start(net::Limits{4, 16, 256, 30.0}); }

    void Start(net::Limits limits) {
        // The server asks for the time through this lambda, which reads now_ at each call, so a
        // test moves time by assigning to now_ instead of sleeping.
        server_ = std::make_unique<net::LineServer>(&rec_, limits, [this] { return now_; });
        rec_.server = server_.get();
        std::string why;
        // Port 0 lets the system pick a free port, which Connect() learns from Port(). A failure
        // here counts as fatal in SetUp(), so the test body does not run.
        ASSERT_TRUE(server_->Listen("127.0.0.1", 0, &why)) << why;
    }

    // The kernel completes the handshake for a listening socket before the server accepts, so a
    // blocking connect() works in this single thread; Spin() then lets the server accept. The
    // caller owns the returned descriptor and closes it.
    int Connect() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server_->Port()));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        Spin();
        return fd;
    }

    // Lets the server act on what has arrived, a few rounds of poll().
    void Spin(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            // Built anew in each round, since the previous round may have added or dropped
            // clients.
            std::vector<pollfd> set = server_->PollSet();
            if (poll(set.data(), set.size(), 20) > 0) {
                for (const pollfd& p : set) server_->Handle(p);
            }
            // Runs even when poll() timed out, because some work, such as dropping an idle client,
            // comes with no socket event.
            server_->Pump();
        }
    }

    static void Put(int fd, const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check here instead of a
        // SIGPIPE that would end the whole test program. A partial send fails the check too.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // What the client has been sent so far; "" at end of stream.
    static std::string Got(int fd) {
        std::string all;
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Stops after 50 ms of silence, so an open connection with nothing to say gives "". An
            // end of stream or a receive error instead adds "<closed>" after the text already
            // read.
            if (poll(&p, 1, 50) <= 0) break;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                all += "<closed>";
                break;
            }
            all.append(buf, static_cast<std::size_t>(n));
        }
        return all;
    }

    // Members are destroyed in reverse order, so the server goes first, while the recorder and the
    // clock it refers to still exist. Keep server_ last.
    Recorder rec_;
    double now_ = 0.0;
    std::unique_ptr<net::LineServer> server_;
};

// All three lines arrive in one write. The 17-character line gives one overlong event and no
// answer, and "x" after it shows that reading picks up again at the next line, with the carriage
// return removed.
TEST_F(LineServerTest, LineAtTheBoundIsTakenOnePastItIsDiscardedAndTheConnectionStays) {
    const int fd = Connect();
    const std::string sixteen(16, 'a'), seventeen(17, 'b');
    Put(fd, sixteen + "\n" + seventeen + "\n" + "x\r\n");
    Spin();
    EXPECT_EQ(Got(fd), "ok:" + sixteen + "\nok:x\n");
    EXPECT_EQ(rec_.events, (std::vector<std::string>{"connect 1", "line " + sixteen, "overlong",
                                                      "line x"}));
    close(fd);
}

// The overlong event comes once, although the line arrives in four pieces: the later 100 and 3
// characters belong to the same discarded line, and "next" is the first one taken.
TEST_F(LineServerTest, OverlongLineInPiecesIsDiscardedUpToItsNewline) {
    const int fd = Connect();
    Put(fd, std::string(10, 'a'));
    Spin();
    Put(fd, std::string(10, 'a'));  // 20 bytes, no newline yet: over the bound
    Spin();
    Put(fd, std::string(100, 'c'));
    Spin();
    Put(fd, "ccc\nnext\n");
    Spin();
    EXPECT_EQ(Got(fd), "ok:next\n");
    EXPECT_EQ(rec_.events, (std::vector<std::string>{"connect 1", "overlong", "line next"}));
    close(fd);
}

TEST_F(LineServerTest, CarriageReturnBeforeNewlineIsNotCountedAgainstTheBound) {
    const int fd = Connect();
    Put(fd, std::string(16, 'a') + "\r\n");
    Spin();
    EXPECT_EQ(Got(fd), "ok:" + std::string(16, 'a') + "\n");
    close(fd);
}

TEST_F(LineServerTest, LastLineWithoutNewlineIsDiscardedWholeLinesBeforeItAnswered) {
    const int fd = Connect();
    Put(fd, "one\ntwo");
    // Closes only the sending direction, so the client can still read the answer to "one" before
    // the server closes its side.
    shutdown(fd, SHUT_WR);
    Spin();
    EXPECT_EQ(Got(fd), "ok:one\n<closed>");
    EXPECT_EQ(rec_.events, (std::vector<std::string>{"connect 1", "line one", "gone 1"}));
    close(fd);
}

TEST_F(LineServerTest, ClientKilledMidLineIsForgotten) {
    const int fd = Connect();
    Put(fd, "half a li");
    Spin();
    linger hard{1, 0};  // close with a reset, as a killed process's socket may end
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
    Spin();
    EXPECT_EQ(rec_.events, (std::vector<std::string>{"connect 1", "gone 1"}));
    EXPECT_EQ(server_->ClientCount(), 0u);
}

TEST_F(LineServerTest, ClientsUpToTheBoundOneMoreIsClosed) {
    std::vector<int> fds;
    for (int i = 0; i < 4; ++i) fds.push_back(Connect());
    EXPECT_EQ(server_->ClientCount(), 4u);
    // connect() itself still succeeds for the fifth client; the refusal shows as an immediate
    // close, and the four already connected keep working.
    const int extra = Connect();
    EXPECT_EQ(server_->ClientCount(), 4u);
    EXPECT_EQ(Got(extra), "<closed>");
    Put(fds[3], "still\n");
    Spin();
    EXPECT_EQ(Got(fds[3]), "ok:still\n");
    close(extra);
    for (const int fd : fds) close(fd);
}

// The bound is inclusive: a client idle for 30.0 stays, and one idle for 30.01 is dropped.
TEST_F(LineServerTest, IdleClientIsDroppedAtItsTimeNotBefore) {
    const int fd = Connect();
    now_ = 30.0;  // exactly the idle time
    Spin();
    EXPECT_EQ(server_->ClientCount(), 1u);
    now_ = 30.01;
    Spin();
    EXPECT_EQ(server_->ClientCount(), 0u);
    EXPECT_EQ(Got(fd), "<closed>");
    close(fd);
}

TEST_F(LineServerTest, ClientThatReadsNoAnswersIsDroppedOnceTheSocketIsFull) {
    const int fd = Connect();
    // The socket's buffers take the first megabytes; after that the server holds at most
    // 256 bytes for the client before it lets it go.
    const std::string answer(200, 'x');
    long sent = 0;
    // The 64 MiB cap ends the loop if the client is never dropped, so that case fails the checks
    // below instead of running forever.
    while (server_->ClientCount() == 1 && sent < (64L << 20)) {
        rec_.server->Send(1, answer);
        sent += 200;
    }
    server_->Pump();
    EXPECT_EQ(server_->ClientCount(), 0u) << sent << " bytes sent";
    EXPECT_LT(sent, 64L << 20);
    close(fd);
}

// A protocol that is not ready delays lines without losing them: both are answered, in order, once
// ready is true again.
TEST_F(LineServerTest, LinesWaitWhileTheProtocolIsBusy) {
    const int fd = Connect();
    rec_.ready = false;
    Put(fd, "a\nb\n");
    Spin();
    EXPECT_EQ(rec_.events, (std::vector<std::string>{"connect 1"}));
    rec_.ready = true;
    server_->Pump();
    Spin();
    EXPECT_EQ(Got(fd), "ok:a\nok:b\n");
    close(fd);
}

// The host has to be a numeric address, so "localhost" is refused. The port goes up to 65535, may
// not be empty or have trailing characters, and needs a colon after a bracketed IPv6 address.
TEST(ListenAddress, Forms) {
    std::string host, why;
    int port = -1;
    EXPECT_TRUE(net::ParseListenAddress("127.0.0.1:5025", &host, &port, &why));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 5025);
    EXPECT_TRUE(net::ParseListenAddress("6000", &host, &port, &why));
    EXPECT_EQ(host, "127.0.0.1");  // a port alone stays on this machine
    EXPECT_TRUE(net::ParseListenAddress("[::1]:65535", &host, &port, &why));
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 65535);
    EXPECT_FALSE(net::ParseListenAddress("127.0.0.1:65536", &host, &port, &why));
    EXPECT_FALSE(net::ParseListenAddress("localhost:5025", &host, &port, &why));
    EXPECT_FALSE(net::ParseListenAddress("127.0.0.1:", &host, &port, &why));
    EXPECT_FALSE(net::ParseListenAddress("1.2.3.4:50x", &host, &port, &why));
    EXPECT_FALSE(net::ParseListenAddress("[::1]5025", &host, &port, &why));
}

}  // namespace
