// One read of a board's files, and any node's display files made from it: the part that a run
// of one node and the watcher's rebuild of every node share, so that both follow one set of
// rules and a rebuild leaves exactly what each node's own run would.
#pragma once

#include <memory>
#include <optional>

#include "base/file_system.h"
#include "base/run_error.h"
#include "config/settings.h"
#include "display/display_files.h"
#include "nodes/run_state.h"

namespace nodalyx {

/// What every node's files share, made once for a rebuild of every node: the table finished
/// with no node as the command-line node (every row as the other nodes show it), and its
/// display files in pieces, each row made once; or why they cannot be made (the title), which
/// fails every run after all its reads.
struct EveryNode {
    RunState finished;
    DisplayPieces pieces;
    std::optional<RunError> displayFailure;
};

/// A board as one read of its files leaves it, with no node taken as the command-line node.
/// The runs of all its nodes make the same reads in the same order but one: the DOOR.SYS of a
/// caller still logging on at the command-line node, which only that node's run reads.
struct BoardRead {
    RunState firstPass;  ///< after the who's-online file and the first pass
    /// The first failure of the shared reads, which ends every node's run unless that node's
    /// own read fails before it.
    std::optional<RunError> failure;
    int failedAtNode = 0;  ///< the node the first pass had come to then; 0 before the pass
    std::unique_ptr<EveryNode> everyNode;  ///< once prepareEveryNode has made it
};

/// A board from its configuration, not yet read. Throws RunError 9 for a node count the table
/// cannot hold, as every run of the board does.
BoardRead boardFromConfiguration(const Configuration& configuration);

/// The shared reads, made once: the who's-online file, the user file with each visible
/// caller's record and, in Speed mode, each visible caller's DOOR.SYS. A failure is kept in
/// the board, not thrown.
void readBoardFiles(FileSystem& fs, BoardRead& board);

/// Makes what every node's files share, for a board whose nodes are all to be rendered (after
/// readBoardFiles; nothing when a shared read failed).
void prepareEveryNode(BoardRead& board);

/// The display files of the run of `node`, from the board's read and the read only that run
/// makes (the DOOR.SYS of a caller logging on at that node). Throws the RunError that run
/// ends with; nothing is written here.
DisplayFiles renderNode(FileSystem& fs, const BoardRead& board, float node);

/// The same for a run of one node, whose board is used up by it (its table is finished for
/// that node in place).
DisplayFiles renderOnlyNode(FileSystem& fs, BoardRead& board, float node);

}  // namespace nodalyx
