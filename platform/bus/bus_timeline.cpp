/*
 * Copies new port accesses from a recorder, decodes them into frames and dates those frames for a
 * chart. Pull takes over what is new, feeds the decoder and then calls Trim, which bounds what is
 * held. Access sequence numbers tie accesses, ticks and frames together: access s sits at index s
 * - keptBegin_, so front removals must move keptBegin_ too. Accesses are limited by count but
 * samples by age, so a chart sample can outlive the accesses it was decoded from. The functions at
 * the end turn samples and frames into text.
 */
#include "platform/bus/bus_timeline.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "spi/spi_lines.h"

BusTimeline::BusTimeline(std::size_t keep, std::chrono::seconds history)
    : keep_(keep < 16 ? 16 : keep), history_(history) {}

// Assigning a fresh object resets the decoder, the gap count and started_ in one go. startAt_ is
// set after that, as the assignment would zero it.
void BusTimeline::Clear(std::uint64_t from) {
    *this = BusTimeline(keep_, history_);
    startAt_ = from;
}

std::size_t BusTimeline::Pull(const BusRecorder& recorder, BusClock::time_point now) {
    std::uint64_t from = end();
    // With end() at 500 and a recorder that now begins at 800, accesses 500 to 799 are lost, so
    // decoding restarts at 800. samples_ is left alone, so the chart keeps its history across a
    // gap.
    if (!started_ || from < recorder.begin()) {
        if (started_) ++gaps_;
        decoder_.Reset();
        kept_.clear();
        frames_.clear();
        ticks_.clear();
        from = std::max(recorder.begin(), started_ ? 0 : startAt_);
        keptBegin_ = from;
        levelsAtKeptBegin_ = BusLevels{};
        started_ = true;
    }
    // The recorder's ticks that are new, oldest first (a tick that made no access yet may
    // have been moved on by the next one).
    const std::deque<BusTick>& marks = recorder.ticks();
    auto first = marks.end();
    while (first != marks.begin() && std::prev(first)->seq >= from) --first;
    // A tick stored at 120 while end() was also 120 is found again by the next Pull. Its time is
    // updated instead of storing it twice.
    if (!ticks_.empty() && first != marks.end() && first->seq == ticks_.back().seq) {
        ticks_.back().time = first->time;
        ++first;
    }
    ticks_.insert(ticks_.end(), first, marks.end());
    std::vector<BusFrame> done;
    for (std::uint64_t seq = from; seq < recorder.end(); ++seq) {
        const BusAccess access = recorder.at(seq);
        decoder_.Feed(seq, access, &done);
        kept_.push_back(access);
    }
    for (const BusFrame& frame : done) {
        // A frame is dated by the timer tick it began in.
        auto tick =
            std::upper_bound(ticks_.begin(), ticks_.end(), frame.begin,
                             [](std::uint64_t seq, const BusTick& t) { return seq < t.seq; });
        // With ticks at 100 and 140, a frame that begins at 120 gets the time of tick 100.
        const BusClock::time_point when = tick == ticks_.begin() ? now : std::prev(tick)->time;
        samples_.push_back(BusSample{when, frame});
        frames_.push_back(frame);
    }
    Trim(now);
    return done.size();
}

void BusTimeline::Trim(BusClock::time_point now) {
    while (kept_.size() > keep_) {
        // The levels must take in an access before it is dropped, or LevelsBefore would start its
        // replay from a wrong state.
        levelsAtKeptBegin_.Apply(kept_.front());
        kept_.pop_front();
        ++keptBegin_;
    }
    while (!frames_.empty() && frames_.front().end < keptBegin_) {
        frames_.pop_front();
    }
    // Keeps the last tick at or before keptBegin_: with ticks 100, 140 and 180 and keptBegin_ 150,
    // only 100 goes.
    while (ticks_.size() > 1 && ticks_[1].seq <= keptBegin_) {
        ticks_.pop_front();
    }
    while (!samples_.empty() && now - samples_.front().time > history_) {
        samples_.pop_front();
    }
}

