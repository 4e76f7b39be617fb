// The nodalyx executable: builds the host layer and hands the command line, taken apart once,
// to a run, the configuration check or the preview.

#include <algorithm>
#include <new>
#include <string_view>

#include "check/board_check.h"
#include "host/file_inspection.h"
#include "host/file_system.h"
#include "host/process.h"
#include "host/run_signals.h"
#include "host/terminal.h"
#include "run/invocation.h"
#include "run/preview.h"
#include "run/run.h"

namespace {

using namespace nodalyx;

int finish(const Console& console, const Outcome& outcome) {
    // With no memory left to draw the screen, the run still ends with its status and its line.
    try {
        showFinishedScreen(console);
    } catch (const std::bad_alloc&) {
    }
    try {
        if (!outcome.diagnostic.empty()) showDiagnostic(console, outcome.diagnostic);
    } catch (const std::bad_alloc&) {
    }
    return outcome.exitStatus;
}

/// --print: the colour display on standard output, byte for byte unless it is a terminal,
/// which gets it in the characters it takes and with no control but the file's own.
int printColourDisplay(const Invocation& invocation, FileSystem& fs) {
    Console console;
    Preview preview =
        previewNode(invocation.configPath, commandNodeOf(*invocation.node), fs, console);
    if (preview.outcome.exitStatus != Outcome::written) return finish(console, preview.outcome);
    writeStandardOutput(standardOutputIsTerminal()
                            ? colourFileForTerminal(preview.colourFile, terminalCharset())
                            : preview.colourFile);
    return Outcome::written;
}

}  // namespace

int main(int argc, char** argv) {
    ignoreWriteSignals();
    endRunCleanlyOnTerminationSignals();
    Invocation invocation = parseInvocation(hostCommandLine(argc, argv));
    switch (invocation.mode) {
        case Invocation::Mode::help:
            writeStandardOutput(usageText());
            return 0;
        case Invocation::Mode::version:
            writeStandardOutput(versionText());
            return 0;
        case Invocation::Mode::misuse:
            writeLine(StandardStream::error, "nodalyx: " + invocation.misuse);
            writeStandardError(usageText());
            return Outcome::startUpRefused;
        default:
            break;
    }
    std::unique_ptr<FileSystem> fs = makeHostFileSystem();
    if (invocation.mode == Invocation::Mode::print) return printColourDisplay(invocation, *fs);
    if (invocation.mode == Invocation::Mode::check) {
        std::unique_ptr<FileInspector> inspector = makeHostFileInspector();
        CheckReport report = checkBoard(invocation.configPath, invocation.node, *fs, *inspector);
        // Each line as a diagnostic is: a value's bytes from 0x80 up reach no terminal raw.
        std::string_view text = report.text;
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            writeLine(StandardStream::output, text.substr(0, end));
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        return report.exitStatus;
    }
    Console console;
    return finish(console, run(invocation.commandLine, *fs, console));
}
