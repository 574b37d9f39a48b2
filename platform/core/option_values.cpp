#include "platform/core/option_values.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

// 888, 0x378, 378h, 0b1010; no sign, no spaces.
bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                   unsigned long* value) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) {
        digits = digits.substr(2);
        base = 16;
    } else if (allowBinary && digits.size() > 2 &&
               (digits.rfind("0b", 0) == 0 || digits.rfind("0B", 0) == 0)) {
        digits = digits.substr(2);
        base = 2;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.pop_back();
        base = 16;
    }
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v > max) {
        return false;
    }
    *value = v;
    return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

bool TakeValue(const std::vector<std::string>& args, std::size_t* i, const std::string& name,
               std::string* value) {
    const std::string& arg = args[*i];
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    if (*i + 1 >= args.size()) {
        return false;
    }
    *value = args[++*i];
    return true;
}

bool ParseDecimal(const std::string& text, unsigned long max, unsigned long* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != text.npos) return false;
    return ParseNumber(text, false, max, value);
}
