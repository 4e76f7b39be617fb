// Telling the service manager that started the program (systemd, for a unit of Type=notify)
// that the program is ready.
#pragma once

#include <string>

namespace nodalyx {

/// Sends "READY=1" as one datagram to the socket named by NOTIFY_SOCKET: a path, or an
/// abstract socket name written with a leading '@'. Without that variable (not started as a
/// notifying service) it does nothing. Returns why the notice could not be sent, or nothing.
std::string notifyServiceReady();

}  // namespace nodalyx
