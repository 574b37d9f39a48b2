/*
 * Formats a short list of text and integer arguments into a caller's fixed buffer. FmtInto checks
 * the buffer and the leading "%s<" marker, Render builds the full text in a string, and FmtInto
 * then copies what fits. A failure comes back as an FMT_ERR_ code, success as the length written.
 */
#include "platform/fmt.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Renders the items after the "%s<" target marker into `out`; false for a bad format or
// argument list.
int Render(const char* format, std::initializer_list<FmtArg> args, std::string* out) {
    const FmtArg* next = args.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out->push_back(*p);
            continue;
        }
        // A lone % at the end makes item the terminating null, which is refused below before the
        // loop could step past it.
        const char item = *++p;
        if (item == '%') {
            out->push_back('%');
            continue;
        }
        if (item != 's' && item != 'i' && item != 'x') {
            return FMT_ERR_FORMAT;
        }
        if (next == args.end()) {
            return FMT_ERR_ARGUMENT;
        }
        const FmtArg& arg = *next++;
        if (item == 's') {
            if (arg.kind != FmtArg::Kind::kText || arg.text == nullptr) {
                return FMT_ERR_ARGUMENT;
            }
            out->append(arg.text);
            continue;
        }
        if (arg.kind != FmtArg::Kind::kInteger) {
            return FMT_ERR_ARGUMENT;
        }
        char digits[32];
        if (item == 'i') {
            std::snprintf(digits, sizeof digits, "%lld", arg.integer);
        } else {
            std::snprintf(digits, sizeof digits, "%llx",
                          static_cast<unsigned long long>(arg.integer));
        }
        out->append(digits);
    }
    // Arguments left over are an error too, so the list must match the items exactly.
    return next == args.end() ? 0 : FMT_ERR_ARGUMENT;
}

}  // namespace

int FmtInto(char* target, std::size_t targetSize, const char* format,
            std::initializer_list<FmtArg> args) {
    if (target == nullptr || targetSize == 0) {
        return FMT_ERR_ARGUMENT;
    }
    target[0] = '\0';
    if (format == nullptr || std::strncmp(format, "%s<", 3) != 0) {
        return FMT_ERR_FORMAT;
    }
    std::string text;
    const int status = Render(format + 3, args, &text);
    if (status < 0) {
        return status;
    }
    // One byte is kept for the null: with targetSize 8, a 7-byte text fits whole, while a 10-byte
    // text leaves its first 7 bytes and returns FMT_ERR_TRUNCATED.
    const std::size_t fits = text.size() < targetSize ? text.size() : targetSize - 1;
    std::memcpy(target, text.data(), fits);
    target[fits] = '\0';
    return fits == text.size() ? static_cast<int>(fits) : FMT_ERR_TRUNCATED;
}
