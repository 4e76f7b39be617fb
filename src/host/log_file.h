// The watcher's log kept in a host file of its own (--log): line by line, under a size limit,
// with one older file beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nodalyx {

/// A log file: each line appended whole, as lineText() makes it for UTF-8, with the host's line
/// end. A line that would take the file past its limit first moves the file to PATH.1
/// (replacing an older one) and starts PATH anew. A line that cannot be written is lost; the
/// watcher goes on.
class LogFile {
public:
    virtual ~LogFile() = default;
    virtual void write(std::string_view line) = 0;
    /// Opens PATH again, for a log moved away (logrotate): later lines go to the file now at
    /// PATH, created when missing. Throws RunError 75, with the path and the system's reason,
    /// when it cannot be opened; the lines then keep going to the file open before.
    virtual void reopen() = 0;
};

/// How large a log file grows before it is rolled over.
inline constexpr std::uint64_t logFileLimit = std::uint64_t{1} << 20;

/// Opens the log file at a host path (never mapped as a DOS path), creating it. Throws
/// RunError 75, with the path and the system's reason, when it cannot be opened.
std::unique_ptr<LogFile> openLogFile(const std::string& hostPath,
                                     std::uint64_t limit = logFileLimit);

}  // namespace nodalyx
