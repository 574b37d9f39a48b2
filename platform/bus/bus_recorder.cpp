#include "platform/bus/bus_recorder.h"

#include <bit>
#include <ctime>

#include "platform/io/observed_port.h"

BusRecorder::BusRecorder(std::size_t capacity)
    : ring_(std::bit_ceil(capacity < 2 ? std::size_t{2} : capacity)), mask_(ring_.size() - 1) {}

void BusRecorder::MarkTick(std::chrono::steady_clock::time_point when) {
    if (!recording_) {
        return;
    }
    if (!ticks_.empty() && ticks_.back().seq == next_) {
        ticks_.back().time = when;  // the last tick made no access: this one starts there
        return;
    }
    ticks_.push_back(BusTick{next_, when});
    while (ticks_.size() > 1 && ticks_[1].seq <= begin()) {
        ticks_.pop_front();  // keep one tick that began before the oldest access held
    }
}

namespace {

// Writes are recorded after they are made and reads with the byte they returned, so the record
// follows the port's own order.
class RecordedPort final : public ObservedPort<RecordedPort> {
public:
    RecordedPort(std::unique_ptr<PortBackend> inner, std::shared_ptr<BusRecorder> recorder)
        : ObservedPort(std::move(inner)), recorder_(std::move(recorder)) {}

    const BusRecorder* recorder() const { return recorder_.get(); }

private:
    friend class ObservedPort<RecordedPort>;
    void Observe(PortOp op, SppRegister, std::uint8_t value) { recorder_->Record(op, value); }

    std::shared_ptr<BusRecorder> recorder_;
};

}  // namespace

PortDecorator RecordWhileOn(std::shared_ptr<BusRecorder> recorder) {
    return [recorder = std::move(recorder)](std::unique_ptr<PortBackend> inner) {
        return recorder->recording() ? RecordPort(std::move(inner), recorder) : std::move(inner);
    };
}

namespace {

// The time of a tick, for the chart's time axis: the kernel's coarse monotonic clock, on the
// same time base as steady_clock, is read in a few nanoseconds where the fine one takes tens;
// its few milliseconds of resolution are far below what a chart of seconds shows.
std::chrono::steady_clock::time_point TickTime() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
    }
#endif
    return std::chrono::steady_clock::now();
}

}  // namespace

std::function<void()> MarkTicksWhileOn(std::shared_ptr<BusRecorder> recorder) {
    return [recorder = std::move(recorder)] {
        if (recorder->recording()) recorder->MarkTick(TickTime());
    };
}

void StartRecording(const std::shared_ptr<BusRecorder>& recorder) {
    recorder->SetRecording(true);
    ChangeOpenPort([&recorder](std::unique_ptr<PortBackend> port) {
        const auto* recorded = dynamic_cast<RecordedPort*>(port.get());
        if (recorded != nullptr && recorded->recorder() == recorder.get()) return port;
        return RecordPort(std::move(port), recorder);
    });
}

void StopRecording(const std::shared_ptr<BusRecorder>& recorder) {
    recorder->SetRecording(false);
    ChangeOpenPort([&recorder](std::unique_ptr<PortBackend> port) {
        auto* recorded = dynamic_cast<RecordedPort*>(port.get());
        if (recorded == nullptr || recorded->recorder() != recorder.get()) return port;
        return recorded->Release();
    });
}

std::unique_ptr<PortBackend> RecordPort(std::unique_ptr<PortBackend> inner,
                                        std::shared_ptr<BusRecorder> recorder) {
    if (!inner || !recorder) {
        return inner;
    }
    return std::make_unique<RecordedPort>(std::move(inner), std::move(recorder));
}
