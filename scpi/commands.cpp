// What each header of the command tree does: the handlers and the two tables, the common
// commands (*IDN?) and the SCPI tree (SOURce, MEASure, PORT, SYSTem).
#include <cmath>
#include <string>

#include "scpi/errors.h"
#include "scpi/tree.h"
#include "scpi/tree_table.h"
#include "spi/spi.h"

namespace scpi {
namespace {

// --- parameters ---

int Fail(Context& c, int code, std::string_view detail = {}) {
    // Records the error with the session and hands the same code back, so a handler can report and
    // leave in one return statement.
    c.s.Error(code, detail);
    return code;
}

// A result other than 0 means the error is already recorded; callers pass it on and must not
// record it again.
int NoParams(Context& c) {
    return c.u.params.empty() ? 0 : Fail(c, kParameterNotAllowed);
}

// After a 0 from here params[0] exists, which the parameter readers below rely on. No parameter
// and too many give different errors.
int OneParam(Context& c) {
    if (c.u.params.empty()) return Fail(c, kMissingParameter);
    if (c.u.params.size() > 1) return Fail(c, kParameterNotAllowed);
    return 0;
}

// A plain number (no unit written after it); a unit is an error here.
int Number(Context& c, double* value) {
    if (const int e = OneParam(c)) return e;
    const Param& p = c.u.params[0];
    if (p.kind != Param::Kind::kNumber) return Fail(c, kDataTypeError);
    // The output is written only after every check has passed, so a caller's variable keeps its
    // starting value on failure.
    if (p.suffix) return Fail(c, kSuffixNotAllowed);
    *value = p.number;
    return 0;
}

// ON|OFF|1|0 (a number: non-zero is ON, as the standard rounds it).
int Boolean(Context& c, bool* on) {
    if (const int e = OneParam(c)) return e;
    const Param& p = c.u.params[0];
    // The comparison is exact, so the word has to arrive here in capitals.
    if (p.kind == Param::Kind::kWord) {
        if (p.text == "ON") *on = true;
        else if (p.text == "OFF") *on = false;
        else return Fail(c, kIllegalParameterValue, "ON, OFF, 1 or 0");
        return 0;
    }
    // A number with a unit is a data type error here, while Number reports the unit itself. The
    // sign is ignored below: -1 is ON, and so is 0.5.
    if (p.kind != Param::Kind::kNumber || p.suffix) return Fail(c, kDataTypeError);
    *on = std::fabs(p.number) >= 0.5;  // rounded to a whole number: 0.4 is OFF
    return 0;
}

int AnswerInt(Context& c, long value) {
    *c.answer = std::to_string(value);
    return 0;
}

// For calls into the instrument, which return an error number without recording it. Only negative
// values are errors; 0 and positive values such as kWait pass through unrecorded.
int Checked(Context& c, int status) {
    if (status < 0) c.s.Error(status);
    return status;
}

// --- common commands ---

int Idn(Context& c) {
    if (const int e = NoParams(c)) return e;
    *c.answer = c.inst().Identity();
    return 0;
}
int Rst(Context& c) {
    if (const int e = NoParams(c)) return e;
    return Checked(c, c.inst().Reset());
}
int Cls(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Clears the queue and the event register together; the masks set by *ESE and *SRE stay as
    // they are.
    c.s.errors().Clear();
    c.s.esr = 0;
    return 0;
}
int Opc(Context& c) {
    if (const int e = NoParams(c)) return e;
    c.s.esr |= 1;  // operation complete: every command runs to its end before the next
    return 0;
}
int OpcQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, 1);
}
int Wai(Context& c) { return NoParams(c); }
int EsrQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Copied before the clear, because the answer is what the register held until now.
    const int value = c.s.esr;
    c.s.esr = 0;  // reading the register clears it
    return AnswerInt(c, value);
}
// Shared by *ESE and *SRE, which differ only in the session field they point to. The field is left
// alone when the parameter is refused.
int Mask(Context& c, int* mask) {
    double v = 0;
    if (const int e = Number(c, &v)) return e;
    // Written as a negated range test so that NaN fails it too, before the cast to int. 255 is
    // taken; 256 and 3.5 are both out of range.
    if (!(v >= 0 && v <= 255) || v != std::floor(v)) return Fail(c, kDataOutOfRange, "0 to 255");
    *mask = static_cast<int>(v);
    return 0;
}
int Ese(Context& c) { return Mask(c, &c.s.ese); }
// NoParams has recorded the error by the time it returns non-zero, so the code is only repeated
// here.
int EseQ(Context& c) { return NoParams(c) ? kParameterNotAllowed : AnswerInt(c, c.s.ese); }
int Sre(Context& c) { return Mask(c, &c.s.sre); }
int SreQ(Context& c) { return NoParams(c) ? kParameterNotAllowed : AnswerInt(c, c.s.sre); }
int StbQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    // The byte is worked out at each query from the session and the number of queued errors, so
    // there is no stored copy to keep in step.
    return AnswerInt(c, StatusByte(c.s, c.s.errors().Count()));
}
int TstQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Starts as failed, so a 0 in the answer can only come from the self-test itself.
    int result = 1;
    std::string detail;
    const int status = c.inst().SelfTest(&result, &detail);
    // A negative status means the test could not be carried out, and there is no answer. A test
    // that ran and failed is different: it records kSelfTestFailed and still answers with its
    // result.
    if (status < 0) return Fail(c, status, detail);
    if (result != 0) c.s.Error(kSelfTestFailed, detail.empty() ? "Self-test failed" : detail);
    return AnswerInt(c, result);
}

