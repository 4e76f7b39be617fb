#include "console/render.h"
#include "host/process.h"
#include "host/terminal.h"

namespace nodalyx {

namespace {

/// The value of one environment variable, empty when it is unset.
std::string environmentValue(const std::string& name) {
    std::map<std::string, std::string> variables = environmentVariables(name);
    auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
}

}  // namespace

void showFinishedScreen(const Console& console) {
    ScreenOutput output{standardOutputIsTerminal(), localeUsesUtf8(), environmentValue("TERM"),
                        environmentValue("NO_COLOR")};
    writeStandardOutput(renderFinishedScreen(console, output));
}

}  // namespace nodalyx
