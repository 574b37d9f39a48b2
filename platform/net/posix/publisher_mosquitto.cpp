// The run's publisher on libmosquitto, the rows' way: the tick's queue, the feeder thread
// that hands the rows to the library, the end of the run, and the calls of publisher.h.
#include "platform/net/posix/publisher_mosquitto.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace mqtt {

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

}  // namespace mqtt

namespace {

using mqtt::Publisher;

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
