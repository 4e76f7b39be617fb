#include "run/board_read.h"

#include <cmath>

#include "config/configuration_file.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"

namespace nodalyx {

namespace {

/// Whether a pass visits `node`: a whole number from 1 to NUMNODES.
bool isPassNode(const Settings& settings, float node) {
    return node >= 1 && node <= settings.NUMNODES && node == std::floor(node);
}

/// Whether the run of `node` reads the DOOR.SYS of a caller logging on there.
bool readsOwnDoorSys(const BoardRead& board, int node) {
    const RunState& state = board.firstPass;
    return nodeCaseOf(state.nodes.row(node).userIndex, node, static_cast<float>(node),
                      hiddenIndexOf(state.settings)) == NodeCase::callerLoggingOn;
}

}  // namespace

BoardRead boardFromConfiguration(const Configuration& configuration) {
    BoardRead board;
    board.firstPass.applyConfiguration(configuration);
    checkNodeCount(board.firstPass.settings);
    return board;
}

void readBoardFiles(FileSystem& fs, BoardRead& board) {
    // No node is the command-line node (0 names none): the reads every run makes, no more.
    RunState& state = board.firstPass;
    state.commandNode = 0;
    int reached = 0;
    try {
        readWhosOnline(fs, state);
        firstNodePass(fs, state, &reached);
    } catch (const RunError& error) {
        board.failure = error;
        board.failedAtNode = reached;
        return;
    }
    board.finished = state;
    for (int n = 1; n <= state.settings.NUMNODES; ++n)
        finishNodeRow(board.finished, n);
    try {
        board.pieces = buildDisplayPieces(board.finished);
    } catch (const RunError& error) {
        board.displayFailure = error;
    }
}

DisplayFiles renderNode(FileSystem& fs, const BoardRead& board, float node) {
    // A row differs from one run to another only at the command-line node, so every other row
    // is taken as the board's read finished it. The node's own read comes in the first pass at
    // the node's place: after the shared reads of the nodes before it, before those after it.
    const Settings& settings = board.firstPass.settings;
    const bool passNode = isPassNode(settings, node);
    const int n = passNode ? static_cast<int>(node) : 0;
    const bool ownRead =
        passNode && (!board.failure || board.failedAtNode > n) && readsOwnDoorSys(board, n);
    if (board.failure && !ownRead) throw RunError(*board.failure);
    RunState state = board.failure ? board.firstPass : board.finished;
    state.commandNode = node;
    if (passNode) state.nodes.row(n) = board.firstPass.nodes.row(n);
    if (ownRead) assembleNodeRow(fs, state, n);
    if (board.failure) throw RunError(*board.failure);
    if (passNode) finishNodeRow(state, n);
    if (board.displayFailure) throw RunError(*board.displayFailure);
    return displayFilesFrom(board.pieces, state, n);
}

}  // namespace nodalyx
