// Failed system calls of the Windows host layer turned into RunErrors with their codes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace nodalyx {

/// The system's text for an error, without its closing full stop.
std::string reasonOf(DWORD error);

/// The run-time error code for a failed system call.
int codeForError(DWORD error);

/// Throws the RunError of a failed system call: "opening D:\SF\WHO.CFG: reason".
[[noreturn]] void fail(DWORD error, std::string_view what, std::string_view path);

/// Throws a RunError with its code and a reason in words.
[[noreturn]] void refuse(int code, std::string_view what, std::string_view path,
                         std::string_view reason);

}  // namespace nodalyx
