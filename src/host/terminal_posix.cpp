#include <unistd.h>

#include <cstdlib>

#include "base/line_text.h"
#include "console/render.h"
#include "host/process.h"
#include "host/terminal.h"

namespace nodalyx {

namespace {

/// The value of one environment variable, empty when it is unset.
std::string_view environmentValue(const char* name) {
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
        output.charset = localeUsesUtf8() ? Charset::utf8 : Charset::cp437;
    }
    return output;
}

}  // namespace

Charset terminalCharset() {
    return localeUsesUtf8() ? Charset::utf8 : Charset::ascii;
}

void showFinishedScreen(const Console& console) {
    writeStandardOutput(renderFinishedScreen(console, screenOutput()));
}

void showDiagnostic(const Console& console, std::string_view diagnostic) {
    (void)console;
    const Charset charset = ::isatty(STDERR_FILENO) == 1 ? terminalCharset() : Charset::utf8;
    writeStandardError(lineText(diagnostic, charset) + "\n");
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