// --- SOURce: the DAC ---

int DacLimit(Context& c, double* volts) {
    // Turns the parameter into volts for both the setting and the query. A number is not checked
    // against the DAC's range here; SourVolt does that. MIN and DEF both mean 0 V.
    if (const int e = OneParam(c)) return e;
    const Param& p = c.u.params[0];
    if (p.kind == Param::Kind::kWord) {
        if (p.text == "MIN" || p.text == "MINIMUM" || p.text == "DEF" || p.text == "DEFAULT") *volts = 0.0;
        else if (p.text == "MAX" || p.text == "MAXIMUM") *volts = FULL_SCALE_VOLTS;
        else return Fail(c, kIllegalParameterValue, "volts, MIN, MAX or DEF");
        return 0;
    }
    // Unlike Number, this does not refuse a number that has a unit.
    if (p.kind != Param::Kind::kNumber) return Fail(c, kDataTypeError);
    *volts = p.number;
    return 0;
}

int SourVolt(Context& c) {
    double volts = 0.0;
    if (const int e = DacLimit(c, &volts)) return e;
    // Both ends are allowed, and the negated form refuses NaN as well. SetDac expects a value
    // already checked like this.
    if (!(volts >= 0.0 && volts <= FULL_SCALE_VOLTS)) {
        return Fail(c, kDataOutOfRange, "the DAC takes 0 to 2.5 V");
    }
    // The instrument can still refuse a voltage in range: the panel program returns
    // kSettingsConflict outside converter mode, and Checked records it.
    return Checked(c, c.inst().SetDac(volts));
}
int SourVoltQ(Context& c) {
    // Without a parameter the answer is the set-point. With MIN, MAX or DEF it is that limit
    // instead, and the DAC is not touched.
    double volts = c.inst().DacSetPoint();
    if (!c.u.params.empty()) {
        if (const int e = DacLimit(c, &volts)) return e;
    }
    *c.answer = FormatVolts(volts);
    return 0;
}
int SourCodeQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, DacCodeFor(c.inst().DacSetPoint()));
}
// Goes from set-point to DAC code and back to volts, so the answer is the voltage of the code and
// can differ slightly from the set-point that SOURce:VOLTage? gives.
int SourActualQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    *c.answer = FormatVolts(DacVoltsOf(DacCodeFor(c.inst().DacSetPoint())));
    return 0;
}

// --- MEASure: the ADC ---

int MeasVoltQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Negative marks a missing reading, so a call that leaves the variable alone counts as no
    // answer.
    double volts = -1.0;
    const int status = c.inst().MeasureVolts(c.since, &volts);
    // Not an error and not an answer: the query has to be run again after the next tick. c.since
    // must keep the tick of the first run, or the target would move with each retry. In the panel
    // program, a setting and a query both at tick 10 are answered at tick 12.
    if (status == kWait) return kWait;
    if (status < 0) return Fail(c, status);
    // The call succeeded but the ADC gave no value. The error is recorded and NaN is still
    // answered, so a client waiting for a reply gets one.
    if (volts < 0.0) {
        c.s.Error(kHardwareError, "the ADC never signalled ready (pin 15, ERROR, stayed low)");
        *c.answer = FormatVolts(std::nan(""));
        return 0;
    }
    *c.answer = FormatVolts(volts);
    return 0;
}

// --- PORT: the registers ---

int PortData(Context& c) {
    // Read at each call, since the mode can change between commands.
    const int maximum = c.inst().ConverterMode() ? 15 : 255;
    double v = 0.0;
    if (const int e = Number(c, &v)) return e;
    // Tested before the range, so 3.5 is an illegal value while 300 is out of range. NaN stops
    // here too, as it differs from its own floor. What passes both tests fits the byte cast
    // exactly.
    if (v != std::floor(v)) return Fail(c, kIllegalParameterValue, "a whole number");
    if (!(v >= 0 && v <= maximum)) {
        return Fail(c, kDataOutOfRange, maximum == 15
                                            ? "0 to 15 in converter mode: data lines 4 to 7 "
                                              "carry the SPI bus"
                                            : "0 to 255");
    }
    return Checked(c, c.inst().SetData(static_cast<std::uint8_t>(v)));
}
int PortDataQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, c.inst().Data());
}

// The line is a template argument, so each line gets its own plain function that the command table
// can point to.
template <ControlLine L>
int Line(Context& c) {
    bool on = false;
    if (const int e = Boolean(c, &on)) return e;
    return Checked(c, c.inst().SetControlLine(L, on));
}
template <ControlLine L>
int LineQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, c.inst().ControlLineOn(L) ? 1 : 0);
}
int ContPins(Context& c) {
    bool on = false;
    if (const int e = Boolean(c, &on)) return e;
    return Checked(c, c.inst().SetControlPins(on));
}
int ContPinsQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, c.inst().ControlPins() ? 1 : 0);
}
int StatPins(Context& c) {
    bool on = false;
    if (const int e = Boolean(c, &on)) return e;
    return Checked(c, c.inst().SetStatusPins(on));
}
int StatPinsQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, c.inst().StatusPins() ? 1 : 0);
}
int StatQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    std::uint8_t status = 0;
    // A failed read is recorded and returned without an answer, so a made-up 0 cannot pass for a
    // status.
    if (const int e = c.inst().ReadStatus(&status); e < 0) return Fail(c, e);
    return AnswerInt(c, status);
}
template <StatusLine L>
int StatLineQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    std::uint8_t status = 0;
    if (const int e = c.inst().ReadStatus(&status); e < 0) return Fail(c, e);
    // StatusLine counts down from bit 7, hence the subtraction. For kPaperEnd, which is 2, the
    // shift is 5, so status 0x20 answers 1. BUSY follows the status pin-level setting, as
    // ReadStatus applies it.
    return AnswerInt(c, (status >> (7 - L)) & 1);
}

// --- SYSTem ---

