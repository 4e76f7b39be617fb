#include "nodes/board.h"

#include "config/configuration_file.h"
#include "nodes/node_passes.h"

namespace nodalyx {

void readBoardConfiguration(FileSystem& fs, std::string_view configPath, RunState& state) {
    state.applyConfiguration(readConfiguration(fs, configPath));
    checkNodeCount(state.settings);
}

void passOverNodes(FileSystem& fs, RunState& state) {
    readWhosOnline(fs, state);
    firstNodePass(fs, state);
    for (int n = 1; n <= state.settings.NUMNODES; ++n)
        finishNodeRow(state, n);
}

}  // namespace nodalyx
