// The options of --publish: where each row goes (an MQTT broker and a topic) and how.
//
//   --publish mqtt://[USER@]HOST[:PORT]/TOPIC     (mqtts:// for TLS)
//
// Taken with the engine's options, so that pinwork-cli monitor and pinwork read them the
// same way. Parsing needs no MQTT library: a build without one still explains the options and
// refuses --publish with a clear message when the run starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PublishOptions {
    std::string url;               // --publish URL; empty: rows go nowhere but stdout
    int qos = 1;                   // --publish-qos 0|1
    bool only = false;             // --publish-only: rows to the broker, none on stdout
    std::string caFile;            // --publish-ca FILE: the CA of the broker's certificate
    std::string passwordFile;      // --publish-password-file FILE
    long bufferRows = 10000;       // --publish-buffer ROWS: rows kept while unacknowledged
    double waitSeconds = 5.0;      // --publish-wait SECONDS: for the broker, at start and end
    std::string firstSetting;      // the first --publish-* given, for "needs --publish"
};

// The environment variable that may hold the broker password.
constexpr const char* kPublishPasswordVariable = "PINWORK_MQTT_PASSWORD";

// The longest topic MQTT carries is 65535 bytes; TOPIC/status must fit too.
constexpr std::size_t kMaxTopicBytes = 65535 - 7;

// One --publish option (its name as the option table has it) with its value ("" for
// --publish-only); a bad value in `error`.
void SetPublishOption(const std::string& name, const std::string& value, PublishOptions* options,
                      std::string* error);
// After all options: a --publish-* setting without --publish, or settings that do not go
// together. Empty when all is well.
std::string CheckPublishOptions(const PublishOptions& options);

// A broker and topic from a --publish URL.
struct BrokerAddress {
    bool tls = false;
    std::string user;   // empty: no login
    std::string host;   // a name, an IPv4 address or an IPv6 address (without brackets)
    int port = 0;
    std::string topic;
};

// Reads a --publish URL. A password in it is refused: the process list would show it.
bool ParseBrokerUrl(const std::string& url, BrokerAddress* address, std::string* error);
// A topic rows may be published on: not empty, no wildcard (+ #), no NUL or other control
// character, valid UTF-8, not one of the broker's own ($...), at most kMaxTopicBytes.
bool CheckPublishTopic(const std::string& topic, std::string* error);
// The broker as messages name it: "mqtts://broker.lab:8883/lab/bench1" (never a password).
std::string BrokerText(const BrokerAddress& address);
