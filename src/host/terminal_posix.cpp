/*
 * Sends the finished screen and single lines to the standard streams, choosing character set and
 * layout by what each stream is connected to. showDiagnostic() belongs after showFinishedScreen():
 * it asks screenOutput() again to learn whether that screen was drawn in place, and if so fits its
 * line below it.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/line_text.h"
#include "console/render.h"
#include "host/process.h"
#include "host/terminal.h"

namespace nodalyx {

namespace {

/// The value of one environment variable, empty when it is unset.
std::string_view environmentValue(const char* name) {
    // The view points into the environment itself, so it holds only until that variable is
    // changed. A variable set to nothing looks the same as an unset one.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

ScreenOutput screenOutput() {
    ScreenOutput output;
    output.terminal = standardOutputIsTerminal();
    if (output.terminal) {  // only on a terminal do its kind and NO_COLOR matter
        output.charset = terminalCharset();
        output.term = environmentValue("TERM");
        output.noColor = environmentValue("NO_COLOR");
    } else {
        // Without UTF-8 a file or pipe gets code page 437, not the ASCII that terminalCharset()
        // gives a terminal.
        output.charset = localeUsesUtf8() ? Charset::utf8 : Charset::cp437;
    }
    return output;
}

/// Whether standard output and standard error are one terminal: the same character device.
bool oneTerminal() {
    struct stat output {};
    struct stat error {};
    // st_rdev names a device only for device files, hence the S_ISCHR checks. With standard error
    // on a second terminal the numbers differ and the answer is false.
    return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 &&
           ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
           S_ISCHR(output.st_mode) && S_ISCHR(error.st_mode) && output.st_rdev == error.st_rdev;
}

/// The rows and columns of the terminal on standard error, when it tells them.
std::optional<winsize> terminalSize() {
    // A terminal may report 0 rows or columns when its size was never set; that counts as unknown,
    // and showDiagnostic() then writes its line uncut.
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return size;
}

}  // namespace

Charset terminalCharset() {
    return localeUsesUtf8() ? Charset::utf8 : Charset::ascii;
}

void showFinishedScreen(const Console& console) {
    writeStandardOutput(renderFinishedScreen(console, screenOutput()));
}

void showDiagnostic(const Console& console, std::string_view diagnostic) {
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    const Charset charset = onTerminal ? terminalCharset() : Charset::utf8;
    std::string line = lineText(diagnostic, charset);
    std::optional<winsize> size;
    if (onTerminal && screenDrawnInPlace(screenOutput()) && oneTerminal()) size = terminalSize();
    if (size) {
        const LineRoom room = roomBelowScreen(console, size->ws_row, size->ws_col);
        if (room.rows <= 0) return;
        // Cut after lineText(), so that the text measured is the text written; the mark is an
        // ellipsis in UTF-8 and three dots otherwise.
        line = cutToRoom(line, room, charset == Charset::utf8 ? "\xE2\x80\xA6" : "...", charset);
    }
    writeStandardError(line + "\n");
}

void writeLine(StandardStream stream, std::string_view line) {
    const int fd = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    const Charset charset = ::isatty(fd) == 1 ? terminalCharset() : Charset::utf8;
    std::string text = lineText(line, charset) + "\n";
    if (stream == StandardStream::output) {
        writeStandardOutput(text);
    } else {
        writeStandardError(text);
    }
}

}  // namespace nodalyx
