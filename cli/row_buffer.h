// One line of output assembled in place and written with a single call. Numbers go in
// through std::to_chars: no format string to parse, no locale, nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace cli {

class RowBuffer {
public:
    // Room for any line pinwork-cli prints, numbers as long as a double can make them.
    static constexpr std::size_t kCapacity = 1024;

    void Add(std::string_view text) {
        const std::size_t n = text.size() < kCapacity - size_ ? text.size() : kCapacity - size_;
        std::memcpy(end(), text.data(), n);
        size_ += n;
    }
    void Add(char c) {
        if (size_ < kCapacity) text_[size_++] = c;
    }
    void AddUnsigned(unsigned value);
    // Two upper-case hex digits, as printf's "%02X" gives for a byte.
    void AddHex2(std::uint8_t value);
    // Three decimals, rounded as printf's "%.3f" rounds.
    void AddFixed3(double value);
    // The fewest digits that read back to the same double, always with a decimal point or an
    // exponent: 0.999755859375, 0.0, -1.0, 1e+06.
    void AddVolts(double value);
    // Spaces before or after what was added since `start`, to fill `width` columns, as
    // printf's "%10s" and "%-10s" do; nothing when it is already as wide.
    void PadLeft(std::size_t start, std::size_t width);
    void PadRight(std::size_t start, std::size_t width);

    std::size_t size() const { return size_; }
    std::string_view view() const { return {text_, size_}; }
    void WriteTo(std::FILE* out) const { std::fwrite(text_, 1, size_, out); }

private:
    void AddUnsigned64(std::uint64_t value);
    char* end() { return text_ + size_; }
    char* limit() { return text_ + kCapacity; }

    char text_[kCapacity];
    std::size_t size_ = 0;
};

}  // namespace cli
