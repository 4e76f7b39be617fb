#include "host/service_manager.h"

namespace nodalyx {

// Windows has no readiness notice to send: under the service manager the service reports
// itself running as it starts.
std::string notifyServiceReady() {
    return {};
}

// Nor a reload: nothing on Windows asks for one.
std::string notifyServiceReloading() {
    return {};
}

}  // namespace nodalyx
