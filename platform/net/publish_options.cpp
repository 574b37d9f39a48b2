/*
 * Turns the --publish settings into a PublishOptions and the broker URL into a BrokerAddress,
 * refusing bad input with a message for the user. Options are stored one at a time by
 * SetPublishOption; what depends on several of them waits for CheckPublishOptions, which has to
 * run once all are in, since they may come in any order. That check parses the URL only to test it
 * and throws the address away, so whoever connects parses it again. Nothing here opens a file or
 * touches the network.
 */
#include "platform/net/publish_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/messages.h"
#include "platform/core/option_values.h"

namespace {

// The error texts in SetPublishOption spell out both limits, 1000000 and 3600, and have to change
// with them.
constexpr long kMaxBufferRows = 1000000;  // about 100 MB of rows
constexpr double kMaxWaitSeconds = 3600.0;

// The character filter comes first because strtod alone would also take blanks, signs, exponents,
// hex, "inf" and "nan". What passes it can still be malformed: "1.2.3" stops at the second dot and
// "." converts nothing, so *end is not the terminator and both are refused. On failure *seconds
// keeps its old value.
bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty() || text.find_first_not_of("0123456789.") != text.npos) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v > kMaxWaitSeconds) return false;
    *seconds = v;
    return true;
}

bool ValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0xA9 matches no pattern and gives 0.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3
                                     : (c >> 3) == 0x1E ? 4 : 0;
        // The length test must precede the reads of text[i + k] below. 0xC0 and 0xC1 could only
        // start overlong forms, and lead bytes above 0xF4 lie beyond U+10FFFF.
        if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2) || (n == 4 && c > 0xF4))
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        if (n == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;  // overlong, surrogates
        }
        // F0 followed by less than 0x90 is an overlong form of something below U+10000; F4
        // followed by 0x90 or more passes U+10FFFF.
        if (n == 4) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return false;
        }
        i += n;
    }
    return true;
}

bool HostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == '_';
}

}  // namespace

// Failure shows only as text in *error, which is never cleared here, so it should be empty before
// the call. A refused value leaves its field as it was.
void SetPublishOption(const std::string& name, const std::string& value, PublishOptions* o,
                      std::string* error) {
    unsigned long n = 0;
    if (name == "--publish") {
        if (value.empty()) *error = "--publish needs a broker URL, e.g. mqtt://localhost/lab/bench1";
        else o->url = value;
    } else if (name == "--publish-qos") {
        if (value == "0" || value == "1") o->qos = value[0] - '0';
        else *error = "--publish-qos: " + Quoted(value) + " is none of 0, 1";
    } else if (name == "--publish-only") {
        o->only = true;
    } else if (name == "--publish-ca") {
        if (value.empty()) *error = "--publish-ca needs a file name";
        else o->caFile = value;
    } else if (name == "--publish-password-file") {
        if (value.empty()) *error = "--publish-password-file needs a file name";
        else o->passwordFile = value;
    } else if (name == "--publish-buffer") {
        if (value.find_first_not_of("0123456789") == value.npos &&
            ParseNumber(value, false, kMaxBufferRows, &n) && n > 0)
            o->bufferRows = static_cast<long>(n);
        else
            *error = "--publish-buffer: " + Quoted(value) + " is no number of rows (1 to 1000000)";
    } else if (name == "--publish-wait") {
        if (!ParseSeconds(value, &o->waitSeconds))
            *error = "--publish-wait: " + Quoted(value) + " is no time in seconds (0 to 3600)";
    }
    // Noted even when the value was refused; CheckPublishOptions names this option if no --publish
    // turns up.
    if (name != "--publish" && o->firstSetting.empty()) o->firstSetting = name;
}

// Returns the fault, or an empty string when the options fit together. No URL and no other setting
// is fine: publishing is simply off.
std::string CheckPublishOptions(const PublishOptions& o) {
    if (o.url.empty()) {
        if (!o.firstSetting.empty())
            return o.firstSetting + " is a setting of --publish: it needs --publish URL";
        return {};
    }
    BrokerAddress address;
    std::string error;
    if (!ParseBrokerUrl(o.url, &address, &error)) return error;
    if (!o.caFile.empty() && !address.tls)
        return "--publish-ca is for a broker reached by TLS: give the URL as mqtts://";
    // Covers the password file alone; a password from the environment without a user is caught
    // when the publisher starts.
    if (!o.passwordFile.empty() && address.user.empty())
        return "--publish-password-file: a password needs a user: mqtts://USER@" +
               address.host + "/" + address.topic;
    return {};
}

