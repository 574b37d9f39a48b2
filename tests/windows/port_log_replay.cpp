// Test support, Linux side: replays the access record of the fake port DLL ("out 378 A5",
// "in 379 7F", one per line) through the engine's line trace, so that what the DLL saw can
// be compared, as a Value Change Dump, with the trace of the same command on the bench.
// The record must come from a traced run: it then starts with the two reads of the output
// latches that the trace makes when it is attached, which the replay hands to it the same way.
//   port_log_replay RECORD OUT.vcd BASE
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/trace_port.h"

namespace {

struct Record {
    bool write = false;
    unsigned offset = 0;  // from the base: 0 data, 1 status, 2 control
    std::uint8_t value = 0;
};

// Plays the DLL's side: each access must be the next one of the record, and a read returns
// the byte the DLL returned then.
class ReplayPort : public PortBackend {
public:
    explicit ReplayPort(std::vector<Record> records) : records_(std::move(records)) {}

    void WriteData(std::uint8_t v) override { Take(true, 0, v); }
    std::uint8_t ReadData() override { return Take(false, 0, 0); }
    std::uint8_t ReadStatus() override { return Take(false, 1, 0); }
    void WriteControl(std::uint8_t v) override { Take(true, 2, v); }
    std::uint8_t ReadControl() override { return Take(false, 2, 0); }

    bool done() const { return next_ >= records_.size(); }
    const Record& upcoming() const { return records_[next_]; }

private:
    std::uint8_t Take(bool write, unsigned offset, std::uint8_t value) {
        if (done() || records_[next_].write != write || records_[next_].offset != offset ||
            (write && records_[next_].value != value)) {
            std::cerr << "access " << next_ + 1 << " is not the one recorded\n";
            std::exit(1);
        }
        return records_[next_++].value;
    }
    std::vector<Record> records_;
    std::size_t next_ = 0;
};

bool Parse(const std::string& path, unsigned base, std::vector<Record>* records) {
    std::ifstream file(path);
    std::string line;
    for (int n = 1; std::getline(file, line); ++n) {
        std::istringstream fields(line);
        std::string what;
        unsigned port = 0;
        unsigned value = 0;
        if (!(fields >> what >> std::hex >> port >> value) || (what != "in" && what != "out") ||
            port < base || port > base + 2 || value > 0xFF || (what == "out" && port == base + 1)) {
            std::cerr << path << ":" << n << ": not an access to the port's registers: " << line
                      << "\n";
            return false;
        }
        records->push_back({what == "out", port - base, static_cast<std::uint8_t>(value)});
    }
    return static_cast<bool>(file.eof());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::cerr << "usage: port_log_replay RECORD OUT.vcd BASE\n";
        return 2;
    }
    const unsigned base = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0));
    std::vector<Record> records;
    if (!Parse(argv[1], base, &records)) return 1;
    std::string why;
    std::shared_ptr<VcdTrace> trace = OpenVcdTrace(argv[2], &why);
    if (!trace) {
        std::cerr << why << "\n";
        return 1;
    }
    auto inner = std::make_unique<ReplayPort>(std::move(records));
    ReplayPort& replay = *inner;
    std::unique_ptr<PortBackend> traced = TracePort(std::move(inner), trace);
    while (!replay.done()) {
        const Record r = replay.upcoming();
        if (r.write && r.offset == 0) traced->WriteData(r.value);
        else if (r.write) traced->WriteControl(r.value);
        else if (r.offset == 0) traced->ReadData();
        else if (r.offset == 1) traced->ReadStatus();
        else traced->ReadControl();
    }
    return 0;
}
