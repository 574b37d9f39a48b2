// The bench as the engine reaches it: a port backend on the board, and the start-up options
// that set the board up.
#include "bench/bench.h"

namespace bench {

namespace {

// Register bytes pass raw, as through every backend.
class BenchPort final : public PortBackend {
public:
    explicit BenchPort(Board& board) : board_(board) {}
    void WriteData(std::uint8_t value) override { board_.WriteData(value); }
    std::uint8_t ReadData() override { return board_.ReadData(); }
    std::uint8_t ReadStatus() override { return board_.ReadStatus(); }
    void WriteControl(std::uint8_t value) override { board_.WriteControl(value); }
    std::uint8_t ReadControl() override { return board_.ReadControl(); }

private:
    Board& board_;
};

AdcFault FaultFrom(BenchAdcFault fault) {
    switch (fault) {
        case BenchAdcFault::kAbsent: return AdcFault::kAbsent;
        case BenchAdcFault::kDead: return AdcFault::kDead;
        case BenchAdcFault::kNone: break;
    }
    return AdcFault::kNone;
}

// benchStatus carries the levels of pins 11, 10, 12 and 13 in bits 7 to 4.
struct StatusPinBit {
    int pin;
    std::uint8_t mask;
};
constexpr StatusPinBit kStatusPinBits[] = {{11, 0x80}, {10, 0x40}, {12, 0x20}, {13, 0x10}};

}  // namespace

std::unique_ptr<PortBackend> OpenBenchPort(Board& board) {
    return std::make_unique<BenchPort>(board);
}

// Starts from power-on, so that the board depends on the options alone.
void ConfigureBoard(Board& board, const EngineOptions& options) {
    board.Reset();
    if (options.benchLpt1) board.SetBiosWord(0x408, *options.benchLpt1);
    if (options.benchLpt2) board.SetBiosWord(0x40A, *options.benchLpt2);
    board.SetAdcFault(FaultFrom(options.benchAdcFault));
    if (options.benchAdcVolts) board.SetAdcInputVolts(*options.benchAdcVolts);
    if (options.benchStatus) {
        for (const StatusPinBit& p : kStatusPinBits) {
            board.SetStatusPin(p.pin, (*options.benchStatus & p.mask) != 0);
        }
    }
    if (options.benchConversionReads) board.SetAdcConversionReads(*options.benchConversionReads);
}

}  // namespace bench
