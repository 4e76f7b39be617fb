#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/line_text.h"
#include "base/run_error.h"
#include "host/log_file.h"

namespace nodalyx {

namespace {

class PosixLogFile : public LogFile {
public:
    PosixLogFile(std::string path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {
        openOrThrow();
    }
    ~PosixLogFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(std::string_view line) override {
        std::string bytes = lineText(line) + "\n";
        if (size_ > 0 && size_ + bytes.size() > limit_) rollOver();
        if (fd_ < 0) return;
        std::string_view left = bytes;
        while (!left.empty()) {
            ssize_t n = ::write(fd_, left.data(), left.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            left.remove_prefix(static_cast<std::size_t>(n));
            size_ += static_cast<std::uint64_t>(n);
        }
    }

    void reopen() override { openOrThrow(); }

private:
    void openOrThrow() {
        if (!open(O_APPEND)) {
            throw RunError(errc::pathFileAccessError,
                           "opening the log " + path_ + ": " + std::strerror(errno));
        }
    }
    /// The log is the host's own file: a link in its place is not followed. The file open
    /// before is closed once the new one is open.
    bool open(int how) {
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | how, 0644);
        if (fd < 0) return false;
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        struct stat st {};
        size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        return true;
    }
    void rollOver() {
        ::close(fd_);
        fd_ = -1;
        // Should the older file not take the lines, they go rather than the limit.
        (void)std::rename(path_.c_str(), (path_ + ".1").c_str());
        open(O_TRUNC);
    }

    std::string path_;
    std::uint64_t limit_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<LogFile> openLogFile(const std::string& hostPath, std::uint64_t limit) {
    return std::make_unique<PosixLogFile>(hostPath, limit);
}

}  // namespace nodalyx
