// Both display files of a node, built as byte strings and written at once.
#pragma once

#include <string>
#include <vector>

#include "base/file_system.h"
#include "nodes/run_state.h"

namespace nodalyx {

/// The two display files of a run, as bytes, and where they go.
struct DisplayFiles {
    std::string plainPath;   ///< DISPPATH + "\sfnod" + node text + ".bbs"
    std::string colourPath;  ///< DISPPATH + "\sfnod" + node text + ".clr"
    std::string plain;
    std::string colour;
};

/// Builds both display files from the finished node table. Throws RunError 5 when the board
/// title is too long to centre (49 characters or more); nothing is written then.
DisplayFiles buildDisplayFiles(const RunState& state);

/// Both display files cut where the files of one command-line node differ from another's:
/// all before the rows, each row with the line under it, and all after, in both files.
struct DisplayPieces {
    std::string plainHead, colourHead;
    std::vector<std::string> plainRows, colourRows;  ///< row n at n - 1
    std::string plainTail, colourTail;
};

/// The pieces of the display files of a finished node table. Throws RunError 5 as
/// buildDisplayFiles does.
DisplayPieces buildDisplayPieces(const RunState& state);

/// The display files of `state` from the pieces of a table that differs from it at most in
/// row `ownRow`, which is made from `state` (no row for 0).
DisplayFiles displayFilesFrom(const DisplayPieces& pieces, const RunState& state, int ownRow);

/// Replaces the old display files with both new ones together, so that a failure leaves both
/// as they were.
void replaceDisplayFiles(FileSystem& fs, DisplayFiles files);

}  // namespace nodalyx
