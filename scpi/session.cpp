#include "scpi/session.h"

#include "scpi/errors.h"
#include "scpi/tree.h"

namespace scpi {

void ErrorQueue::Push(int code, std::string_view detail) {
    if (entries_.size() >= kCapacity) {
        entries_.back() = {kQueueOverflow, {}};
        return;
    }
    entries_.push_back({code, std::string(detail)});
}

std::string ErrorQueue::Pop() {
    if (entries_.empty()) return "0,\"No error\"";
    const Entry e = std::move(entries_.front());
    entries_.pop_front();
    std::string text = std::to_string(e.code) + ",\"" + ErrorText(e.code);
    if (!e.detail.empty()) {
        text += ';';
        // The answer is one quoted string: a quote in the detail is doubled, as the
        // standard writes one inside a string.
        for (const char c : e.detail) {
            if (c == '"') text += '"';
            text += c;
        }
    }
    return text + "\"";
}

bool Control::Take(int client) {
    if (holder_ == client) return true;
    if (holder_ != 0) return false;
    holder_ = client;
    if (changed) changed(true);
    return true;
}

void Control::Release(int client) {
    if (holder_ == 0 || (client != 0 && holder_ != client)) return;
    holder_ = 0;
    if (changed) changed(false);
}

Session::Session(int client, Instrument& instrument, Control& control)
    : client_(client), instrument_(instrument), control_(control) {}

void Session::Error(int code, std::string_view detail) {
    errors_.Push(code, detail);
    esr |= EventBitOf(code);
}

void Session::Overlong() {
    Error(kTooMuchData, "the line was longer than the bound and was discarded");
}

bool Session::Run(std::string_view line, std::string* reply) {
    units_ = ParseLine(line);
    next_ = 0;
    answers_.clear();
    path_.clear();  // every line starts at the root
    return RunUnits(reply);
}

bool Session::Resume(std::string* reply) {
    return RunUnits(reply);
}

bool Session::RunUnits(std::string* reply) {
    for (; next_ < units_.size(); ++next_) {
        const Unit& u = units_[next_];
        if (u.error != 0) {
            Error(u.error);
            break;
        }
        // A header after ";" that does not begin with ":" continues from the path of the one
        // before it (SOUR:VOLT 1;VOLT? asks SOUR:VOLT?), as the standard has it; common
        // commands neither use nor change the path.
        std::vector<std::string> nodes;
        if (!u.common && !u.absolute) nodes = path_;
        nodes.insert(nodes.end(), u.nodes.begin(), u.nodes.end());
        if (!u.common && !u.absolute && !path_.empty() && !KnownHeader(nodes, false)) {
            nodes = u.nodes;  // not found under the path: taken from the root
        }
        if (!waiting_) since_ = instrument_.Ticks();
        std::string answer;
        const int status = Execute(*this, u, nodes, since_, &answer);
        if (status == kWait) {
            waiting_ = true;
            return false;
        }
        waiting_ = false;
        if (!u.common) path_.assign(nodes.begin(), nodes.end() - 1);
        if (u.query && status == 0) answers_.push_back(std::move(answer));
    }
    waiting_ = false;
    units_.clear();
    next_ = 0;
    reply->clear();
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        if (i > 0) *reply += ';';
        *reply += answers_[i];
    }
    answers_.clear();
    return true;
}

int StatusByte(const Session& session, std::size_t errorCount) {
    int stb = 0;
    if (errorCount > 0) stb |= 1 << 2;
    if (session.esr & session.ese) stb |= 1 << 5;
    if (stb & session.sre) stb |= 1 << 6;
    return stb;
}

}  // namespace scpi
