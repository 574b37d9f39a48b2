// Test support: a fake of the kernel's ppdev interface (open, ioctl, close) for the ppdev
// backend, logging every call.
#pragma once

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/linux/ppdev_port.h"

namespace pinwork_test {

namespace fs = std::filesystem;

inline constexpr int kFd = 7;

inline std::string RequestName(unsigned long request) {
    static const std::map<unsigned long, std::string> names = {
        {PPEXCL, "PPEXCL"},         {PPCLAIM, "PPCLAIM"},     {PPRELEASE, "PPRELEASE"},
        {PPWDATA, "PPWDATA"},       {PPRDATA, "PPRDATA"},     {PPRSTATUS, "PPRSTATUS"},
        {PPWCONTROL, "PPWCONTROL"}, {PPRCONTROL, "PPRCONTROL"},
    };
    const auto it = names.find(request);
    return it == names.end() ? "ioctl " + std::to_string(request) : it->second;
}

// The kernel's side: logs each call as text, answers register reads and fails the calls
// named in `failures` with their errno. As parport_pc does, PPRCONTROL answers the kernel's
// copy of the last PPWCONTROL, whatever the port's lines do. PPRDATA reads the data lines:
// the last PPWDATA on a working port, `dataLines` where set (lines that do not answer).
struct FakeKernel {
    std::vector<std::string> log;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    std::map<std::string, int> failures;  // "open", "PPCLAIM", ... -> errno
    unsigned char status = 0x7F;
    unsigned char control = 0xE4;   // what the kernel wrote when it set the port up
    unsigned char dataLatch = 0x00;
    std::optional<unsigned char> dataLines;

    PpdevSystem System(const fs::path& root) {
        PpdevSystem s;
        s.procRoot = (root / "proc").string();
        s.devRoot = (root / "dev").string();
        s.open = [this](const std::string& path) {
            log.push_back("open " + fs::path(path).filename().string());
            return failures.count("open") ? -failures["open"] : kFd;
        };
        s.ioctl = [this](int fd, unsigned long request, void* arg) {
            const std::string name = RequestName(request);
            std::string entry = std::to_string(fd) + " " + name;
            if (request == PPWDATA || request == PPWCONTROL) {
                entry += " " + std::to_string(*static_cast<unsigned char*>(arg));
            }
            log.push_back(entry);
            if (failures.count(name)) {
                return -failures[name];
            }
            auto* byte = static_cast<unsigned char*>(arg);
            switch (request) {
            case PPWDATA: dataLatch = *byte; break;
            case PPWCONTROL: control = *byte; break;
            case PPRDATA: *byte = dataLines ? *dataLines : dataLatch; break;
            case PPRSTATUS: *byte = status; break;
            case PPRCONTROL: *byte = control; break;
            default: break;
            }
            return 0;
        };
        s.close = [this](int fd) {
            log.push_back("close " + std::to_string(fd));
            return 0;
        };
        s.warn = [this](const std::string& message) { warnings.push_back(message); };
        s.note = [this](const std::string& message) { notes.push_back(message); };
        return s;
    }
};

}  // namespace pinwork_test
