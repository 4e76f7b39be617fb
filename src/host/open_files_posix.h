// Files opened for reading on a POSIX host: text read in blocks and records read at offsets,
// with other processes' locks over the bytes used seen as sharing violations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

/// Whether another process holds a lock over exactly these bytes that conflicts with reading
/// (`lockType` F_RDLCK) or with writing (F_WRLCK). Locks elsewhere in the file do not count:
/// emulators keep marker locks far past the end of a file to record share modes. A lock query
/// that fails counts as no lock: the system could not say, and DOS would not have refused.
bool conflictingLock(SystemCalls& sys, int fd, short lockType, std::uint64_t start,
                     std::uint64_t length);

/// Throws RunError 70 for bytes another program has locked.
[[noreturn]] void failLocked(std::string_view what, std::string_view written,
                             const std::string& host);

/// The text file read from `fd`, which it owns.
std::unique_ptr<TextFile> makeTextFile(SystemCalls& sys, int fd, std::string host,
                                       std::string written);

/// The record file read from `fd`, which it owns.
std::unique_ptr<RecordFile> makeRecordFile(SystemCalls& sys, int fd, std::string host,
                                           std::string written);

}  // namespace nodalyx
