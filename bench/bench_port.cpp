// The bench as the engine reaches it: a port backend on the board, and the start-up settings
// that set the board up and install it.
#include "bench/bench_backend.h"

#include <memory>

#include "platform/core/verbose.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "port/spp_lines.h"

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

}  // namespace

std::unique_ptr<PortBackend> OpenBenchPort(Board& board) {
    return std::make_unique<BenchPort>(board);
}

void ConfigureBoard(Board& board, const BenchOptions& options) {
    board.Reset();
    if (options.lpt1) board.SetBiosWord(BIOS_LPT1_WORD, *options.lpt1);
    if (options.lpt2) board.SetBiosWord(BIOS_LPT2_WORD, *options.lpt2);
    board.SetAdcFault(options.adcFault);
    if (options.adcVolts) board.SetAdcInputVolts(*options.adcVolts);
    if (options.status) {
        // Bits 7..4 stand where the status register has the lines of those pins.
        for (const SppLine& line : SPP_LINES) {
            if (line.reg == SPP_STATUS && (line.mask & STATUS_INDICATORS) != 0) {
                board.SetStatusPin(line.pin, (*options.status & line.mask) != 0);
            }
        }
    }
    if (options.conversionReads) board.SetAdcConversionReads(*options.conversionReads);
}

bool BenchSettings::Install(std::string*) const {
    VerboseNote("port backend: the simulated bench (no hardware is reached)");
    Board& board = TheBoard();
    ConfigureBoard(board, options);
    SetPortFactory([&board](std::uint16_t) {
        PortOpenResult result;
        result.port = OpenBenchPort(board);
        return result;
    });
    SetPhysicalMemorySource(
        [&board](std::uint32_t address, void* dest, std::size_t count, std::string*) {
            return board.ReadPhysical(address, dest, count);
        });
    return true;
}

}  // namespace bench
