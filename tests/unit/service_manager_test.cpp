/*
 * Checks the notices sent to a service manager over the socket named in NOTIFY_SOCKET. Listener
 * plays the manager: it binds a real Unix datagram socket, the test points the variable at it,
 * calls a notify function and then reads what arrived. A notify function returns the text of its
 * failure, so the tests check that result beside the datagrams. The variable belongs to the whole
 * process, so the fixture clears it after a test.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/service_manager.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::TempDir;

/// A datagram socket bound where a service manager would listen: at a path, or under an
/// abstract name ('@' first).
class Listener {
public:
    explicit Listener(const std::string& name) {
        // Non-blocking, so that received() can read until nothing is left and return without
        // waiting for more.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        // An abstract name begins with a zero byte in the address; the '@' is just its written
        // form.
        if (name[0] == '@') address.sun_path[0] = '\0';
        // The length takes in the name and nothing after it. In an abstract address trailing zero
        // bytes would be part of the name, and a sender using the exact length would not reach
        // this socket.
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    ~Listener() { ::close(fd_); }
    // Not copyable, since two objects would close the same descriptor.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool bound() const { return bound_; }
    /// Every datagram that has arrived, each followed by a '|'.
    std::string received() const {
        std::string all;
        char buffer[256];
        ssize_t n = 0;
        // An empty datagram gives 0 and is still recorded, as a lone '|'. A negative result ends
        // the loop, which is what an empty queue gives on this socket.
        while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) >= 0) {
            all.append(buffer, static_cast<std::size_t>(n)) += '|';
        }
        return all;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

class ServiceManagerTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("NOTIFY_SOCKET"); }
};

TEST_F(ServiceManagerTest, ReadyGoesToAPathOrAnAbstractSocket) {
    TempDir dir;
    // An abstract name lies outside the temporary directory, so the process id keeps test
    // processes running side by side from taking the same one.
    const std::string names[] = {dir / "notify",
                                 "@nodalyx-test-notify-" + std::to_string(::getpid())};
    for (const std::string& name : names) {
        Listener listener(name);
        ASSERT_TRUE(listener.bound()) << name;
        ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
        EXPECT_EQ(notifyServiceReady(), "") << name;
        EXPECT_EQ(listener.received(), "READY=1|") << name;
    }
}

TEST_F(ServiceManagerTest, AReloadIsToldWithTheMonotonicClockInMicroseconds) {
    TempDir dir;
    Listener listener(dir / "notify");
    ASSERT_TRUE(listener.bound());
    ::setenv("NOTIFY_SOCKET", (dir / "notify").c_str(), 1);
    // Whole microseconds, with the rest cut off: 12 s and 345,678,901 ns give 12,345,678.
    auto monotonicMicroseconds = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<unsigned long long>(now.tv_sec) * 1000000 +
               static_cast<unsigned long long>(now.tv_nsec) / 1000;
    };
    // The time sent cannot be known beforehand, so readings before and after the call enclose it.
    unsigned long long before = monotonicMicroseconds();
    EXPECT_EQ(notifyServiceReloading(), "");
    unsigned long long after = monotonicMicroseconds();
    EXPECT_EQ(notifyServiceReady(), "");
    // One datagram with both fields, then READY=1 on its own.
    const std::string lead = "RELOADING=1\nMONOTONIC_USEC=";
    std::string got = listener.received();
    ASSERT_TRUE(got.starts_with(lead) && got.ends_with("|READY=1|")) << got;
    // The 9 is the length of "|READY=1|", so what remains is the text between the lead and the end
    // of the first datagram.
    std::string digits = got.substr(lead.size(), got.size() - lead.size() - 9);
    // Checked before the conversion, because std::stoull throws on text without digits.
    ASSERT_TRUE(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
        << got;
    unsigned long long sent = std::stoull(digits);
    EXPECT_LE(before, sent);
    EXPECT_LE(sent, after);
}

// A variable that is unset and one that is empty both mean that no manager is listening, which is
// no failure.
TEST_F(ServiceManagerTest, NothingAskedNothingSent) {
    ::unsetenv("NOTIFY_SOCKET");
    EXPECT_EQ(notifyServiceReady(), "");
    EXPECT_EQ(notifyServiceReloading(), "");
    ::setenv("NOTIFY_SOCKET", "", 1);
    EXPECT_EQ(notifyServiceReady(), "");
    EXPECT_EQ(notifyServiceReloading(), "");
}

// The first name is a well-formed path, so the failure comes from the send and carries the
// system's reason. The others are turned down as names: one is relative, one is of another socket
// family, and one has 201 characters, more than a Unix socket address holds.
TEST_F(ServiceManagerTest, AFailedNoticeSaysWhy) {
    TempDir dir;
    const std::string nobodyListens = dir / "gone";
    const std::string tooLong = "/" + std::string(200, 'x');
    const struct {
        std::string name;
        std::string failure;
    } cases[] = {
        {nobodyListens, "sending to " + nobodyListens + ": No such file or directory"},
        {"notify", "NOTIFY_SOCKET names no local socket: notify"},
        {"vsock:2:1234", "NOTIFY_SOCKET names no local socket: vsock:2:1234"},
        {tooLong, "NOTIFY_SOCKET names no local socket: " + tooLong},
    };
    for (const auto& c : cases) {
        ::setenv("NOTIFY_SOCKET", c.name.c_str(), 1);
        EXPECT_EQ(notifyServiceReady(), c.failure) << c.name;
    }
}

}  // namespace
}  // namespace nodalyx
