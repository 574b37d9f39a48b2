/*
 * Keeps one Session per client number and carries lines in and answers out. Line and Overlong
 * ignore a client without a session. A line that has to wait makes Ready false, and AfterTick
 * resumes it until it completes and its answer is sent.
 */
#include "scpi/service.h"

#include <vector>

namespace scpi {

Service::Service(Instrument& instrument) : instrument_(instrument) {}

void Service::Connected(int client) {
    sessions_[client] = std::make_unique<Session>(client, instrument_, control_);
}

void Service::Answer(int client, const std::string& reply) {
    if (!reply.empty() && server_ != nullptr) server_->Send(client, reply + "\n");
}

void Service::Line(int client, std::string_view line) {
    const auto it = sessions_.find(client);
    if (it == sessions_.end()) return;
    std::string reply;
    if (it->second->Run(line, &reply)) Answer(client, reply);
}

void Service::Overlong(int client) {
    const auto it = sessions_.find(client);
    if (it != sessions_.end()) it->second->Overlong();
}

void Service::Disconnected(int client) {
    control_.Release(client);  // a client that went away, killed or not, gives control up
    sessions_.erase(client);
}

bool Service::Ready(int client) {
    const auto it = sessions_.find(client);
    // An unknown client counts as ready.
    return it == sessions_.end() || !it->second->Waiting();
}

void Service::AfterTick() {
    // Client numbers are gathered first and looked up again below, so a session erased meanwhile
    // is skipped and no stale iterator is used.
    std::vector<int> waiting;
    for (const auto& [client, session] : sessions_) {
        if (session->Waiting()) waiting.push_back(client);
    }
    for (const int client : waiting) {
        const auto it = sessions_.find(client);
        if (it == sessions_.end()) continue;
        std::string reply;
        if (it->second->Resume(&reply)) Answer(client, reply);
    }
}

}  // namespace scpi
