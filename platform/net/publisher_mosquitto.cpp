// The run's publisher on libmosquitto.
//
// Threads: the tick only appends its row to a queue of ours, under a mutex, and wakes the
// feeder if it sleeps; it never calls into the library, never waits on a socket, a DNS answer
// or a broker that has gone away, so rows keep to their schedule however slow the network
// is. The feeder thread hands the queued rows to the library in order (mosquitto_publish,
// which allocates, copies and wakes the library's thread: too dear for a tick that costs a
// few microseconds). libmosquitto runs the connection on a thread of its own
// (mosquitto_loop_start): it writes and reads the socket, reconnects with back-off by itself,
// and keeps QoS 1 messages that were not acknowledged across a reconnect and sends them again
// first, in order, before anything newer. Driving the library's non-blocking loop from a
// thread of ours would need a wake-up of our own beside the library's, for no gain.
//
// Bounds: the library queues without limit, so the rows taken and not yet acknowledged (in
// our queue or in the library's) are counted here and held to --publish-buffer; a row beyond
// it is dropped and counted. A status message is published with the mutex held and its
// message id noted before the library's thread can report it delivered, so that its
// acknowledgement is never taken for a row's.
#include "platform/net/publisher.h"

#include <mosquitto.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/messages.h"

namespace {

constexpr int kKeepAliveSeconds = 10;
constexpr unsigned kReconnectMinSeconds = 1;
constexpr unsigned kReconnectMaxSeconds = 8;
// QoS 1 messages on the wire at once; the rest wait in the library's queue, in order.
constexpr int kInflight = 100;
// Rows are handed from the tick to the feeder in batches of about this many bytes, and
// whenever the run is about to wait: one lock and one wake-up for a batch, not for each row.
constexpr std::size_t kHandOverBytes = 16 * 1024;

// A fault while the run goes on: one line on stderr, "PROGRAM: --publish: ...", and the same
// words kept for the panel program's window (NotePublishFault).
__attribute__((format(printf, 1, 2))) void SayFault(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: --publish: %s\n", ProgramName(), text);
    NotePublishFault(text);
}

const char kOnline[] = "{\"state\":\"online\"}";
const char kOffline[] = "{\"state\":\"offline\"}";
const char kLost[] = "{\"state\":\"offline\",\"reason\":\"lost\"}";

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

std::string ClientId() {
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "pinwork-%08x%04x", random(), random() & 0xFFFFu);
    return id;
}

bool ReadPassword(const PublishOptions& options, std::string* password, bool* given,
                  std::string* error) {
    *given = false;
    if (!options.passwordFile.empty()) {
        std::ifstream file(options.passwordFile);
        if (!file) {
            *error = "--publish-password-file: cannot read " + Quoted(options.passwordFile) +
                     ": " + std::strerror(errno);
            return false;
        }
        std::getline(file, *password);
        if (!password->empty() && password->back() == '\r') password->pop_back();
        *given = true;
        return true;
    }
    if (const char* env = std::getenv(kPublishPasswordVariable)) {
        *password = env;
        *given = true;
    }
    return true;
}

