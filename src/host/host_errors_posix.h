// Failed system calls of the POSIX host layer turned into RunErrors with their codes.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The system's text for an errno value.
std::string reasonOf(int error);

/// "opening D:\SF\WHO.CFG (host path /srv/bbs/SF/WHO.CFG)".
std::string operationText(std::string_view what, std::string_view written, const std::string& host);

/// The run-time error code for a failed system call: ENOENT is 53 in a folder that exists and
/// 76 on the way to it.
int codeForError(int error, bool folderExists);

/// Throws the RunError of a failed system call.
[[noreturn]] void fail(int error, std::string_view what, std::string_view written,
                       const std::string& host, bool folderExists = true);

/// Throws a RunError with its code and a reason in words.
[[noreturn]] void refuse(int code, std::string_view what, std::string_view written,
                         const std::string& host, std::string_view reason);

}  // namespace nodalyx
