#include "platform/core/engine_options.h"
#include "cli/run.h"

namespace cli {

const char* UsageText() {
    return "Usage: pinwork-cli [engine options] [--port PORT] [--format FORMAT] COMMAND [args]\n"
           "Commands:\n"
           "  ports\n"
           "  data VALUE\n"
           "  status [--pins]\n"
           "  control [strobe] [autofeed] [init] [select-in] [--pins]\n"
           "  adc [--data BITS]\n"
           "  dac VOLTS [--data BITS]\n"
           "  monitor [--interval MS] [--count N] [--dac VOLTS] [--data BITS]\n"
           "          [--control LINE,...] [--status-pins] [--control-pins]\n"
           "'pinwork-cli --help' explains each with an example.\n";
}

std::string HelpText() {
    std::string text =
        "Usage: pinwork-cli [engine options] [--port PORT] [--format FORMAT] COMMAND [args]\n"
        "\n"
        "Works the parallel port, and the 12-bit ADC and DAC wired to it as an SPI bus, from\n"
        "the command line, with the same register and converter operations as the panels.\n"
        "\n"
        "Commands:\n"
        "  ports            list LPT1, LPT2 and LPT3 as the BIOS data area records them\n"
        "                   (LPT3 is always D000h); a port with no address is shown missing\n"
        "                     pinwork-cli --bench ports\n"
        "  data VALUE       write VALUE (0..255: 165, 0xA5, A5h or 0b10100101) to the data\n"
        "                   register, all eight lines; this also drives the SPI lines 4 to 7\n"
        "                     pinwork-cli data 0xA5\n"
        "  status [--pins]  read the status register and show BUSY, ACK, PAPER END, SELECT\n"
        "                   and ERROR; --pins: as pin levels (BUSY is inverted by the port)\n"
        "                     pinwork-cli status --pins\n"
        "  control [strobe] [autofeed] [init] [select-in] [--pins]\n"
        "                   write the control register: the lines named on, the others off;\n"
        "                   --pins: the names are pins to drive high rather than bits to set\n"
        "                     pinwork-cli control strobe init\n"
        "  adc [--data BITS]\n"
        "                   one ADC reading in volts (0 to 2.5 V); the bus is put idle first\n"
        "                   with BITS (0..15) on data lines 0 to 3 (default 0)\n"
        "                     pinwork-cli adc\n"
        "  dac VOLTS [--data BITS]\n"
        "                   set the DAC (0 to 2.5 V; a value outside is clamped, and said);\n"
        "                   shows the code sent and the volts it stands for\n"
        "                     pinwork-cli dac 1.25\n"
        "  monitor [--interval MS] [--count N] [--dac VOLTS] [--data BITS]\n"
        "          [--control LINE,...] [--status-pins] [--control-pins]\n"
        "                   the operator panel's converter mode: every MS milliseconds\n"
        "                   (default 100) read the ADC, set the DAC to VOLTS (default 0),\n"
        "                   read the status lines and write the control register from the\n"
        "                   LINEs named (strobe, autofeed, init, select-in); one row per tick:\n"
        "                   time, ADC volts (-1.0: not ready), BUSY, ACK, PAPER END, SELECT,\n"
        "                   control byte. Runs N ticks, or until Ctrl-C\n"
        "                     pinwork-cli monitor --interval 100 --format csv > adc.csv\n"
        "\n"
        "Options of every command (before or after it):\n"
        "  --port PORT      LPT1 (default), LPT2, LPT3, or a base address: 888, 0x378, 378h\n"
        "                     pinwork-cli --port LPT2 status\n"
        "  --format FORMAT  text (default, for people), csv or json (numbers in decimal;\n"
        "                   monitor writes one JSON object per line)\n"
        "                     pinwork-cli --format json status\n"
        "\n"
        "Exit status: 0 done; 1 the port or the ADC failed (one line says why and what to\n"
        "do); 2 a usage error.\n"
        "\n";
    text += EngineOptionsHelp();
    return text;
}

}  // namespace cli
