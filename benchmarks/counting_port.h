// A port backend that counts the register accesses of the backend it wraps: the benchmarks
// report their figures per access with it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/io/port_backend.h"

class CountingPort final : public PortBackend {
public:
    CountingPort(std::unique_ptr<PortBackend> inner, long* count)
        : inner_(std::move(inner)), count_(count) {}
    void WriteData(std::uint8_t v) override { ++*count_; inner_->WriteData(v); }
    std::uint8_t ReadData() override { ++*count_; return inner_->ReadData(); }
    std::uint8_t ReadStatus() override { ++*count_; return inner_->ReadStatus(); }
    void WriteControl(std::uint8_t v) override { ++*count_; inner_->WriteControl(v); }
    std::uint8_t ReadControl() override { ++*count_; return inner_->ReadControl(); }

private:
    std::unique_ptr<PortBackend> inner_;
    long* count_;
};
