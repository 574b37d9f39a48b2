// The publisher's side of the connection: whether the broker's port answers at all, the
// library's callbacks (connected, refused, lost, acknowledged, its errors) and TOPIC/status.
#include "platform/net/posix/publisher_mosquitto.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/core/messages.h"

namespace mqtt {

// The attribute has the compiler check the arguments against the format. Text beyond 511
// characters is cut off. Connected and Disconnected call this with m_ held, Publish without it.
__attribute__((format(printf, 1, 2))) void SayFault(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: --publish: %s\n", ProgramName(), text);
    NotePublishFault(text);
}

// Taken on the steady clock, so that setting the system's time neither shortens nor stretches a
// wait.
std::chrono::steady_clock::time_point Deadline(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// The answers of MQTT 3.1.1 to a connection refused.
std::string ConnackText(int rc) {
    switch (rc) {
    case 1: return "it does not speak this version of MQTT (3.1.1)";
    case 2: return "it does not accept the client id";
    case 3: return "the MQTT service is not available";
    case 4: return "bad user name or password";
    case 5: return "not authorised";
    default: return "refusal code " + std::to_string(rc);
    }
}

// Tries each address of the host in turn until one accepts a TCP connection, which is then closed
// unused: this shows that the port answers, not that MQTT is spoken there. All addresses share one
// deadline, which starts once the name is resolved.
bool Reachable(const BrokerAddress& address, double seconds, std::string* error) {
    const std::string where = "--publish: cannot reach the broker at " + BrokerText(address);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int gai = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (gai != 0) {
        *error = where + ": " +
                 (gai == EAI_NONAME || gai == EAI_FAIL ? std::string("the host name is not known")
                                                       : gai_strerror(gai));
        return false;
    }
    const auto deadline = Deadline(seconds);
    // Holds the reason of the latest failed attempt, which is the one reported when no address
    // answers.
    int why = ETIMEDOUT;
    bool reached = false;
    for (addrinfo* a = found; a != nullptr && !reached; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              a->ai_protocol);
        if (fd < 0) {
            why = errno;
            continue;
        }
        // A non-blocking connect seldom finishes at once: EINPROGRESS means that it is under way,
        // and other errors are final for this address.
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            reached = true;
        } else if (errno != EINPROGRESS) {
            why = errno;
        } else {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            // Clamped at 0 because poll() takes a negative timeout as no limit; once the deadline
            // has passed it only looks and returns.
            const int n = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            int soError = 0;
            socklen_t size = sizeof soError;
            // Writability only says that the attempt has ended, well or badly; SO_ERROR tells
            // which, 0 meaning connected.
            if (n == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size) == 0) {
                if (soError == 0) reached = true;
                else why = soError;
            } else if (n == 0) {
                why = ETIMEDOUT;
            }
        }
        close(fd);
    }
    freeaddrinfo(found);
    if (reached) return true;
    *error = where + ": ";
    if (why == ETIMEDOUT) {
        *error += "no answer within " + Seconds(seconds) +
                  " (--publish-wait); is the host up, and the port open to this PC?";
    } else {
        *error += std::strerror(why);
        if (why == ECONNREFUSED)
            *error += "; is the broker running, and on port " + port + "?";
    }
    return false;
}

void Publisher::Logged(const char* text) {
    std::lock_guard lock(m_);
    logged_ = text;
    changed_.notify_all();
}

// Handles the broker's answer to the first connection and to every reconnection. A refusal of the
// first is not printed here, only kept in connack_ and signalled through changed_.
void Publisher::Connected(int rc) {
    std::lock_guard lock(m_);
    // Negative until the first answer and never changed after it, so connack_ == 0 means that the
    // broker accepted this run at the start, whatever it answers later.
    if (connack_ < 0) connack_ = rc;
    if (rc != 0) {
        // saidLost_ limits an outage to one message: if Disconnected has already reported the
        // loss, refusals during the reconnects stay silent.
        if (connack_ == 0 && !saidLost_) {
            SayFault("the broker at %s now refuses the connection: %s", Broker().c_str(),
                     ConnackText(rc).c_str());
            saidLost_ = true;
        }
        changed_.notify_all();
        return;
    }
    if (saidLost_) {
        std::fprintf(stderr, "%s: --publish: the broker at %s is back; sending the %ld rows kept\n",
                     ProgramName(), Broker().c_str(), Unacknowledged());
        saidLost_ = false;
    }
    connected_ = true;
    logged_.clear();
    PublishStatus(kOnline);
    // Publish and Feed may raise dropped_ meanwhile, so it is read once: the number sent and the
    // number remembered must agree. A reconnection with no new drops sends no second status.
    if (const long dropped = dropped_; dropped != droppedOnStatus_) {
        PublishStatus("{\"state\":\"online\",\"dropped\":" + std::to_string(dropped) + "}");
        droppedOnStatus_ = dropped;
    }
    changed_.notify_all();
}

// An rc of 0 is a disconnection the program asked for, as End does, and is not reported. Nor is a
// loss before the broker has first accepted the connection.
void Publisher::Disconnected(int rc) {
    std::lock_guard lock(m_);
    connected_ = false;
    if (rc != 0 && connack_ == 0 && !saidLost_) {
        if (options_.qos == 1) {
            SayFault("lost the broker at %s; rows are kept (up to %ld) and sent when it is "
                     "back",
                     Broker().c_str(), options_.bufferRows);
        } else {
            SayFault("lost the broker at %s; reconnecting", Broker().c_str());
        }
        saidLost_ = true;
    }
    changed_.notify_all();
}

// Sorts acknowledgements into those of status messages and those of rows. Only rows count in
// settled_, which Publish subtracts from taken_ to find room: with a buffer of 1000, 1000 taken
// and none settled is full, and one acknowledgement makes room for one row.
void Publisher::Acknowledged(int mid) {
    // Tested without the mutex, so that a row's acknowledgement takes the lock only while a status
    // is pending.
    if (statusPending_) {
        std::lock_guard lock(m_);
        if (statusMids_.erase(mid) != 0) {
            statusPending_ = !statusMids_.empty();
            return;
        }
    }
    ++settled_;
}

// Call with m_ held, as Connected and End do. The message is retained, so a later subscriber still
// gets the latest state.
void Publisher::PublishStatus(const std::string& payload) {
    int mid = 0;
    // Noted as pending before the library can acknowledge it (that needs the mutex held
    // here), so that its acknowledgement is not taken for a row's.
    statusPending_ = true;
    const int rc = mosquitto_publish(mosq_, &mid, statusTopic_.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, true);
    // At QoS 1 a message that finds the connection just gone is queued all the same.
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) statusMids_.insert(mid);
    // Drops back to false if the library refused the message and no other status is waiting, so
    // that End does not wait for an acknowledgement that cannot come.
    statusPending_ = !statusMids_.empty();
}

}  // namespace mqtt
