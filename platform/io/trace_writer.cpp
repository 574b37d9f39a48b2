#include <system_error>

#include "platform/core/process.h"
#include "platform/io/vcd_trace.h"

VcdTrace::VcdTrace(int fd, std::string path, TraceClock clock)
    : format_(clock), out_(fd, std::move(path)) {
    format_.Header(out_);
    out_.WriteOut();
    if (clock == TraceClock::kAccess) {
        StartWriter();
    }
}

void VcdTrace::End() {
    if (ended_) {
        return;
    }
    StopWriter();
    format_.Start(out_);
    format_.Tick();
    out_.Room();
    format_.PutTime(out_);
    format_.Ready();
    out_.WriteOut();
    ended_ = true;
    out_.Close();
}

void VcdTrace::Attach(std::uint8_t data, std::uint8_t control) {
    if (ended_) {
        return;
    }
    WaitForWriter();
    if (!format_.started()) {
        format_.Initial(SPP_DATA, data);
        format_.Initial(SPP_CONTROL, control);
        format_.Start(out_);
    } else {
        format_.Tick();
        out_.Room();
        bool stamped = false;
        format_.Unknown(out_, SPP_STATUS, &stamped);
        format_.Update(out_, SPP_DATA, data, &stamped);
        format_.Update(out_, SPP_CONTROL, control, &stamped);
        format_.Ready();
    }
    out_.WriteOut();
}

void VcdTrace::Flush() {
    if (ended_) {
        return;
    }
    if (batch_ != nullptr) {
        WaitForWriter();
    } else {
        out_.WriteOut();
    }
}

// --- The program's thread, with a writer ---

// Every kAccessesPerClockCheck accesses: a full batch goes to the writer; otherwise the clock
// is looked at, and when the dump was last written out half a second ago or more, the batch
// goes over with the order to write out.
void VcdTrace::BatchStep() {
    if (count_ == AccessBatch::kCapacity) {
        HandOver(false);
        return;
    }
    const std::uint64_t now = MonotonicNanoseconds();
    if (now - lastHandOver_ >= kFlushAfterNs) {
        HandOver(true);
    }
}

// The batch being filled goes to the writer; an empty one comes back, once there is one (a
// writer that cannot keep up holds the program back rather than lose accesses).
void VcdTrace::HandOver(bool writeOut) {
    batch_->count = count_;
    batch_->writeOut = writeOut;
    if (writeOut) {
        lastHandOver_ = MonotonicNanoseconds();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    full_.push_back(batch_);
    ++handed_;
    handedSinceWait_ = true;
    work_.notify_one();
    done_.wait(lock, [this] { return !free_.empty(); });
    batch_ = free_.back();
    free_.pop_back();
    accesses_ = batch_->accesses.data();
    count_ = 0;
}

// Hands over what the batch holds with the order to write out, and waits until the writer
// has written every batch and is idle. Nothing to do when no access came since the last wait.
void VcdTrace::WaitForWriter() {
    if (batch_ == nullptr || (count_ == 0 && !handedSinceWait_)) {
        return;
    }
    HandOver(true);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == handed_; });
    handedSinceWait_ = false;
}

void VcdTrace::StartWriter() {
    for (AccessBatch& batch : batches_) {
        free_.push_back(&batch);
    }
    batch_ = free_.back();
    free_.pop_back();
    accesses_ = batch_->accesses.data();
    count_ = 0;
    lastHandOver_ = MonotonicNanoseconds();
    try {
        StartWithSignalsBlocked([this] { writer_ = std::thread([this] { WriterLoop(); }); });
    } catch (const std::system_error&) {
        batch_ = nullptr;  // no thread to be had: the dump is made as the accesses come
        accesses_ = nullptr;
    }
}

// The writer finishes every batch handed over and ends; the dump is the program thread's
// from here on.
void VcdTrace::StopWriter() {
    if (batch_ == nullptr) {
        return;
    }
    WaitForWriter();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_one();
    writer_.join();
    batch_ = nullptr;
    accesses_ = nullptr;
}

// --- The writer thread ---

void VcdTrace::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !full_.empty(); });
        if (full_.empty()) {
            return;
        }
        AccessBatch* batch = full_.front();
        full_.pop_front();
        lock.unlock();
        for (std::size_t i = 0; i < batch->count; ++i) {
            const std::uint16_t access = batch->accesses[i];
            format_.NextAccess(out_, static_cast<SppRegister>(access >> 8),
                               static_cast<std::uint8_t>(access));
        }
        if (batch->writeOut) {
            out_.WriteOut();
        }
        lock.lock();
        free_.push_back(batch);
        ++finished_;
        done_.notify_one();
    }
}

// --- Without a writer ---

// An access made without a writer: stamped as it comes, the dump written out at least every
// half second while the port is busy.
void VcdTrace::AccessHere(SppRegister reg, std::uint8_t value) {
    if (ended_) {
        return;
    }
    format_.Tick();
    format_.Changes(out_, reg, value);
    format_.Ready();
    if (++accessesSinceCheck_ >= kAccessesPerClockCheck) {
        accessesSinceCheck_ = 0;
        if (MonotonicNanoseconds() - out_.lastWrite() >= kFlushAfterNs) {
            out_.WriteOut();
        }
    }
}