BusRange BusTimeline::Shown(std::size_t accesses) const {
    const std::uint64_t last = end();
    if (!ticks_.empty() && ticks_.back().seq >= keptBegin_) {
        const BusRange tick{ticks_.back().seq, last, true};
        std::uint8_t lines = LevelsBefore(tick.begin).data;
        for (std::uint64_t seq = tick.begin; seq < tick.end; ++seq) {
            const BusAccess a = At(seq);
            if (a.op != BusOp::kDataWrite) continue;
            // Bits that were high and are now low: 0b11 followed by 0b01 gives 0b10. Starting from
            // the levels before the tick keeps a select that was already low from counting as a
            // fall.
            const std::uint8_t fell = lines & static_cast<std::uint8_t>(~a.value);
            if (fell & (SPI_ADC_CS | SPI_DAC_CS)) return tick;
            lines = a.value;
        }
    }
    // Asking for 96 accesses when 40 are kept gives 40, so the subtraction cannot go below
    // keptBegin_.
    const std::uint64_t count = std::min<std::uint64_t>(accesses, last - keptBegin_);
    return BusRange{last - count, last};
}

// Replays from keptBegin_, so the cost grows with the distance to seq. A seq past the end gives
// the levels after the last access.
BusLevels BusTimeline::LevelsBefore(std::uint64_t seq) const {
    BusLevels levels = levelsAtKeptBegin_;
    const std::uint64_t stop = std::min(seq, end());
    for (std::uint64_t s = keptBegin_; s < stop; ++s) {
        levels.Apply(At(s));
    }
    return levels;
}

std::vector<BusFrame> BusTimeline::FramesIn(BusRange range) const {
    std::vector<BusFrame> out;
    for (const BusFrame& f : frames_) {
        if (f.end >= range.begin && f.begin < range.end) out.push_back(f);
    }
    return out;
}

std::optional<BusSample> BusTimeline::Latest(BusConverter converter) const {
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        if (it->frame.converter == converter) return *it;
    }
    return std::nullopt;
}

namespace {

const char* OutcomeName(FrameOutcome outcome) {
    switch (outcome) {
    case FrameOutcome::kWord: return "word";
    case FrameOutcome::kTimeout: return "timeout";
    case FrameOutcome::kShort: return "short";
    case FrameOutcome::kLong: return "long";
    }
    return "";
}

}  // namespace

std::string SamplesCsv(const std::deque<BusSample>& samples) {
    std::string csv = "time_s,converter,outcome,bits,ready_polls,code,volts\n";
    if (samples.empty()) return csv;
    const BusClock::time_point t0 = samples.front().time;
    char row[160];
    for (const BusSample& s : samples) {
        const BusFrame& f = s.frame;
        const bool adc = f.converter == BusConverter::kAdc;
        // True for short and long frames as well; only a time-out leaves code and volts empty.
        const bool word = f.outcome != FrameOutcome::kTimeout;
        const double seconds = std::chrono::duration<double>(s.time - t0).count();
        std::snprintf(row, sizeof row, "%.3f,%s,%s,%d,", seconds, adc ? "adc" : "dac",
                      OutcomeName(f.outcome), f.bits);
        csv += row;
        if (adc) csv += std::to_string(f.polls);
        csv += ',';
        if (word) {
            // 17 significant digits are enough to read the same double back.
            std::snprintf(row, sizeof row, "%d,%.17g", f.code, f.Volts());
            csv += row;
        } else {
            // Together with the comma that ends the polls field, this keeps seven columns in a
            // time-out row.
            csv += ',';
        }
        csv += '\n';
    }
    return csv;
}

std::string DescribeFrame(const BusFrame& f) {
    const char* name = f.converter == BusConverter::kAdc ? "ADC" : "DAC";
    char text[160];
    if (f.outcome == FrameOutcome::kTimeout) {
        std::snprintf(text, sizeof text, "%s time-out after %d polls", name, f.polls);
        return text;
    }
    std::snprintf(text, sizeof text, "%s 0x%03X = %d = %.5f V", name, f.code, f.code, f.Volts());
    std::string out = text;
    if (f.converter == BusConverter::kAdc) {
        out += ", ready after " + std::to_string(f.polls) + (f.polls == 1 ? " poll" : " polls");
    }
    // The bit count is added only when the frame did not have its normal length.
    if (f.outcome == FrameOutcome::kShort || f.outcome == FrameOutcome::kLong) {
        out += ", " + std::to_string(f.bits) + " bits";
    }
    if (f.bothSelected) out += ", both converters selected";
    return out;
}
