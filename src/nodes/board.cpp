/*
 * Loads the configuration into the run's state, then fills and finishes its node rows. The
 * configuration has to be applied first, because the passes take WORKPATH and NUMNODES from the
 * settings.
 */
#include "nodes/board.h"

#include "boardfiles/door_sys.h"
#include "boardfiles/user_file.h"
#include "boardfiles/whos_online_file.h"
#include "config/configuration_file.h"
#include "nodes/node_passes.h"

namespace nodalyx {

void readBoardConfiguration(FileSystem& fs, std::string_view configPath, RunState& state) {
    state.applyConfiguration(readConfiguration(fs, configPath));
    checkNodeCount(state.settings);
}

void passOverNodes(FileSystem& fs, RunState& state) {
    // The first pass sorts nodes by the user indexes stored here, and the second turns the status
    // codes and call counts into texts.
    readWhosOnline(fs, state);
    firstNodePass(fs, state);
    finishNodeRows(state);
}

std::vector<std::string> boardSourceFiles(const Configuration& c, const std::string& configPath,
                                          int nodes) {
    std::vector<std::string> files = {configPath, whosOnlinePath(c.settings.WORKPATH),
                                      userFilePath(c.settings.WORKPATH)};
    for (int n = 1; n <= nodes; ++n)
        files.push_back(doorSysPath(c.node(n).nodePath));
    return files;
}

}  // namespace nodalyx
