#include "watch/rebuild.h"

#include <new>

#include "base/number_text.h"
#include "base/run_error.h"
#include "config/configuration_file.h"
#include "console/console.h"
#include "nodes/board.h"
#include "run/run.h"
#include "web/web_status.h"

namespace nodalyx {

namespace {

constexpr std::string_view prefix = "nodalyx-watch: ";

/// Every node's display files from the board's one read, each as its own run leaves them.
void rebuildNodes(StoppableFileSystem& fs, const BoardRead& board, int nodes,
                  RebuildReport& report) {
    Console console;
    for (int n = 1; n <= nodes; ++n) {
        fs.checkForStop();
        Outcome outcome = runTrapped(console, [&] {
            replaceDisplayFiles(fs, renderNode(fs, board, static_cast<float>(n)));
        });
        ++report.nodes;
        if (outcome.exitStatus != Outcome::written) {
            report.failures.push_back({n, outcome.screenTitle, outcome.diagnostic});
        }
    }
}

/// Compares the own files with the files of the board as `configuration` names them: a web
/// file that is one of them refuses the web status, and the log is told to hold.
void checkOwnFiles(FileSystem& fs, const OwnFiles* own, const Configuration& configuration,
                   const std::string& configPath, int nodes, RebuildReport& report) {
    if (own == nullptr || own->empty()) return;
    for (const OwnFileClash& clash :
         own->clashesWith(fs, boardFilesOf(configuration, configPath, nodes))) {
        std::string& why = clash.option == "--log" ? report.logRefusal : report.webError;
        why += (why.empty() ? "" : "; ") + clash.text;
    }
}

/// A path as one word of a shell's command line, in single quotes.
std::string shellWord(std::string_view text) {
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

/// Why a configuration leaves no node to rebuild, and how to learn more. A file with LF line
/// ends is one line to the BBS, which then finds no NUMNODES line of its own: that cause is
/// named first, as the number alone would mislead.
std::string noNodeText(const Configuration& configuration, std::string_view configPath) {
    std::string count = numberText(configuration.settings.NUMNODES);
    std::string cause = configuration.lineFeedsAlone
                            ? "the configuration file has no CR LF line ends (LF alone): read as "
                              "one line, its NUMNODES is" +
                                  count + ", so"
                            : "the configuration's NUMNODES is" + count + ":";
    return cause + " there is no node to rebuild; nodalyx --check " + shellWord(configPath) +
           " tells more";
}

void rebuildBoard(StoppableFileSystem& fs, const std::string& configPath, const WebOutputs* web,
                  bool removeLeftovers, const OwnFiles* own, RebuildReport& report) {
    report.watchedFiles = {configPath};
    Configuration configuration;
    try {
        configuration = readConfiguration(fs, configPath);
    } catch (const RunError& error) {
        report.configurationError = std::string(prefix) + describe(error);
        return;
    }
    // A run reads only an ordinary file (not a hidden one, nor a device) and refuses others.
    std::string whyNot;
    if (!fs.findOrdinaryFile(configPath, &whyNot)) {
        report.configurationError = std::string(prefix) + "configuration file not found: " + whyNot;
        return;
    }
    report.configurationRead = true;
    BoardRead board;
    try {
        board = boardFromConfiguration(configuration);
    } catch (const RunError& error) {
        report.boardError = std::string(prefix) + describe(error);
        report.watchedFiles = boardSourceFiles(configuration, configPath, 0);
        checkOwnFiles(fs, own, configuration, configPath, 0, report);
        return;
    }
    if (removeLeftovers) {
        // Every node's display files are in DISPPATH: one name there names the folder.
        const std::string displayFolder[] = {board.firstPass.settings.DISPPATH + "\\sfnod1.bbs"};
        fs.removeStaleTemporaries(displayFolder, {});
    }
    const int nodes = nodesToRebuild(board.firstPass.settings);
    report.watchedFiles = boardSourceFiles(configuration, configPath, nodes);
    checkOwnFiles(fs, own, configuration, configPath, nodes, report);
    readBoardFiles(fs, board);
    prepareEveryNode(board);
    rebuildNodes(fs, board, nodes, report);
    if (nodes == 0) report.boardError = std::string(prefix) + noNodeText(configuration, configPath);
    if (web != nullptr && report.webError.empty())
        report.webError = writeWebStatus(fs, board, *web);
}

}  // namespace

int nodesToRebuild(const Settings& settings) {
    int nodes = 0;
    while (nodes + 1 <= settings.NUMNODES)
        ++nodes;
    return nodes;
}

std::string writeWebStatus(FileSystem& fs, const BoardRead& board, const WebOutputs& web) {
    try {
        if (board.failure) throw RunError(*board.failure);
        std::vector<FileContents> files;
        if (!web.jsonPath.empty()) {
            files.push_back(
                {web.jsonPath, whosOnlineJson(board.everyNode->finished, web.generatedAt)});
        }
        if (!web.htmlPath.empty()) {
            files.push_back({web.htmlPath, whosOnlineHtml(board.everyNode->finished,
                                                          web.refreshSeconds, web.generatedAt)});
        }
        fs.replaceHostFiles(files);
    } catch (const RunError& error) {
        return describe(error);
    }
    return "";
}

RebuildReport rebuildAllNodes(FileSystem& fs, const std::string& configPath, const WebOutputs* web,
                              const StopQuery& stopRequested, bool removeLeftovers,
                              const OwnFiles* own) {
    RebuildReport report;
    StoppableFileSystem stoppable(fs, stopRequested);
    // What the file system knows of the folders from an earlier rebuild may be out of date.
    stoppable.forgetListings();
    try {
        rebuildBoard(stoppable, configPath, web, removeLeftovers, own, report);
    } catch (const RebuildStopped&) {
        report.stopped = true;
    } catch (const std::bad_alloc&) {
        // A board too big for the memory left fails this rebuild, logged as such; the watcher
        // goes on, and the next rebuild tries again.
        report.configurationRead = true;
        try {
            report.boardError =
                std::string(prefix) + describe(RunError(errc::outOfMemory, "not enough memory"));
        } catch (const std::bad_alloc&) {
            report.boardError.clear();
        }
    }
    return report;
}

}  // namespace nodalyx
