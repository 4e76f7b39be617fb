#include "host/open_files_posix.h"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/run_error.h"
#include "host/file_descriptor_posix.h"
#include "host/host_errors_posix.h"

namespace nodalyx {

namespace {

/// The most a record file reads ahead of its records' use.
constexpr std::size_t maxReadAhead = std::size_t{1} << 20;

/// A text file read in blocks. Locks are asked about over the bytes the reader says it has
/// consumed; one question over the whole block read answers for every line inside it when
/// nothing there is locked.
class PosixTextFile : public TextFile {
public:
    PosixTextFile(SystemCalls& sys, int fd, std::string host, std::string written)
        : sys_(sys), fd_(fd), host_(std::move(host)), written_(std::move(written)) {}
    std::size_t read(std::span<char> out) override {
        ssize_t n = sys_.pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset_));
        if (n < 0) fail(errno, "reading", written_, host_);
        auto count = static_cast<std::size_t>(n);
        blockStart_ = offset_;
        blockEnd_ = offset_ + count;
        blockFree_ = unknown;
        offset_ += count;
        return count;
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        if (length == 0) return;
        bool insideBlock = offset >= blockStart_ && offset + length <= blockEnd_;
        if (insideBlock && blockFree_ == unknown) {
            blockFree_ =
                conflictingLock(sys_, fd_.get(), F_RDLCK, blockStart_, blockEnd_ - blockStart_)
                    ? no
                    : yes;
        }
        if (insideBlock && blockFree_ == yes) return;
        if (conflictingLock(sys_, fd_.get(), F_RDLCK, offset, length)) {
            failLocked("reading", written_, host_);
        }
    }
    std::string_view pathAsWritten() const override { return written_; }
    std::string_view hostPath() const override { return host_; }

private:
    enum Known { unknown, yes, no };
    SystemCalls& sys_;
    FileDescriptor fd_;
    std::string host_;
    std::string written_;
    std::uint64_t offset_ = 0;
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockEnd_ = 0;
    Known blockFree_ = unknown;
};

/// Part of a record file read ahead of its records' use: read at once, asked about locks once.
struct ReadAheadSpan {
    std::uint64_t start = 0;  ///< where in the file it begins
    std::size_t length = 0;   ///< how many bytes it covers
    std::size_t at = 0;       ///< where in the read-ahead bytes it is
    std::size_t got = 0;      ///< how many were read: fewer at the end of the file
    int error = 0;            ///< the errno of a failed read, reported with each record's read
    bool lockFree = false;    ///< no lock refuses reading any of the bytes got
};

/// The spans that hold the records of `length` bytes at `offsets`: records at most one record
/// apart share a span, so that a read never takes in much more than the records asked for.
std::vector<ReadAheadSpan> spansOf(std::span<const std::uint64_t> offsets, std::size_t length) {
    std::vector<std::uint64_t> starts(offsets.begin(), offsets.end());
    std::sort(starts.begin(), starts.end());
    std::vector<ReadAheadSpan> spans;
    std::size_t total = 0;
    for (std::uint64_t start : starts) {
        if (total >= maxReadAhead) break;  // the records after these are read one by one
        if (!spans.empty() && start <= spans.back().start + spans.back().length + length) {
            ReadAheadSpan& last = spans.back();
            const std::size_t end = static_cast<std::size_t>(start - last.start) + length;
            total += end > last.length ? end - last.length : 0;
            last.length = std::max(last.length, end);
        } else {
            spans.push_back({start, length, total});
            total += length;
        }
    }
    return spans;
}

class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(SystemCalls& sys, int fd, std::string host, std::string written)
        : sys_(sys), fd_(fd), host_(std::move(host)), written_(std::move(written)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        if (const ReadAheadSpan* span = spanHolding(offset, out.size())) {
            serve(*span, offset, out);
            return;
        }
        std::size_t got = 0;
        if (int error = readFully(offset, out.data(), out.size(), got); error != 0) {
            fail(error, "reading", written_, host_);
        }
        if (conflictingLock(sys_, fd_.get(), F_RDLCK, offset, got)) {
            failLocked("reading", written_, host_);
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
    }
    void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) override {
        spans_ = spansOf(offsets, length);
        if (spans_.empty()) return;
        // Filled with 0xFF, not with the zeros a record past the end reads as: a fault that
        // served bytes the file never gave shows.
        bytes_.assign(spans_.back().at + spans_.back().length, 0xFF);
        for (ReadAheadSpan& span : spans_)
            fill(span);
    }

private:
    /// Reads `length` bytes at `offset` into `into`, fewer at the end of the file, counting
    /// them in `got`; 0, or the errno of a failed read.
    int readFully(std::uint64_t offset, unsigned char* into, std::size_t length, std::size_t& got) {
        while (got < length) {
            ssize_t n =
                sys_.pread(fd_.get(), into + got, length - got, static_cast<off_t>(offset + got));
            if (n < 0) return errno;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return 0;
    }
    void fill(ReadAheadSpan& span) {
        span.error = readFully(span.start, bytes_.data() + span.at, span.length, span.got);
        if (span.error == 0) {
            span.lockFree = !conflictingLock(sys_, fd_.get(), F_RDLCK, span.start, span.got);
        }
    }
    const ReadAheadSpan* spanHolding(std::uint64_t offset, std::size_t length) const {
        for (const ReadAheadSpan& span : spans_) {
            if (offset >= span.start && offset - span.start + length <= span.length) return &span;
        }
        return nullptr;
    }
    /// A record's read from a span read ahead: what a read of its own would have given. Only
    /// the bytes the file gave are served; the rest of the record reads as 0.
    void serve(const ReadAheadSpan& span, std::uint64_t offset, std::span<unsigned char> out) {
        if (span.error != 0) fail(span.error, "reading", written_, host_);
        const auto within = static_cast<std::size_t>(offset - span.start);
        const std::size_t got = span.got > within ? std::min(out.size(), span.got - within) : 0;
        std::copy_n(bytes_.data() + span.at + within, got, out.begin());
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
        if (!span.lockFree && conflictingLock(sys_, fd_.get(), F_RDLCK, offset, got)) {
            failLocked("reading", written_, host_);
        }
    }

    SystemCalls& sys_;
    FileDescriptor fd_;
    std::string host_;
    std::string written_;
    std::vector<ReadAheadSpan> spans_;
    std::vector<unsigned char> bytes_;
};

}  // namespace

bool conflictingLock(SystemCalls& sys, int fd, short lockType, std::uint64_t start,
                     std::uint64_t length) {
    if (length == 0) return false;  // a length of 0 would ask about the whole rest of the file
    bool locked = false;
    if (sys.lockQuery(fd, lockType, static_cast<off_t>(start), static_cast<off_t>(length),
                      locked) != 0) {
        return false;
    }
    return locked;
}

void failLocked(std::string_view what, std::string_view written, const std::string& host) {
    refuse(errc::permissionDenied, what, written, host, "another program has locked these bytes");
}

std::unique_ptr<TextFile> makeTextFile(SystemCalls& sys, int fd, std::string host,
                                       std::string written) {
    return std::make_unique<PosixTextFile>(sys, fd, std::move(host), std::move(written));
}

std::unique_ptr<RecordFile> makeRecordFile(SystemCalls& sys, int fd, std::string host,
                                           std::string written) {
    return std::make_unique<PosixRecordFile>(sys, fd, std::move(host), std::move(written));
}

}  // namespace nodalyx
