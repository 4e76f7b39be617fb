/*
 * Copies the settings and each node's message and directory, filling all maxNodes rows whatever
 * NUMNODES says.
 */
#include "nodes/run_state.h"

namespace nodalyx {

void RunState::applyConfiguration(const Configuration& configuration) {
    settings = configuration.settings;
    for (int n = 1; n <= maxNodes; ++n) {
        nodes.row(n).nodeMessage = configuration.node(n).nodeMessage;
        nodes.row(n).nodePath = configuration.node(n).nodePath;
    }
}

}  // namespace nodalyx