int Mode(Context& c) {
    if (const int e = OneParam(c)) return e;
    const Param& p = c.u.params[0];
    if (p.kind != Param::Kind::kWord) return Fail(c, kDataTypeError);
    bool converter = false;
    // An unknown word returns before the instrument is called, so the mode stays as it was.
    if (NameMatches("REGister", p.text)) converter = false;
    else if (NameMatches("CONVerter", p.text)) converter = true;
    else return Fail(c, kIllegalParameterValue, "REGister or CONVerter");
    return Checked(c, c.inst().SetConverterMode(converter));
}
int ModeQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    *c.answer = c.inst().ConverterMode() ? "CONV" : "REG";
    return 0;
}
int ErrQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    *c.answer = c.s.errors().Pop();
    return 0;
}
int ErrCountQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    return AnswerInt(c, static_cast<long>(c.s.errors().Count()));
}
int Local(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Passes this session's own client, so the release is asked for in its name only.
    c.s.control().Release(c.s.client());
    return 0;
}
int RemoteQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    // Answers 0 both when nobody holds control and when another client does.
    return AnswerInt(c, c.s.control().Holder() == c.s.client() ? 1 : 0);
}
int VersionQ(Context& c) {
    if (const int e = NoParams(c)) return e;
    *c.answer = "1999.0";
    return 0;
}

}  // namespace

// Each row gives the name, the handler of the command and the handler of its query. A null pointer
// marks a form that does not exist: *RST has no query, and *IDN? is only a query.
const Entry kCommon[] = {
    {"IDN", nullptr, Idn, false, false},   {"RST", Rst, nullptr, true, false},
    {"CLS", Cls, nullptr, false, false},   {"OPC", Opc, OpcQ, false, false},
    {"WAI", Wai, nullptr, false, false},   {"ESR", nullptr, EsrQ, false, false},
    {"ESE", Ese, EseQ, false, false},      {"SRE", Sre, SreQ, false, false},
    {"STB", nullptr, StbQ, false, false},  {"TST", nullptr, TstQ, true, true},
};

// Headers use the SCPI notation: capitals are the short form and bracketed parts may be left out,
// so SOUR:VOLT and SOURCE:VOLTAGE:LEVEL reach the same row.
const Entry kTree[] = {
    {"SOURce:VOLTage[:LEVel][:IMMediate][:AMPLitude]", SourVolt, SourVoltQ, true, false},
    {"SOURce:VOLTage:CODE", nullptr, SourCodeQ, true, false},
    {"SOURce:VOLTage:ACTual", nullptr, SourActualQ, true, false},
    {"MEASure:VOLTage[:DC]", nullptr, MeasVoltQ, true, false},
    {"PORT:DATA", PortData, PortDataQ, true, false},
    {"PORT:CONTrol:STRobe", Line<kStrobe>, LineQ<kStrobe>, true, false},
    {"PORT:CONTrol:AUTofeed", Line<kAutoFeed>, LineQ<kAutoFeed>, true, false},
    {"PORT:CONTrol:INIT", Line<kInit>, LineQ<kInit>, true, false},
    {"PORT:CONTrol:SELectin", Line<kSelectIn>, LineQ<kSelectIn>, true, false},
    {"PORT:CONTrol:PINLevels", ContPins, ContPinsQ, true, false},
    {"PORT:STATus[:REGister]", nullptr, StatQ, true, false},
    {"PORT:STATus:PINLevels", StatPins, StatPinsQ, true, false},
    {"PORT:STATus:BUSY", nullptr, StatLineQ<kBusy>, true, false},
    {"PORT:STATus:ACK", nullptr, StatLineQ<kAck>, true, false},
    {"PORT:STATus:PEND", nullptr, StatLineQ<kPaperEnd>, true, false},
    {"PORT:STATus:SELect", nullptr, StatLineQ<kSelect>, true, false},
    {"SYSTem:MODE", Mode, ModeQ, true, false},
    {"SYSTem:ERRor[:NEXT]", nullptr, ErrQ, false, false},
    {"SYSTem:ERRor:COUNt", nullptr, ErrCountQ, false, false},
    {"SYSTem:LOCal", Local, nullptr, false, false},
    {"SYSTem:REMote", nullptr, RemoteQ, false, false},
    {"SYSTem:VERSion", nullptr, VersionQ, false, false},
};

// Counted here, where the array sizes are known, so a new row is included without further edits.
const std::size_t kCommonCount = sizeof kCommon / sizeof kCommon[0];
const std::size_t kTreeCount = sizeof kTree / sizeof kTree[0];

}  // namespace scpi