bool ParseBrokerUrl(const std::string& url, BrokerAddress* a, std::string* error) {
    const std::string shown = "--publish: " + Quoted(url);
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        a->tls = false;
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        a->tls = true;
        rest = url.substr(8);
    } else {
        *error = shown + " is no broker URL: give mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://...";
        return false;
    }
    // The first slash ends the authority; later ones belong to the topic, so "lab/bench1" stays
    // whole.
    const std::size_t slash = rest.find('/');
    if (slash == rest.npos) {
        *error = shown + " names no topic: give mqtt://HOST/TOPIC, e.g. mqtt://localhost/lab/bench1";
        return false;
    }
    std::string authority = rest.substr(0, slash);
    a->topic = rest.substr(slash + 1);
    // Splitting at the last '@' keeps any earlier one in the user, where it is refused, and out of
    // the host.
    const std::size_t at = authority.rfind('@');
    a->user.clear();
    if (at != authority.npos) {
        a->user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (a->user.find(':') != std::string::npos) {
            // Not even quoted back: the message must not repeat the password.
            *error = std::string("--publish: the URL holds a password, which the process list "
                                 "would show to every user: give the URL without it "
                                 "(mqtt://USER@HOST/TOPIC) and the password in a file with "
                                 "--publish-password-file FILE or in the environment as ") +
                     kPublishPasswordVariable;
            return false;
        }
        if (a->user.empty() || !ValidUtf8(a->user) ||
            a->user.find_first_of("/@") != std::string::npos) {
            *error = shown + ": the user before '@' is empty or not valid";
            return false;
        }
    }
    // HOST[:PORT] or [IPV6][:PORT]; `after` is what follows the host.
    std::string after;
    // Brackets set the colons of an IPv6 address apart from the one before the port. Only the
    // characters are checked here, not the form of the address.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == authority.npos) {
            *error = shown + ": an IPv6 address needs its closing ']'";
            return false;
        }
        a->host = authority.substr(1, close - 1);
        after = authority.substr(close + 1);
        if (a->host.empty() ||
            a->host.find_first_not_of("0123456789abcdefABCDEF:.") != a->host.npos) {
            *error = shown + ": " + Quoted(a->host) + " is no IPv6 address";
            return false;
        }
        if (!after.empty() && after[0] != ':') {
            *error = shown + ": after the IPv6 address only :PORT may follow";
            return false;
        }
    } else {
        // An IPv6 address without brackets fails here or at the port: "::1" leaves an empty host,
        // and "fe80::1" leaves the port ":1", which is not all digits.
        const std::size_t colon = authority.find(':');
        a->host = authority.substr(0, colon);
        if (colon != authority.npos) after = authority.substr(colon);
        if (a->host.empty()) {
            *error = shown + " names no host: give mqtt://HOST/TOPIC";
            return false;
        }
        for (char c : a->host) {
            if (!HostCharacter(c)) {
                *error = shown + ": " + Quoted(a->host) + " is no host name or address";
                return false;
            }
        }
    }
    // The usual MQTT ports, with and without TLS, stand unless the URL gives one.
    a->port = a->tls ? 8883 : 1883;
    if (!after.empty()) {
        const std::string port = after.substr(1);  // after the ':'
        unsigned long n = 0;
        if (port.find_first_not_of("0123456789") != port.npos ||
            !ParseNumber(port, false, 65535, &n) || n == 0) {
            *error = shown + ": " + Quoted(port) + " is no port (1 to 65535)";
            return false;
        }
        a->port = static_cast<int>(n);
    }
    std::string why;
    if (!CheckPublishTopic(a->topic, &why)) {
        *error = "--publish: " + why;
        return false;
    }
    return true;
}

// The message carries no option name; the caller puts its own in front. The empty test has to stay
// ahead of topic[0], and every branch but the last falls through to the final return false.
bool CheckPublishTopic(const std::string& topic, std::string* error) {
    if (topic.empty()) {
        *error = "the topic is empty: give one after the host, e.g. mqtt://localhost/lab/bench1";
    } else if (topic.size() > kMaxTopicBytes) {
        *error = "the topic is " + std::to_string(topic.size()) + " bytes long: at most " +
                 std::to_string(kMaxTopicBytes) + " (MQTT carries 65535, and TOPIC/status must fit)";
    } else if (topic.find_first_of("+#") != topic.npos) {
        *error = "the topic " + Quoted(topic) +
                 " holds a wildcard (+ or #), which only a subscription may use";
    } else if (topic[0] == '$') {
        *error = "the topic " + Quoted(topic) + " starts with '$', kept for the broker's own topics";
    } else if (!ValidUtf8(topic)) {
        *error = "the topic is not valid UTF-8";
    } else {
        for (char c : topic) {
            // Where char is signed, bytes of 0x80 and up would be negative and pass for control
            // characters without the cast.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                *error = "the topic holds a control character";
                return false;
            }
        }
        return true;
    }
    return false;
}

std::string BrokerText(const BrokerAddress& a) {
    std::string text = a.tls ? "mqtts://" : "mqtt://";
    if (!a.user.empty()) text.append(a.user).append("@");
    const bool v6 = a.host.find(':') != std::string::npos;
    if (v6) text.append("[");
    text.append(a.host);
    if (v6) text.append("]");
    text.append(":").append(std::to_string(a.port)).append("/").append(Shown(a.topic));
    return text;
}
