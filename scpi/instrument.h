// What the command tree asks of the program behind it: pinwork-cli (the port procedures
// called at once) or the panel program (the operator panel's controls, applied by its timer
// tick). Each front end implements this once; the tree and the sessions are shared.
//
// Results: 0 done, a negative SCPI error number, or kWait: the answer needs the panel's next
// timer tick, ask again after it (the panel program only).
#pragma once

#include <cstdint>
#include <string>

namespace scpi {

inline constexpr int kWait = 1;

// The four control lines, in the order of the control register's bits 0 to 3.
enum ControlLine { kStrobe = 0, kAutoFeed = 1, kInit = 2, kSelectIn = 3 };
// The four status lines the panel shows, in the order of the status register's bits 7 to 4.
enum StatusLine { kBusy = 0, kAck = 1, kPaperEnd = 2, kSelect = 3 };

class Instrument {
public:
    virtual ~Instrument() = default;

    // The *IDN? answer: "pinwork,<program>,<port>,<version>".
    virtual std::string Identity() = 0;
    // Whether a port is chosen and open; when not, *why says so, and every command that
    // would reach the port is refused.
    virtual bool PortReady(std::string* why) = 0;

    // *RST: data 0, control lines off (as register bits), DAC 0 V; the mode is kept.
    virtual int Reset() = 0;
    // *TST?: 0 when every check passed, else 1; *detail names the first that failed.
    virtual int SelfTest(int* result, std::string* detail) = 0;

    // The DAC set-point, already checked to lie in 0 .. FULL_SCALE_VOLTS.
    virtual int SetDac(double volts) = 0;
    virtual double DacSetPoint() = 0;
    // One ADC reading. `since` is the tick count (Ticks()) when the query first ran, so a
    // waiting front end knows which tick's reading answers it. *volts < 0: no answer.
    virtual int MeasureVolts(long since, double* volts) = 0;

    virtual int SetData(std::uint8_t value) = 0;
    virtual std::uint8_t Data() = 0;
    virtual int SetControlLine(ControlLine line, bool on) = 0;
    virtual bool ControlLineOn(ControlLine line) = 0;
    virtual int SetControlPins(bool pins) = 0;
    virtual bool ControlPins() = 0;
    virtual int SetStatusPins(bool pins) = 0;
    virtual bool StatusPins() = 0;
    // The status register as the status pin-level setting takes it (bit 7 flipped when on).
    virtual int ReadStatus(std::uint8_t* status) = 0;

    virtual int SetConverterMode(bool converter) = 0;
    virtual bool ConverterMode() = 0;

    // Timer ticks so far (0 for a front end without a timer).
    virtual long Ticks() { return 0; }
};

}  // namespace scpi
