#include "cli/row_buffer.h"

#include <charconv>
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
    const auto result = std::to_chars(end(), limit(), value, std::chars_format::fixed, 3);
    if (result.ec == std::errc{}) size_ = static_cast<std::size_t>(result.ptr - text_);
}

void RowBuffer::AddVolts(double value) {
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
