// One client's conversation with the instrument: its error queue and event status, the
// header path of its last command, and the line it is running. Sessions share the
// instrument and the Control record that says which of them may change settings.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/instrument.h"
#include "scpi/parser.h"

namespace scpi {

// The standard's error queue: first in, first out, bounded; when full, the newest entry is
// replaced by -350 "Queue overflow".
class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 16;
    void Push(int code, std::string_view detail = {});
    // The oldest entry as SYSTem:ERRor? answers it: -113,"Undefined header" (0,"No error"
    // when empty); taken off the queue.
    std::string Pop();
    std::size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        int code;
        std::string detail;
    };
    std::deque<Entry> entries_;
};

// Which client may change settings: the first to send one holds control until it
// disconnects, sends SYSTem:LOCal, or the operator takes the panel back (Release(0)).
class Control {
public:
    // True when `client` holds control now (taking it when nobody did).
    bool Take(int client);
    // Gives control up when `client` holds it; 0 takes it from whoever does.
    void Release(int client);
    int Holder() const { return holder_; }
    // Called with true when a client takes control, false when nobody holds it any more.
    std::function<void(bool remote)> changed;

private:
    int holder_ = 0;
};

class Session {
public:
    Session(int client, Instrument& instrument, Control& control);

    // Runs one line (no newline in it). True when it has run to its end: *reply holds the
    // answers of its queries joined by ";" (empty when it had none), to be sent with a
    // newline. False when a command waits for the instrument: call Resume() after the next
    // timer tick, and give the session no other line until it is done.
    bool Run(std::string_view line, std::string* reply);
    bool Resume(std::string* reply);
    bool Waiting() const { return waiting_; }

    // A line longer than the bound was discarded.
    void Overlong();

    int client() const { return client_; }
    Instrument& instrument() { return instrument_; }
    Control& control() { return control_; }
    ErrorQueue& errors() { return errors_; }

    // Queues an error and sets its event bit.
    void Error(int code, std::string_view detail = {});

    // The standard event status register and its enable masks (*ESR?, *ESE, *SRE).
    int esr = 0;
    int ese = 0;
    int sre = 0;

private:
    bool RunUnits(std::string* reply);

    int client_;
    Instrument& instrument_;
    Control& control_;
    ErrorQueue errors_;
    std::vector<Unit> units_;
    std::size_t next_ = 0;
    std::vector<std::string> path_;   // the header path relative headers start from
    std::vector<std::string> answers_;
    bool waiting_ = false;
    long since_ = 0;                  // the tick count when the waiting command first ran
};

// The status byte (*STB?) of a session: error queue not empty (bit 2), event summary (bit 5),
// request service (bit 6).
int StatusByte(const Session& session, std::size_t errorCount);

}  // namespace scpi
