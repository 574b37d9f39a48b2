// An instrument for the session tests: it holds every setting, counts the calls that would
// reach a port, and answers the ADC with what the test puts in `adcVolts`.
#pragma once

#include <string>

#include "scpi/instrument.h"

// Settings are plain public fields that a test sets beforehand and inspects afterwards. Nothing
// advances `ticks` here, so time passes only when the test changes it.
struct FakeInstrument : scpi::Instrument {
    std::string Identity() override { return "pinwork,test,bench-378h,0.1.0"; }
    bool PortReady(std::string* why) override {
        if (!portChosen) *why = "no port chosen yet";
        return portChosen;
    }
    // Clears the outputs only: the pin views, the converter mode and the test's own knobs survive
    // a reset.
    int Reset() override {
        ++portCalls;
        dac = 0.0;
        data = 0;
        for (bool& l : lines) l = false;
        return 0;
    }
    int SelfTest(int* result, std::string* detail) override {
        ++portCalls;
        *result = selfTestPasses ? 0 : 1;
        if (!selfTestPasses) *detail = "the control register did not read back";
        return 0;
    }
    int SetDac(double v) override {
        ++portCalls;
        // The refusal comes after the count and before the store, so a refused call still raises
        // portCalls but leaves `dac` as it was.
        if (registerRefusesConverters && !converter) return -221;
        dac = v;
        return 0;
    }
    double DacSetPoint() override { return dac; }
    int MeasureVolts(long since, double* v) override {
        ++portCalls;
        if (registerRefusesConverters && !converter) return -221;
        // With since = 5 and ticksToWait = 3, ticks 5 to 7 give kWait and tick 8 gives the
        // reading. Each retry counts as another port call.
        if (ticksToWait > 0 && ticks < since + ticksToWait) return scpi::kWait;
        *v = adcVolts;
        return 0;
    }
    int SetData(std::uint8_t v) override {
        ++portCalls;
        data = v;
        return 0;
    }
    std::uint8_t Data() override { return data; }
    int SetControlLine(scpi::ControlLine l, bool on) override {
        ++portCalls;
        lines[l] = on;
        return 0;
    }
    bool ControlLineOn(scpi::ControlLine l) override { return lines[l]; }
    // The pin and mode setters leave portCalls alone, as they only change how values are seen or
    // which calls are accepted.
    int SetControlPins(bool p) override {
        controlPins = p;
        return 0;
    }
    bool ControlPins() override { return controlPins; }
    int SetStatusPins(bool p) override {
        statusPins = p;
        return 0;
    }
    bool StatusPins() override { return statusPins; }
    // The pin view inverts bit 7 alone: the default 0x7F is reported as 0xFF with statusPins set.
    int ReadStatus(std::uint8_t* s) override {
        ++portCalls;
        *s = statusPins ? static_cast<std::uint8_t>(status ^ 0x80) : status;
        return 0;
    }
    int SetConverterMode(bool c) override {
        converter = c;
        return 0;
    }
    bool ConverterMode() override { return converter; }
    long Ticks() override { return ticks; }

    bool portChosen = true;
    bool selfTestPasses = true;
    bool registerRefusesConverters = false;  // as the panels do
    long ticksToWait = 0;                    // >0: the ADC answers after that many ticks
    long ticks = 0;
    double adcVolts = 1.2494;
    double dac = 0.0;
    std::uint8_t data = 0;
    std::uint8_t status = 0x7F;
    // Indexed directly by scpi::ControlLine, so its values must stay within 0 to 3.
    bool lines[4] = {false, false, false, false};
    bool controlPins = false, statusPins = false, converter = false;
    int portCalls = 0;
};
