// What the bus view shows, kept apart from its widgets: the recent accesses with the line
// levels before them, the frames decoded from them, the range of accesses on the waveform,
// and the decoded values over wall-clock time for the chart.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/bus/bus_decoder.h"
#include "platform/bus/bus_recorder.h"

using BusClock = std::chrono::steady_clock;

struct BusRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool tick = false;  // the range is one whole timer tick
    std::uint64_t size() const { return end - begin; }
};

// One decoded frame on the chart's time axis.
struct BusSample {
    BusClock::time_point time;
    BusFrame frame;
};

class BusTimeline {
public:
    // Keeps at least `keep` accesses (and the frames among them) for the waveform, and the
    // decoded samples of the last `history` of wall-clock time for the chart.
    explicit BusTimeline(std::size_t keep = 16384,
                         std::chrono::seconds history = std::chrono::hours(1));

    // Takes what the recorder holds beyond what was taken before; `now` dates frames made
    // outside a timer tick. Returns the number of frames decoded. Accesses the recorder no
    // longer holds are a gap: the lines are unknown again after it.
    std::size_t Pull(const BusRecorder& recorder, BusClock::time_point now);
    // Forgets everything; the next Pull starts at access `from` (what the recorder held
    // before is another session's, with a gap to this one).
    void Clear(std::uint64_t from = 0);

    // The accesses on the waveform: the last timer tick if it carried a converter frame (a
    // chip select fell in it), otherwise the last `accesses` accesses.
    BusRange Shown(std::size_t accesses) const;
    // The lines just before access `seq` (within what is kept).
    BusLevels LevelsBefore(std::uint64_t seq) const;
    BusAccess At(std::uint64_t seq) const {
        return kept_[static_cast<std::size_t>(seq - keptBegin_)];
    }
    std::uint64_t keptBegin() const { return keptBegin_; }
    std::uint64_t end() const { return keptBegin_ + kept_.size(); }
    // Frames that overlap `range`, oldest first.
    std::vector<BusFrame> FramesIn(BusRange range) const;
    const std::deque<BusSample>& samples() const { return samples_; }
    // The latest frame of each converter, if any.
    std::optional<BusSample> Latest(BusConverter converter) const;
    std::size_t gaps() const { return gaps_; }

private:
    void Trim(BusClock::time_point now);

    std::size_t keep_;
    std::chrono::seconds history_;
    BusDecoder decoder_;
    std::deque<BusAccess> kept_;
    std::uint64_t keptBegin_ = 0;
    BusLevels levelsAtKeptBegin_;
    std::deque<BusFrame> frames_;
    std::deque<BusTick> ticks_;
    std::deque<BusSample> samples_;
    std::size_t gaps_ = 0;
    bool started_ = false;
    std::uint64_t startAt_ = 0;
};

// The chart's data as CSV: one row per decoded frame, time in seconds from the first one.
std::string SamplesCsv(const std::deque<BusSample>& samples);
// A one-line summary of a frame for people and screen readers, e.g.
// "DAC 0x666 = 1638 = 0.99976 V" or "ADC time-out after 1001 polls".
std::string DescribeFrame(const BusFrame& frame);
