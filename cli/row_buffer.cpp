#include "cli/row_buffer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cli {

void RowBuffer::AddUnsigned(unsigned value) {
    const auto result = std::to_chars(end(), limit(), value);
    if (result.ec == std::errc{}) size_ = static_cast<std::size_t>(result.ptr - text_);
}

void RowBuffer::AddHex2(std::uint8_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    Add(kDigits[value >> 4]);
    Add(kDigits[value & 0x0F]);
}

void RowBuffer::AddFixed3(double value) {
    // The times of a run, under a thousand million seconds, rounded in integers: the general
    // conversion costs as much as the rest of a row.
    constexpr std::size_t kRoom = 10 + 1 + 3;
    if (value >= 0.0 && value < 1e9 && !std::signbit(value) && kCapacity - size_ >= kRoom) {
        const double m = value * 1000.0;
        const double e = std::fma(value, 1000.0, -m);  // value * 1000 is m + e exactly
        const double whole = std::floor(m);
        // m - whole is exact, and so is its difference from one half wherever that decides:
        // the thousandths are rounded to nearest, an exact half to even, as printf does.
        const double overHalf = (m - whole) - 0.5;
        auto thousandths = static_cast<std::uint64_t>(whole);
        if (overHalf > -e || (overHalf == -e && (thousandths & 1u) != 0)) ++thousandths;
        AddUnsigned64(thousandths / 1000u);
        const auto fraction = static_cast<unsigned>(thousandths % 1000u);
        text_[size_++] = '.';
        text_[size_++] = static_cast<char>('0' + fraction / 100u);
        text_[size_++] = static_cast<char>('0' + fraction / 10u % 10u);
        text_[size_++] = static_cast<char>('0' + fraction % 10u);
        return;
    }
    const auto result = std::to_chars(end(), limit(), value, std::chars_format::fixed, 3);
    if (result.ec == std::errc{}) size_ = static_cast<std::size_t>(result.ptr - text_);
}

void RowBuffer::AddUnsigned64(std::uint64_t value) {
    const auto result = std::to_chars(end(), limit(), value);
    if (result.ec == std::errc{}) size_ = static_cast<std::size_t>(result.ptr - text_);
}

void RowBuffer::AddVolts(double value) {
    // A steady input gives the same reading tick after tick: the text of the last one is
    // kept, bit pattern and all, and copied when it comes again.
    struct Last {
        std::uint64_t bits = 0;
        std::size_t size = 0;  // 0: none yet
        char text[40];
    };
    thread_local Last last;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (last.size != 0 && last.bits == bits && kCapacity - size_ >= last.size) {
        std::memcpy(end(), last.text, last.size);
        size_ += last.size;
        return;
    }
    // Fixed notation for people (0.0006, not 6e-04); a number beyond any sense in general.
    const bool fixed = value > -1e6 && value < 1e6;
    const std::size_t start = size_;
    const auto result = std::to_chars(end(), limit(), value,
                                      fixed ? std::chars_format::fixed
                                            : std::chars_format::general);
    if (result.ec != std::errc{}) return;
    size_ = static_cast<std::size_t>(result.ptr - text_);
    if (std::string_view(text_ + start, size_ - start).find_first_of(".en") ==
        std::string_view::npos) {
        Add(".0");
    }
    // Only a whole text is kept: one that reached the end of the line's room may be cut.
    const std::size_t size = size_ - start;
    if (size <= sizeof last.text && size_ < kCapacity) {
        last.bits = bits;
        last.size = size;
        std::memcpy(last.text, text_ + start, size);
    }
}

void RowBuffer::PadLeft(std::size_t start, std::size_t width) {
    const std::size_t used = size_ - start;
    if (used >= width || size_ + (width - used) > kCapacity) return;
    const std::size_t pad = width - used;
    std::memmove(text_ + start + pad, text_ + start, used);
    std::memset(text_ + start, ' ', pad);
    size_ += pad;
}

void RowBuffer::PadRight(std::size_t start, std::size_t width) {
    for (std::size_t used = size_ - start; used < width && size_ < kCapacity; ++used) {
        text_[size_++] = ' ';
    }
}

}  // namespace cli
