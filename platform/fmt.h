// Fmt: formats values into a text target, in the subset of the formatting language the
// program uses. The format starts with "%s<", which names the target as a text; what follows
// is literal text and the items %s (a text), %i (a decimal integer) and %x (a hexadecimal
// integer, lower case, no prefix, no leading zeros), joined without separators.
//
// The target's size is taken from the array itself, so Fmt never writes past it. Returns the
// number of characters written (without the final zero byte), or a negative status for an
// unsupported format, an argument whose type does not match its item, a missing or surplus
// argument, or a result that did not fit (the target then holds as much as fits, ended by a
// zero byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

enum {
    FMT_ERR_FORMAT = -1,      // unsupported or malformed format
    FMT_ERR_ARGUMENT = -2,    // argument missing, surplus, or of the wrong type
    FMT_ERR_TRUNCATED = -3,   // the target was too small
};

struct FmtArg {
    enum class Kind { kText, kInteger } kind;
    const char* text;
    long long integer;

    FmtArg(const char* s) : kind(Kind::kText), text(s), integer(0) {}
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    FmtArg(T v) : kind(Kind::kInteger), text(nullptr), integer(static_cast<long long>(v)) {}
};

int FmtInto(char* target, std::size_t targetSize, const char* format,
            std::initializer_list<FmtArg> args);

template <std::size_t N, typename... Args>
int Fmt(char (&target)[N], const char* format, const Args&... args) {
    return FmtInto(target, N, format, {FmtArg(args)...});
}
