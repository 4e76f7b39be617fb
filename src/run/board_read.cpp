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
    }
}

void prepareEveryNode(BoardRead& board) {
    if (board.failure) return;
    auto everyNode = std::make_unique<EveryNode>();
    everyNode->finished = board.firstPass;
    finishNodeRows(everyNode->finished);
    try {
        everyNode->pieces = buildDisplayPieces(everyNode->finished);
    } catch (const RunError& error) {
        everyNode->displayFailure = error;
    }
    board.everyNode = std::move(everyNode);
}

namespace {

/// The run of `node` from the board's read, on `state`: a copy of the board's first pass or of
/// its finished table, or the first pass itself when the board is that run's own.
DisplayFiles renderOn(FileSystem& fs, const BoardRead& board, float node, RunState& state) {
    // A row differs from one run to another only at the command-line node. The node's own read
    // comes in the first pass at the node's place: after the shared reads of the nodes before
    // it, before those after it.
    const Settings& settings = board.firstPass.settings;
    const bool passNode = isPassNode(settings, node);
    const int n = passNode ? static_cast<int>(node) : 0;
    const bool ownRead =
        passNode && (!board.failure || board.failedAtNode > n) && readsOwnDoorSys(board, n);
    if (board.failure && !ownRead) throw RunError(*board.failure);
    state.commandNode = node;
    if (passNode && &state != &board.firstPass) state.nodes.row(n) = board.firstPass.nodes.row(n);
    if (ownRead) assembleNodeRow(fs, state, n);
    if (board.failure) throw RunError(*board.failure);
    const EveryNode* shared = board.everyNode.get();
    if (shared == nullptr) {
        // One node only: its run's second pass, and its display files made whole.
        finishNodeRows(state);
        return buildDisplayFiles(state);
    }
    // Every other row is taken as the board's read finished it.
    if (passNode) finishNodeRow(state, n);
    if (shared->displayFailure) throw RunError(*shared->displayFailure);
    return displayFilesFrom(shared->pieces, state, n);
}

}  // namespace

DisplayFiles renderNode(FileSystem& fs, const BoardRead& board, float node) {
    const EveryNode* shared = board.everyNode.get();
    RunState state = shared != nullptr ? shared->finished : board.firstPass;
    return renderOn(fs, board, node, state);
}

DisplayFiles renderOnlyNode(FileSystem& fs, BoardRead& board, float node) {
    if (board.everyNode != nullptr) return renderNode(fs, board, node);
    return renderOn(fs, board, node, board.firstPass);
}

}  // namespace nodalyx
