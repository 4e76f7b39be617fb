/*
 * Carries one command line through to an Outcome, drawing each screen on the console and leaving
 * printing to the caller. Checks come first and return early: the form of the command line, then
 * the configuration file, then the node number. Only when all three pass do the working steps run,
 * sharing one RunState, and an exception from them becomes an error screen and outcome here.
 */
#include "app/run.h"

#include <new>

#include "app/command_line.h"
#include "console/error_trap.h"
#include "console/screens.h"
#include "display/display_files.h"
#include "nodes/board.h"
#include "platform/run_error.h"

namespace nodalyx {

namespace {

constexpr std::string_view usage = "usage: nodalyx <Full Path To Config File> <Nodenumber>";

// Copies the title into the outcome, so the result does not depend on the screen it came from.
Outcome refused(std::string_view title, std::string diagnostic) {
    return {Outcome::startUpRefused, std::string(title), "nodalyx: " + std::move(diagnostic)};
}

Outcome syntaxScreen(Console& console, CommandLine::Form form) {
    showTitleBanner(console);
    showSyntaxScreen(console);
    if (form == CommandLine::Form::empty) {
        showEmptyCommandLineLines(console);
        return refused(" Improper Command Line Syntax ",
                       "nothing on the command line; " + std::string(usage));
    }
    showSingleParameterLines(console);
    return refused(" Improper Command Line Syntax ",
                   "only one parameter on the command line; " + std::string(usage));
}

/// Steps 8 to 13 of a run: everything after the start-up checks.
void runSteps(FileSystem& fs, Console& console, std::string_view configPath, float commandNode) {
    // The state lives for this one run and passes from step to step. Display files come last, so a
    // throw while reading the configuration or passing over the nodes leaves writeDisplayFiles
    // uncalled.
    RunState state;
    state.commandNode = commandNode;
    readBoardConfiguration(fs, configPath, state);
    showTitleBanner(console);
    passOverNodes(fs, state);
    writeDisplayFiles(fs, state);
}

// handleRunError acts on the console and supplies the title; the code, its name and the detail go
// only into the diagnostic.
Outcome trapped(Console& console, int code, std::string_view detail) {
    std::string_view title = handleRunError(console, code);
    return {Outcome::runTimeError, std::string(title),
            "nodalyx: error " + std::to_string(code) + " (" + errorCodeName(code) +
                "): " + std::string(detail)};
}

}  // namespace

Outcome run(std::string_view commandLine, FileSystem& fs, Console& console) {
    console.clearScreen();
    CommandLine parsed = parseCommandLine(commandLine);
    if (parsed.form != CommandLine::Form::split) return syntaxScreen(console, parsed.form);

    std::string whyNot;
    if (!fs.findOrdinaryFile(parsed.configPath, &whyNot)) {
        const MessageBoxScreen& screen = configurationFileNotFoundScreen();
        showMessageBox(console, screen);
        return refused(screen.title, "configuration file not found: " + whyNot);
    }
    float commandNode = commandNodeOf(parsed.nodeNumber);
    if (commandNode == 0) {
        const MessageBoxScreen& screen = numberOfNodesImproperlyDefinedScreen();
        showMessageBox(console, screen);
        return refused(screen.title, "the node number is 0 or not a number; " + std::string(usage));
    }
    try {
        runSteps(fs, console, parsed.configPath, commandNode);
    } catch (const RunError& error) {
        return trapped(console, error.code(), error.detail());
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler must stand before the general one
        // or running out of memory would be reported as an internal error.
        return trapped(console, errc::outOfMemory, "not enough memory");
    } catch (const std::exception& error) {
        return trapped(console, errc::internalError, error.what());
    }
    return {};
}

}  // namespace nodalyx
