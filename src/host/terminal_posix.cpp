#include <cstdlib>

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

}  // namespace

void showFinishedScreen(const Console& console) {
    ScreenOutput output;
    output.terminal = standardOutputIsTerminal();
    output.utf8 = localeUsesUtf8();
    if (output.terminal) {  // only on a terminal do its kind and NO_COLOR matter
        output.term = environmentValue("TERM");
        output.noColor = environmentValue("NO_COLOR");
    }
    writeStandardOutput(renderFinishedScreen(console, output));
}

}  // namespace nodalyx
