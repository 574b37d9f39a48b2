// The panel program's side of --serve: the line server in the Qt event loop, the registered
// remote-control service on it, and the operator window's Remote bar (a "Remote" indicator
// and a "Local" key) with its controls locked while a client holds control.
#pragma once

#include <string>

class QWidget;

namespace ui {

// Listens on `address` (empty: 127.0.0.1:5025) with the service the program registered,
// and says where on stdout. False, with the reason, when there is no service or the address
// cannot be listened on.
bool StartRemote(const std::string& address, const std::string& backend, std::string* error);

// Tests: the Remote bar of a panel, or null while none was shown; the port listened on.
QWidget* RemoteBar(int panel);
int RemotePort();

}  // namespace ui
