#include "watch/rebuild.h"

#include <algorithm>
#include <cmath>

#include "base/run_error.h"
#include "config/configuration_file.h"
#include "nodes/board.h"
#include "run/run.h"
#include "web/web_status.h"

namespace nodalyx {

std::string writeWebStatus(FileSystem& fs, const std::string& configPath, const WebOutputs& web) {
    try {
        RunState state;  // commandNode 0: no node is the command-line node
        readBoardConfiguration(fs, configPath, state);
        passOverNodes(fs, state);
        std::vector<FileContents> files;
        if (!web.jsonPath.empty()) {
            files.push_back({web.jsonPath, whosOnlineJson(state, web.generatedAt)});
        }
        if (!web.htmlPath.empty()) {
            files.push_back(
                {web.htmlPath, whosOnlineHtml(state, web.refreshSeconds, web.generatedAt)});
        }
        fs.replaceHostFiles(files);
    } catch (const RunError& error) {
        return describe(error);
    }
    return "";
}

RebuildReport rebuildAllNodes(FileSystem& fs, const std::string& configPath,
                              const WebOutputs* web) {
    RebuildReport report;
    Configuration configuration;
    try {
        configuration = readConfiguration(fs, configPath);
    } catch (const RunError& error) {
        report.configurationError = "nodalyx-watch: " + describe(error);
        report.watchedFiles = {configPath};
        return report;
    }
    report.configurationRead = true;
    float numNodes = configuration.settings.NUMNODES;
    int nodes = std::isfinite(numNodes) && numNodes >= 1 ? static_cast<int>(numNodes) : 0;
    // A NUMNODES beyond the table fails every run the same way; one run shows why.
    if (nodes > maxNodes) nodes = 1;
    report.watchedFiles = boardSourceFiles(configuration, configPath, nodes);
    for (int n = 1; n <= nodes; ++n) {
        Console console;
        Outcome outcome = runNode(configPath, static_cast<float>(n), fs, console);
        ++report.nodes;
        if (outcome.exitStatus != Outcome::written) {
            report.failures.push_back({n, outcome.screenTitle, outcome.diagnostic});
        }
    }
    if (web != nullptr) report.webError = writeWebStatus(fs, configPath, *web);
    return report;
}

}  // namespace nodalyx
