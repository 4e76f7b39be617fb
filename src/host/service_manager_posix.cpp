/*
 * Tells the service manager about readiness and reloads by sending a short text to the socket it
 * named in the environment. Both notices share one sender, which opens a socket for a single
 * datagram and closes it again, so nothing is kept between calls. An empty result means sent, or
 * that no socket was named.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

#include "host/service_manager.h"

namespace nodalyx {

namespace {

/// Sends `notice` as one datagram to NOTIFY_SOCKET; why it could not, or nothing.
std::string notifyService(std::string_view notice) {
    const char* variable = std::getenv("NOTIFY_SOCKET");
    if (variable == nullptr || *variable == '\0') return "";
    std::string_view name = variable;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if ((name[0] != '/' && name[0] != '@') || name.size() >= sizeof(address.sun_path)) {
        return "NOTIFY_SOCKET names no local socket: " + std::string(name);
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';  // an abstract name, no file behind it
    // The length leaves out any trailing zero, because in an abstract name every counted byte
    // belongs to the name. "@run" counts 4 bytes after the offset, the first of them zero.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());

    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "opening a socket: " + std::generic_category().message(errno);
    ssize_t sent = ::sendto(fd, notice.data(), notice.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address), length);
    // Saved at once, since close() may change errno.
    int error = errno;
    ::close(fd);
    if (sent != static_cast<ssize_t>(notice.size())) {
        return "sending to " + std::string(name) + ": " + std::generic_category().message(error);
    }
    return "";
}

}  // namespace

std::string notifyServiceReady() {
    return notifyService("READY=1");
}

std::string notifyServiceReloading() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250000999 ns give 5250000; the nanosecond remainder is cut off.
    auto microseconds = static_cast<unsigned long long>(now.tv_sec) * 1000000ULL +
                        static_cast<unsigned long long>(now.tv_nsec) / 1000ULL;
    return notifyService("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(microseconds));
}

}  // namespace nodalyx
