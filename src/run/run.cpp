/*
 * Carries one node's run from its command line, or its path and node number, to an Outcome. run
 * sends a line that did not split to the syntax screen and the others to runNode, which makes the
 * start-up checks and then starts runSteps under runTrapped. Refusals are built by refused;
 * exceptions thrown by the steps are sorted by trappedFailure into an error screen and its
 * outcome.
 */
#include "run/run.h"

#include <new>
#include <optional>

#include "base/run_error.h"
#include "config/configuration_file.h"
#include "console/error_trap.h"
#include "console/screens.h"
#include "display/display_files.h"
#include "run/board_read.h"
#include "run/command_line.h"

namespace nodalyx {

namespace {

constexpr std::string_view usage = "usage: nodalyx <Full Path To Config File> <Nodenumber>";

// Only three members are given, so errorCode keeps its default 0: a refusal has no run-time error
// code.
Outcome refused(std::string_view title, std::string diagnostic) {
    return {Outcome::startUpRefused, std::string(title), "nodalyx: " + std::move(diagnostic)};
}

// Expects a form other than split, since whatever is not empty is shown as a single parameter.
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

/// Everything after the start-up checks: the configuration, the board's files, the node
/// passes and both display files.
void runSteps(FileSystem& fs, Console& console, std::string_view configPath, float commandNode) {
    // This comes before the banner, so a configuration that cannot be read or used ends the run
    // before runSteps has drawn anything.
    BoardRead board = boardFromConfiguration(readConfiguration(fs, configPath));
    showTitleBanner(console);
    readBoardFiles(fs, board);
    // readBoardFiles keeps its failure in the board, and it is thrown from here by renderOnlyNode.
    // Both files are rendered before replaceDisplayFiles is entered, so a failed rendering leaves
    // the old ones untouched.
    replaceDisplayFiles(fs, renderOnlyNode(fs, board, commandNode));
}

/// The out-of-memory ending, made of what needs least memory; with none left at all, the
/// status alone.
Outcome outOfMemory(Console& console) noexcept {
    Outcome outcome;
    // The status and code need no allocation and are set first, so they hold even when the title
    // or diagnostic cannot be made. As the function is noexcept, an exception other than bad_alloc
    // from the block below would end the program.
    outcome.exitStatus = Outcome::runTimeError;
    outcome.errorCode = errc::outOfMemory;
    try {
        outcome.screenTitle = handleRunError(console, errc::outOfMemory);
        outcome.diagnostic =
            "nodalyx: " + describe(RunError(errc::outOfMemory, "not enough memory"));
    } catch (const std::bad_alloc&) {
        outcome.diagnostic.clear();
    }
    return outcome;
}

Outcome trapped(Console& console, int code, std::string_view detail) {
    try {
        std::string_view title = handleRunError(console, code);
        return {Outcome::runTimeError, std::string(title),
                "nodalyx: " + describe(RunError(code, std::string(detail))), code};
    } catch (const std::bad_alloc&) {
        // Building the title or diagnostic can itself run out of memory; the outcome then reports
        // that in place of the original code.
        return outOfMemory(console);
    }
}

/// The configuration file is an ordinary file, or its screen is shown.
std::optional<Outcome> configurationFileMissing(FileSystem& fs, Console& console,
                                                std::string_view configPath) {
    std::string whyNot;
    if (fs.findOrdinaryFile(configPath, &whyNot)) return std::nullopt;
    const MessageBoxScreen& screen = configurationFileNotFoundScreen();
    showMessageBox(console, screen);
    return refused(screen.title, "configuration file not found: " + whyNot);
}

Outcome runChecked(FileSystem& fs, Console& console, std::string_view configPath,
                   float commandNode) {
    return runTrapped(console, [&] { runSteps(fs, console, configPath, commandNode); });
}

}  // namespace

Outcome trappedFailure(Console& console) {
    try {
        // Throws the exception being handled again so that its type can be sorted here; with none
        // being handled this would end the program. bad_alloc must be caught before
        // std::exception, its base, or it would be reported as an internal error.
        throw;
    } catch (const RunError& error) {
        return trapped(console, error.code(), error.detail());
    } catch (const std::bad_alloc&) {
        return outOfMemory(console);
    } catch (const std::exception& error) {
        return trapped(console, errc::internalError, error.what());
    }
}

Outcome run(std::string_view commandLine, FileSystem& fs, Console& console) {
    return run(parseCommandLine(commandLine), fs, console);
}

Outcome run(const CommandLine& parsed, FileSystem& fs, Console& console) {
    // Both the syntax screen and the run of a node begin by clearing the screen.
    if (parsed.form != CommandLine::Form::split) return syntaxScreen(console, parsed.form);
    return runNode(parsed.configPath, commandNodeOf(parsed.nodeNumber), fs, console);
}

Outcome runNode(std::string_view configPath, float node, FileSystem& fs, Console& console) {
    fs.forgetListings();  // what an earlier run saw of the folders may be out of date
    console.clearScreen();
    if (auto missing = configurationFileMissing(fs, console, configPath)) return *missing;
    // This follows the file check, so when both are wrong the missing file's screen is shown. Only
    // exactly 0 is refused, which includes what commandNodeOf turned into 0; -1 or 0.5 goes on to
    // the run.
    if (node == 0) {
        const MessageBoxScreen& screen = numberOfNodesImproperlyDefinedScreen();
        showMessageBox(console, screen);
        return refused(screen.title, "the node number is 0 or not a number; " + std::string(usage));
    }
    return runChecked(fs, console, configPath, node);
}

}  // namespace nodalyx