// A TCP connection to the broker's host and port within `seconds`, closed again at once.
// False, with the reason, when none can be made.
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
    int why = ETIMEDOUT;
    bool reached = false;
    for (addrinfo* a = found; a != nullptr && !reached; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              a->ai_protocol);
        if (fd < 0) {
            why = errno;
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            reached = true;
        } else if (errno != EINPROGRESS) {
            why = errno;
        } else {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            const int n = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            int soError = 0;
            socklen_t size = sizeof soError;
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

class Publisher {
public:
    ~Publisher() {
        // A program that ends on its own without ending the publisher (a fault after the
        // start, before its windows) still says goodbye; only one that dies leaves the will.
        if (!ended_ && connected_) {
            std::string ignored;
            End(&ignored);
        }
        StopFeeder();
        if (mosq_ != nullptr) {
            // After End the library's thread is stopped already. Else the start failed, and
            // the thread may be in a TLS handshake that it only gives up at the keep-alive;
            // or the program ends without End: no goodbye is said, and the broker publishes
            // the last will when the connection closes.
            if (looping_) mosquitto_loop_stop(mosq_, true);
            mosquitto_destroy(mosq_);
        }
    }

    bool Start(const PublishOptions& options, std::string* error);
    void Publish(std::string_view row);
    void HandOver();
    bool End(std::string* error);
    bool only() const { return options_.only; }

private:
    static void OnConnect(mosquitto*, void* self, int rc) {
        static_cast<Publisher*>(self)->Connected(rc);
    }
    static void OnDisconnect(mosquitto*, void* self, int rc) {
        static_cast<Publisher*>(self)->Disconnected(rc);
    }
    static void OnPublish(mosquitto*, void* self, int mid) {
        static_cast<Publisher*>(self)->Acknowledged(mid);
    }
    static void OnLog(mosquitto*, void* self, int level, const char* text) {
        if ((level & MOSQ_LOG_ERR) != 0) static_cast<Publisher*>(self)->Logged(text);
    }

    void Connected(int rc);
    void Disconnected(int rc);
    void Acknowledged(int mid);
    void Logged(const char* text);
    void Feed();
    void StopFeeder();
    // With m_ held.
    void PublishStatus(const std::string& payload);
    std::string Broker() const { return BrokerText(address_); }
    std::string StartFault(int rc) const;
    // The library said the broker's certificate did not verify: what that means; else empty.
    std::string CertificateFault() const;

    std::mutex m_;
    std::condition_variable changed_;      // the first connection answered, or a fault
    std::condition_variable feederWake_;   // rows queued for the feeder
    mosquitto* mosq_ = nullptr;
    bool looping_ = false;
    bool ended_ = false;
    PublishOptions options_;
    BrokerAddress address_;
    std::string statusTopic_;
    std::thread feeder_;

    // Counted without the mutex. Rows taken (written by the tick alone) and rows settled: acknowledged (QoS 0: sent) or
    // lost. Two counters rather than one, so that the tick never contends for a count that
    // the library's thread changes on every acknowledgement.
    alignas(64) std::atomic<long> taken_{0};
    alignas(64) std::atomic<long> settled_{0};
    long Unacknowledged() const { return taken_.load() - settled_.load(); }
    std::atomic<long> dropped_{0};         // rows that found the buffer full, or (QoS 0) no broker
    std::atomic<bool> connected_{false};
    std::atomic<bool> statusPending_{false};  // statusMids_ is not empty
    // The tick's own: in a run of dropped rows (said once); rows not yet handed over.
    bool dropping_ = false;
    std::string localText_;
    std::vector<std::size_t> localSizes_;

    // With m_ held.
    std::string queuedText_;               // rows not yet handed to the library, oldest first,
    std::vector<std::size_t> queuedSizes_; // one after the other, and their sizes
    bool feederWaits_ = false;
    bool stopFeeder_ = false;
    int connack_ = -1;                     // the answer to the first connect; -1: none yet
    bool saidLost_ = false;
    long droppedOnStatus_ = 0;             // as last said on TOPIC/status
    std::set<int> statusMids_;             // status messages on their way
    std::string logged_;                   // the library's last error, for a start that fails
};

bool Publisher::Start(const PublishOptions& options, std::string* error) {
    options_ = options;
    if (!ParseBrokerUrl(options.url, &address_, error)) return false;
    statusTopic_ = address_.topic + "/status";
    std::string password;
    bool hasPassword = false;
    if (!ReadPassword(options, &password, &hasPassword, error)) return false;
    if (hasPassword && address_.user.empty()) {
        *error = std::string("--publish: a password is given (") +
                 (options.passwordFile.empty() ? kPublishPasswordVariable
                                               : "--publish-password-file") +
                 ") but the URL names no user: give it as mqtt://USER@HOST/TOPIC";
        return false;
    }

    mosquitto_lib_init();
    const std::string id = ClientId();
    mosq_ = mosquitto_new(id.c_str(), true, this);
    if (mosq_ == nullptr) {
        *error = "--publish: cannot make an MQTT client: " + std::string(std::strerror(errno));
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(mosq_, kInflight);
    mosquitto_reconnect_delay_set(mosq_, kReconnectMinSeconds, kReconnectMaxSeconds, true);
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_publish_callback_set(mosq_, OnPublish);
    mosquitto_log_callback_set(mosq_, OnLog);
    mosquitto_will_set(mosq_, statusTopic_.c_str(), static_cast<int>(std::strlen(kLost)), kLost,
                       1, true);
    if (!address_.user.empty()) {
        mosquitto_username_pw_set(mosq_, address_.user.c_str(),
                                  hasPassword ? password.c_str() : nullptr);
    }
    if (address_.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (!options.caFile.empty()) {
            std::ifstream ca(options.caFile);
            if (!ca) {
                *error = "--publish-ca: cannot read " + Quoted(options.caFile) + ": " +
                         std::strerror(errno);
                return false;
            }
            rc = mosquitto_tls_set(mosq_, options.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        } else {
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "--publish: cannot set up TLS: " + std::string(mosquitto_strerror(rc));
            return false;
        }
    }

    // The first connection is made here, so that a wrong host or login ends the run before
    // it starts, with the reason; later ones are the library thread's. The library's own
    // connect would wait as long as the kernel tries (two minutes) for a host that does not
    // answer: the host and port are tried first, for --publish-wait at most.
    if (!Reachable(address_, std::max(options.waitSeconds, 1.0), error)) return false;
    const int rc = mosquitto_connect(mosq_, address_.host.c_str(), address_.port,
                                     kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = StartFault(rc);
        return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        *error = "--publish: cannot start the MQTT client's thread";
        return false;
    }
    looping_ = true;
    std::unique_lock lock(m_);
    // A connection takes a round trip or two, and a TLS handshake: at least a second for it.
    const double startWait = std::max(options.waitSeconds, 1.0);
    const auto deadline = Deadline(startWait);
    changed_.wait_until(lock, deadline, [&] { return connack_ >= 0 || !logged_.empty(); });
    if (connack_ == 0) {
        feeder_ = std::thread([this] { Feed(); });
        return true;
    }
    if (connack_ > 0) {
        *error = "--publish: the broker at " + Broker() + " refused the connection: " +
                 ConnackText(connack_);
        if (connack_ == 4 || connack_ == 5) {
            *error += address_.user.empty()
                          ? std::string("; it wants a login: give the user in the URL "
                                        "(mqtt://USER@HOST/TOPIC) and the password with "
                                        "--publish-password-file FILE or in ") +
                                kPublishPasswordVariable
                          : "; check the password of " + Quoted(address_.user) +
                                (options.passwordFile.empty()
                                     ? std::string(" (from ") + kPublishPasswordVariable + ")"
                                     : " (from " + Quoted(options.passwordFile) + ")");
        }
    } else if (!CertificateFault().empty()) {
        *error = CertificateFault();
    } else if (!logged_.empty()) {
        *error = "--publish: no connection to " + Broker() + ": " + logged_ +
                 (address_.tls ? "; does the broker speak TLS on that port?" : "");
    } else {
        *error = "--publish: the broker at " + Broker() + " did not answer within " +
                 Seconds(startWait) + " (--publish-wait); is it an MQTT broker, and " +
                 (address_.tls ? "does it speak TLS on that port?" : "is that its port?");
    }
    return false;
}

std::string Publisher::CertificateFault() const {
    if (logged_.find("certificate verify failed") == std::string::npos) return {};
    return "--publish: the certificate of the broker at " + Broker() +
           " does not verify: it is not signed by " +
           (options_.caFile.empty() ? std::string("a CA of the system's CA store")
                                    : "the CA of " + Quoted(options_.caFile)) +
           ", or it does not name the host " + Quoted(address_.host) +
           "; give the broker's CA with --publish-ca FILE (" + logged_ + ")";
}

std::string Publisher::StartFault(int rc) const {
    if (rc == MOSQ_ERR_TLS && !CertificateFault().empty()) return CertificateFault();
    std::string why;
    if (rc == MOSQ_ERR_ERRNO) why = std::strerror(errno);
    else if (rc == MOSQ_ERR_EAI) why = "the host name is not known";
    else why = mosquitto_strerror(rc);
    std::string text = "--publish: cannot reach the broker at " + Broker() + ": " + why;
    if (!logged_.empty()) text += " (" + logged_ + ")";
    if (rc == MOSQ_ERR_TLS) {
        text += "; the broker's certificate may not be signed by the CA given (--publish-ca) "
                "or the system's, or may not name the host";
    } else if (rc == MOSQ_ERR_ERRNO && errno == ECONNREFUSED) {
        text += "; is the broker running, and on port " + std::to_string(address_.port) + "?";
    }
    return text;
}

void Publisher::Logged(const char* text) {
    std::lock_guard lock(m_);
    logged_ = text;
    changed_.notify_all();
}

void Publisher::Connected(int rc) {
    std::lock_guard lock(m_);
    if (connack_ < 0) connack_ = rc;
    if (rc != 0) {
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
    if (const long dropped = dropped_; dropped != droppedOnStatus_) {
        PublishStatus("{\"state\":\"online\",\"dropped\":" + std::to_string(dropped) + "}");
        droppedOnStatus_ = dropped;
    }
    changed_.notify_all();
}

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

void Publisher::Acknowledged(int mid) {
    if (statusPending_) {
        std::lock_guard lock(m_);
        if (statusMids_.erase(mid) != 0) {
            statusPending_ = !statusMids_.empty();
            return;
        }
    }
    ++settled_;
}

void Publisher::PublishStatus(const std::string& payload) {
    int mid = 0;
    // Noted as pending before the library can acknowledge it (that needs the mutex held
    // here), so that its acknowledgement is not taken for a row's.
    statusPending_ = true;
    const int rc = mosquitto_publish(mosq_, &mid, statusTopic_.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, true);
    // At QoS 1 a message that finds the connection just gone is queued all the same.
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) statusMids_.insert(mid);
    statusPending_ = !statusMids_.empty();
}

void Publisher::Publish(std::string_view row) {
    // QoS 0 rows are not kept: with no broker there is nothing to hand them to.
    const bool room =
        taken_.load(std::memory_order_relaxed) - settled_.load(std::memory_order_relaxed) <
            options_.bufferRows &&
        (options_.qos == 1 || connected_.load(std::memory_order_relaxed));
    if (!room) {
        ++dropped_;
        if (!dropping_) {
            dropping_ = true;
            if (options_.qos == 1) {
                SayFault("the broker has not acknowledged the last %ld rows (it is away, or "
                         "slower than the rows come): rows are dropped, and counted, until "
                         "there is room (--publish-buffer)",
                         options_.bufferRows);
            } else {
                SayFault("QoS 0 and no broker: rows are dropped, and counted, until it is "
                         "back");
            }
        }
        return;
    }
    dropping_ = false;
    taken_.store(taken_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    localText_.append(row);
    localSizes_.push_back(row.size());
    if (localText_.size() >= kHandOverBytes) HandOver();
}

void Publisher::HandOver() {
    if (localSizes_.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(m_);
        if (queuedSizes_.empty()) {
            queuedText_.swap(localText_);
            queuedSizes_.swap(localSizes_);
        } else {
            queuedText_.append(localText_);
            queuedSizes_.insert(queuedSizes_.end(), localSizes_.begin(), localSizes_.end());
        }
        wake = feederWaits_;
        feederWaits_ = false;
    }
    localText_.clear();
    localSizes_.clear();
    if (wake) feederWake_.notify_one();
}

// The feeder thread: the queued rows to the library, in order, a batch at a time. The two
// buffers are swapped back and forth and keep their room, so that queueing a row allocates
// nothing once the run is under way.
void Publisher::Feed() {
    std::string text;
    std::vector<std::size_t> sizes;
    std::unique_lock lock(m_);
    for (;;) {
        if (queuedSizes_.empty() && !stopFeeder_) {
            feederWaits_ = true;
            feederWake_.wait(lock, [&] { return !queuedSizes_.empty() || stopFeeder_; });
        }
        feederWaits_ = false;
        if (queuedSizes_.empty()) return;
        text.swap(queuedText_);
        sizes.swap(queuedSizes_);
        lock.unlock();
        long lost = 0;
        std::size_t at = 0;
        for (const std::size_t size : sizes) {
            const int rc = mosquitto_publish(mosq_, nullptr, address_.topic.c_str(),
                                             static_cast<int>(size), text.data() + at,
                                             options_.qos, false);
            at += size;
            // At QoS 1 the library has queued the row even when the connection has just
            // gone; at QoS 0 a row that finds no connection is lost.
            if (rc != MOSQ_ERR_SUCCESS && !(rc == MOSQ_ERR_NO_CONN && options_.qos == 1)) ++lost;
        }
        text.clear();
        sizes.clear();
        settled_ += lost;
        dropped_ += lost;
        lock.lock();
    }
}

void Publisher::StopFeeder() {
    if (!feeder_.joinable()) return;
    {
        std::lock_guard lock(m_);
        stopFeeder_ = true;
    }
    feederWake_.notify_one();
    feeder_.join();
}

bool Publisher::End(std::string* error) {
    ended_ = true;
    HandOver();
    // Acknowledgements are not signalled one by one (that would cost every row a wake-up):
    // the end looks every few milliseconds.
    const auto deadline = Deadline(options_.waitSeconds);
    auto delivered = [&] { return connected_ && Unacknowledged() == 0; };
    while (!delivered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::unique_lock lock(m_);
    const bool allDelivered = delivered();
    if (connected_) {
        std::string offline = kOffline;
        if (dropped_ > 0) offline = "{\"state\":\"offline\",\"dropped\":" + std::to_string(dropped_) + "}";
        PublishStatus(offline);
        // The goodbye is worth a little more time than the rows had: one round trip.
        const auto goodbye = std::max(deadline, Deadline(1.0));
        while (statusPending_ && connected_ && std::chrono::steady_clock::now() < goodbye) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
    }
    const long undelivered = Unacknowledged();
    const long dropped = dropped_;
    const bool connected = connected_;
    lock.unlock();
    StopFeeder();
    mosquitto_disconnect(mosq_);
    // With the broker away the library's thread may be in a reconnect (a TLS handshake with
    // a host that has stopped answering): it is cancelled, the run has waited long enough.
    mosquitto_loop_stop(mosq_, !connected);
    looping_ = false;
    if (allDelivered && dropped == 0) return true;
    *error = "--publish: ";
    if (undelivered > 0) {
        *error += std::to_string(undelivered) + (undelivered == 1 ? " row was" : " rows were") +
                  " not delivered to " + Broker() + ": the broker was not back within " +
                  Seconds(options_.waitSeconds) + " (--publish-wait)";
    }
    if (dropped > 0) {
        if (undelivered > 0) *error += "; and ";
        *error += std::to_string(dropped) + (dropped == 1 ? " row was" : " rows were") +
                  " dropped" +
                  (options_.qos == 1 ? ": the broker was away, or slower than the rows came, "
                                       "longer than the buffer holds (--publish-buffer)"
                                     : ": QoS 0 while the broker was away");
    }
    return false;
}

std::unique_ptr<Publisher>& RunPublisher() {
    static std::unique_ptr<Publisher> publisher;
    return publisher;
}

}  // namespace

bool StartRunPublisher(const PublishOptions& options, std::string* error) {
    auto publisher = std::make_unique<Publisher>();
    if (!publisher->Start(options, error)) return false;
    RunPublisher() = std::move(publisher);
    return true;
}

bool RunPublishes() {
    return RunPublisher() != nullptr;
}

bool RunPublishesOnly() {
    return RunPublisher() != nullptr && RunPublisher()->only();
}

void PublishRow(std::string_view row) {
    if (RunPublisher()) RunPublisher()->Publish(row);
}

void HandOverPublishedRows() {
    if (RunPublisher()) RunPublisher()->HandOver();
}

bool EndRunPublisher(std::string* error) {
    std::unique_ptr<Publisher> publisher = std::move(RunPublisher());
    if (!publisher) return true;
    return publisher->End(error);
}
