// The process and its surroundings: the command line, the environment, the standard handles
// and the clock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace nodalyx {

/// The command line as one text: on POSIX the arguments joined by single spaces, on Windows
/// the text after the program's name as the system gives it, so that trailing spaces count.
std::string hostCommandLine(int argc, const char* const* argv);

/// The arguments after the program's name, each as one text in the code page the BBS's paths
/// are written in: on POSIX as they are, on Windows turned from the ANSI code page the system
/// hands them in into the OEM code page.
std::vector<std::string> hostArguments(int argc, const char* const* argv);

/// The process's environment variables whose names begin with `prefix`.
std::map<std::string, std::string> environmentVariables(std::string_view prefix);

/// Whether standard output is a terminal (a console on Windows).
bool standardOutputIsTerminal();

/// Whether standard output, or standard error, is systemd's journal: the stream that
/// JOURNAL_STREAM ("DEVICE:INODE") names. A program that inherited the variable but writes to
/// something else (a file, a pipe) is not writing to the journal. Never on Windows.
bool standardOutputIsJournal();
bool standardErrorIsJournal();

/// Whether the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, then LANG).
bool localeUsesUtf8();

/// Writes bytes to standard output or standard error, all of them.
void writeStandardOutput(std::string_view bytes);
void writeStandardError(std::string_view bytes);

/// The host's clock: the system's steady clock and its local time.
std::unique_ptr<Clock> makeHostClock();

}  // namespace nodalyx
