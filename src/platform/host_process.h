#pragma once

#include <map>
#include <string>
#include <string_view>

namespace nodalyx {

/// The command line as one text: the program's arguments joined by single spaces.
std::string commandLineFromArguments(int argc, const char* const* argv);

/// The process's environment variables whose names begin with `prefix`.
std::map<std::string, std::string> environmentVariables(std::string_view prefix);

/// Whether standard output is a terminal.
bool standardOutputIsTerminal();

/// Whether the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, then LANG).
bool localeUsesUtf8();

/// The local time as "YYYY-MM-DD HH:MM:SS +HHMM".
std::string localTimeText();

/// The local time in ISO 8601 with its offset: "YYYY-MM-DDTHH:MM:SS+HH:MM".
std::string localTimeIso8601();

/// Writes bytes to standard output or standard error, all of them.
void writeStandardOutput(std::string_view bytes);
void writeStandardError(std::string_view bytes);

}  // namespace nodalyx
