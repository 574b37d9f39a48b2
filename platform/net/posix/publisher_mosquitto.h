// The run's publisher on libmosquitto: the class that its start, connection and rows share.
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
#pragma once

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/publisher.h"

namespace mqtt {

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
__attribute__((format(printf, 1, 2))) void SayFault(const char* format, ...);

// The payloads of TOPIC/status: online from the start, offline at the end, lost as the will.
inline constexpr char kOnline[] = "{\"state\":\"online\"}";
inline constexpr char kOffline[] = "{\"state\":\"offline\"}";
inline constexpr char kLost[] = "{\"state\":\"offline\",\"reason\":\"lost\"}";

// `seconds` from now.
std::chrono::steady_clock::time_point Deadline(double seconds);
// "5 s", "0.5 s": a time as the messages give it.
std::string Seconds(double seconds);
// The answers of MQTT 3.1.1 to a connection refused.
std::string ConnackText(int rc);
// A TCP connection to the broker's host and port within `seconds`, closed again at once.
// False, with the reason, when none can be made.
bool Reachable(const BrokerAddress& address, double seconds, std::string* error);

class Publisher {
public:
    ~Publisher();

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

}  // namespace mqtt
