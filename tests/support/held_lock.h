// A lock another program holds on a file, for the tests on the real file system.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace nodalyx::testing {

/// Holds an open-file-description lock on a file, as an emulator's file sharing does.
class HeldLock {
public:
    HeldLock(const std::string& path, short type, off_t start, off_t length) {
        fd_ = ::open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &lock), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

}  // namespace nodalyx::testing
