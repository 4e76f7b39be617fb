// Telling the service manager that started the program (systemd, for a unit of Type=notify)
// that the program is ready, and that it is reloading.
#pragma once

#include <string>

namespace nodalyx {

/// Sends "READY=1" as one datagram to the socket named by NOTIFY_SOCKET: a path, or an
/// abstract socket name written with a leading '@'. Without that variable (not started as a
/// notifying service) it does nothing. Returns why the notice could not be sent, or nothing.
/// After a reload it says the reload is done.
std::string notifyServiceReady();

/// Sends "RELOADING=1" with "MONOTONIC_USEC=" and the time of CLOCK_MONOTONIC in
/// microseconds, in one datagram, as notifyServiceReady() sends its notice: a reload has
/// begun, which READY=1 ends.
std::string notifyServiceReloading();

}  // namespace nodalyx
