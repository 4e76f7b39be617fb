// The passes over the nodes that fill the node table from the BBS's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "nodes/node_case.h"
#include "nodes/run_state.h"

namespace nodalyx {

/// Copies each node's who's-online entry (user index, status code) into rows 1 to NUMNODES.
/// The file is created empty when missing and is open only during the call.
void readWhosOnline(FileSystem& fs, RunState& state);

/// The first pass: with the user file open, reads each visible caller's user record and
/// assembles every node's row. Throws RunError 63 for a user index of 32767. With `reached`,
/// it holds the node the pass has come to (0 before the first), so that a failure tells where.
void firstNodePass(FileSystem& fs, RunState& state, int* reached = nullptr);

/// Stores the name, location, level and calls of the user with index `userIndex` into `row`.
void readUserRecord(RecordFile& users, NodeRow& row, std::int16_t userIndex);

/// What a pass takes from the settings once for all its rows: HIDENUMB's user index, the last
/// column's kind and MEMBLEVL's value.
struct RowRules {
    double hiddenIndex = -1;
    ColumnMode columnMode = ColumnMode::level;
    double memberLevel = 0;
};

RowRules rowRulesOf(const Settings& settings);

/// Fills the last column of a visible caller, and the whole row of a caller still logging on
/// at the command-line node from that node's DOOR.SYS.
void assembleNodeRow(FileSystem& fs, RunState& state, int node);

/// The same for a node whose case the pass has already found by the pass's rules.
void assembleNodeRow(FileSystem& fs, RunState& state, int node, NodeCase nodeCase,
                     const RowRules& rules);

/// The second pass for one node: activity and calls texts, and the texts of a node without a
/// caller.
void finishNodeRow(RunState& state, int node);

/// The second pass over every node, rows 1 to NUMNODES.
void finishNodeRows(RunState& state);

/// The last-column texts, five characters each.
std::string levelText(std::int16_t level);
std::string speedText(std::string_view rateLine);
std::string memberText(std::int16_t level, double threshold);

/// The Calls text: one more than the stored count, right-aligned in five; "  N/A" below 0.
std::string callsTextFor(std::int16_t count);

/// The Activity text for a status code; "Unknown Activity" for a code the BBS does not define.
std::string_view activityTextFor(char statusCode);

}  // namespace nodalyx
