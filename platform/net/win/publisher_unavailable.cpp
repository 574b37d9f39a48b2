// The publisher where this build has no MQTT library (the Windows build): --publish is
// refused when the run starts, with the reason.
#include "platform/net/publisher.h"

bool StartRunPublisher(const PublishOptions&, std::string* error) {
    *error = "--publish is not available in this build (it has no MQTT library); "
             "pinwork-cli on Linux publishes rows to MQTT";
    return false;
}

bool RunPublishes() {
    return false;
}

bool RunPublishesOnly() {
    return false;
}

void PublishRow(std::string_view) {}

void HandOverPublishedRows() {}

bool EndRunPublisher(std::string*) {
    return true;
}
