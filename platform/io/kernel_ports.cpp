#include "platform/io/kernel_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

// The port number in a directory name "parportN", or -1.
int PortNumberOf(const std::string& name) {
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(),
                                               [](unsigned char c) { return std::isdigit(c); })) {
        return -1;
    }
    return std::stoi(digits);
}

}  // namespace

std::vector<KernelPort> ListKernelPorts(const std::string& procRoot, bool* found) {
    namespace fs = std::filesystem;
    std::vector<KernelPort> ports;
    std::error_code ec;
    *found = fs::is_directory(procRoot, ec);
    if (!*found) {
        return ports;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(procRoot, ec)) {
        const int number = PortNumberOf(entry.path().filename().string());
        if (number < 0) {
            continue;  // "default" holds the driver's settings, not a port
        }
        // "888\t0": the base address, then the extended registers' base, in decimal.
        std::ifstream file(entry.path() / "base-addr");
        unsigned long base = 0;
        if (file >> base && base > 0 && base <= 0xFFFF) {
            std::string modes;
            std::ifstream(entry.path() / "modes") >> modes;
            ports.push_back({number, static_cast<std::uint16_t>(base), modes});
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const KernelPort& a, const KernelPort& b) { return a.number < b.number; });
    return ports;
}
