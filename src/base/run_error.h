// The one error of a run: the run-time error code that picks the screen, its words, and the
// one text both programs describe a failure with.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace nodalyx {

/// The run-time error codes of the BBS's own BASIC run time, which decide the error screen.
namespace errc {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int outOfMemory = 7;
inline constexpr int subscriptOutOfRange = 9;
inline constexpr int internalError = 51;
inline constexpr int fileNotFound = 53;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEndOfFile = 62;
inline constexpr int badRecordNumber = 63;
inline constexpr int tooManyFiles = 67;
inline constexpr int permissionDenied = 70;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace errc

/// The words the run time uses for a code ("file not found"); "error N" for codes it has no
/// name for.
std::string errorCodeName(int code);

/// The one failure of a run: the run-time error code that picks the screen, and a detail a
/// sysop can act on (the operation, the path as written, the host path, the reason).
class RunError : public std::runtime_error {
public:
    RunError(int code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
    int code() const { return code_; }
    std::string_view detail() const { return what(); }

private:
    int code_;
};

/// The most characters of any one text (a value, a line, a path) a diagnostic or a log line
/// shows, and the most of a whole detail: a board title of a megabyte is not echoed whole.
inline constexpr std::size_t longestShownText = 200;
inline constexpr std::size_t longestShownDetail = 4 * longestShownText;

/// `text` as a diagnostic shows it: a text longer than longestShownText is cut to that many
/// characters, the last three being the mark "...".
std::string shownText(std::string_view text);

/// The one description of a failure both programs print: "error N (name): detail". A detail
/// longer than longestShownDetail keeps its start and its end (where the reason is), the
/// middle cut out with the mark " ... ".
std::string describe(const RunError& error);

}  // namespace nodalyx
