#include "spi/spi.h"

#include "app/state.h"
#include "platform/io.h"
#include "port/spp_lines.h"

namespace {

void LineHigh(std::uint8_t line) {
    App.DataShadow = static_cast<std::uint8_t>(App.DataShadow | line);
    outp(App.LptBase, App.DataShadow);
}

void LineLow(std::uint8_t line) {
    App.DataShadow = static_cast<std::uint8_t>(App.DataShadow & ~line);
    outp(App.LptBase, App.DataShadow);
}

int ReadMiso() {
    return LineBit(inp(App.StatusPort), SPI_MISO);
}

}  // namespace

void InizailizeSpiBus(std::uint8_t value) {
    value |= SPI_DAC_CS;
    value |= SPI_ADC_CS;
    value &= static_cast<std::uint8_t>(~SPI_CLK);
    value &= static_cast<std::uint8_t>(~SPI_MOSI);
    App.DataShadow = value;
    outp(App.LptBase, App.DataShadow);
}

double GetADC() {
    int code = 0;
    LineLow(SPI_CLK);
    LineLow(SPI_ADC_CS);

    // The converter holds its output low while converting and raises it when done. The wait
    // is counted in status reads, not time.
    int polls = 0;
    while (ReadMiso() != 1) {
        ++polls;
        if (polls > ADC_READY_LIMIT) {
            return -1.0;  // left selected; the next bus initialisation deselects it
        }
    }

    // The first pulse after ready carries the converter's leading bit, which is not data.
    LineHigh(SPI_CLK);
    LineLow(SPI_CLK);

    for (int i = CONVERTER_BITS - 1; i >= 0; --i) {
        LineHigh(SPI_CLK);
        if (ReadMiso() == 1) {
            code |= 1 << i;
        } else {
            code &= ~(1 << i);
        }
        LineLow(SPI_CLK);
    }

    LineHigh(SPI_ADC_CS);
    return FULL_SCALE_VOLTS * (code / static_cast<double>(CONVERTER_STEPS));
}

double SetDAC(double volts) {
    if (!(volts <= FULL_SCALE_VOLTS)) {  // not-a-number fails this test too
        volts = FULL_SCALE_VOLTS;
    }
    if (volts < 0.0) {
        volts = 0.0;
    }
    const int code = static_cast<int>((volts / FULL_SCALE_VOLTS) * (CONVERTER_STEPS - 1));

    LineLow(SPI_CLK);
    LineLow(SPI_DAC_CS);
    for (int i = CONVERTER_BITS - 1; i >= 0; --i) {
        LineLow(SPI_CLK);
        // The data bit goes out with the clock low and is taken by the DAC on the rising edge.
        if ((code >> i) & 1) {
            App.DataShadow = static_cast<std::uint8_t>(App.DataShadow | SPI_MOSI);
        } else {
            App.DataShadow = static_cast<std::uint8_t>(App.DataShadow & ~SPI_MOSI);
        }
        outp(App.LptBase, App.DataShadow);
        LineHigh(SPI_CLK);
    }
    LineLow(SPI_CLK);
    LineHigh(SPI_DAC_CS);  // the DAC latches the last 12 bits on this rising edge
    return FULL_SCALE_VOLTS * (code / static_cast<double>(CONVERTER_STEPS));
}
