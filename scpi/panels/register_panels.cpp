// The registration object that offers the SCPI instrument to the panel program (--serve).
#include "platform/net/remote_service.h"
#include "scpi/panels/panel_instrument.h"

namespace {

const net::RemoteRegistration kScpi([](const net::RemoteContext& context) {
    return std::make_unique<scpi::PanelService>(context);
});

}  // namespace
