// The state of one run: the settings, the command-line node and the node table.
#pragma once

#include "config/settings.h"
#include "nodes/node_table.h"

namespace nodalyx {

/// The state of one run, owned by the run and handed to its steps.
struct RunState {
    Settings settings;
    NodeTable nodes;
    float commandNode = 0;  ///< the node named on the command line; names the display files

    /// Takes the configuration: the settings and each node's message and directory.
    void applyConfiguration(const Configuration& configuration);
};

}  // namespace nodalyx
