// The seam between the panel program's engine and a remote-control service (the SCPI
// instrument of scpi/): the engine listens (--serve), watches the sockets in its event loop,
// tells the service of every timer tick and of the operator's Local key, and shows the panel
// in remote; the service speaks the protocol and sets the panel's controls. The engine knows
// no protocol: a program that offers one links a RemoteRegistration.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/net/line_server.h"

namespace net {

// What the engine shows for the service.
class RemoteDisplay {
public:
    virtual ~RemoteDisplay() = default;
    // `panel` is in remote (a client controls it: "Remote" shown, its controls locked), or
    // back in local.
    virtual void ShowRemote(int panel, bool remote) = 0;
};

class RemoteService : public LineProtocol {
public:
    // Where answers go; set before the first client.
    virtual void Attach(LineServer* server) = 0;
    // After each timer tick of the program's panels.
    virtual void AfterTick() = 0;
    // The operator pressed Local: whoever holds control loses it.
    virtual void LocalKey() = 0;
};

struct RemoteContext {
    std::string backend;   // the plug-in backend chosen ("bench"), empty for a real port
    RemoteDisplay* display;
};

using RemoteFactory = std::function<std::unique_ptr<RemoteService>(const RemoteContext&)>;
void RegisterRemoteService(RemoteFactory factory);
// The registered factory; empty when the program links none.
const RemoteFactory& RemoteServiceFactory();

class RemoteRegistration {
public:
    explicit RemoteRegistration(RemoteFactory factory) { RegisterRemoteService(std::move(factory)); }
};

}  // namespace net
