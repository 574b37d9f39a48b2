// The SCPI instrument as a line service: one Session per connected client over the one
// Instrument, and the Control record that lets one client at a time change settings.
#pragma once

#include <map>
#include <memory>

#include "platform/net/remote_service.h"
#include "scpi/instrument.h"
#include "scpi/session.h"

namespace scpi {

class Service : public net::RemoteService {
public:
    explicit Service(Instrument& instrument);
    // Where answers go; set before the server accepts a client.
    void Attach(net::LineServer* server) override { server_ = server; }

    // After a timer tick of the panel program: the commands waiting for it run on.
    void AfterTick() override;
    // The operator's Local key: control is taken from whichever client holds it.
    void LocalKey() override { control_.Release(0); }

    Control& control() { return control_; }

    void Connected(int client) override;
    void Line(int client, std::string_view line) override;
    void Overlong(int client) override;
    void Disconnected(int client) override;
    bool Ready(int client) override;

private:
    void Answer(int client, const std::string& reply);

    Instrument& instrument_;
    Control control_;
    net::LineServer* server_ = nullptr;
    std::map<int, std::unique_ptr<Session>> sessions_;
};

}  // namespace scpi
