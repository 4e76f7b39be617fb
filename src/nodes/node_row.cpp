/*
 * Fills the part of a row that depends on the node's case. A visible caller gets only the last
 * column, whose level or member text needs the security level already read from the user record. A
 * caller logging on at the command-line node gets name, location, level, calls and last column
 * from one read of DOOR.SYS. The other cases leave the row untouched for the second pass to fill.
 */
#include "base/number_text.h"
#include "base/numeric_value.h"
#include "base/run_error.h"
#include "boardfiles/door_sys.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"

namespace nodalyx {

namespace {

constexpr std::size_t modeWidth = 5;

/// Runs `read` of a node's DOOR.SYS; a failure says, after its own reason, why the run wants
/// the file: what the watcher logs and a run shows of it names the cause, not only the file.
template <typename Read>
auto readingDoorSys(std::string_view why, Read read) {
    try {
        return read();
    } catch (const RunError& error) {
        // The error code is kept, so handlers that go by it see no difference; only the detail
        // grows.
        throw RunError(error.code(), std::string(error.detail()) + "; " + std::string(why));
    }
}

std::string modeForVisibleCaller(FileSystem& fs, const RowRules& rules, const NodeRow& row,
                                 int node) {
    switch (rules.columnMode) {
        case ColumnMode::speed:
            // For a visible caller only the speed column needs DOOR.SYS, so in the other modes a
            // failure to read that file cannot stop the row.
            return speedText(readingDoorSys("OPERMODE is C, so the speed of node " +
                                                std::to_string(node) + "'s caller is read from it",
                                            [&] { return readDoorRate(fs, row.nodePath); }));
        case ColumnMode::member:
            return memberText(row.securityLevel, rules.memberLevel);
        case ColumnMode::level:
            break;
    }
    return levelText(row.securityLevel);
}

/// Why the run of `node` reads the caller logging on there from its DOOR.SYS.
std::string whyCallerLoggingOn(const NodeRow& row, int node, const RowRules& rules) {
    std::string text = "node " + std::to_string(node) + " has no caller in the who's-online file";
    // A caller logging on has a negative entry that differs from the hidden index. When that index
    // is -1, the entry must therefore be -2 or lower, which is what the second text reports.
    if (rules.hiddenIndex != -1) {
        return text +
               ", and because HIDENUMB is set its own run then reads the caller logging "
               "on from its DOOR.SYS";
    }
    return text + " (entry " + std::to_string(row.userIndex) +
           ", not the -1 of a free node), so its own run reads the caller logging on from its "
           "DOOR.SYS";
}

void assembleCallerLoggingOn(FileSystem& fs, const RowRules& rules, NodeRow& row, int node) {
    DoorSysCaller caller = readingDoorSys(whyCallerLoggingOn(row, node, rules),
                                          [&] { return readDoorCaller(fs, row.nodePath); });
    // These four fields are the ones a user record fills for a visible caller, so the second pass
    // can treat the call count the same way.
    row.callerName = caller.callerName;
    row.callerLocation = caller.callerLocation;
    row.securityLevel = caller.securityLevel;
    row.callCount = caller.callCount;
    switch (rules.columnMode) {
        case ColumnMode::speed:
            row.modeText.store(speedText(caller.rateLine));
            return;
        case ColumnMode::member:
            // The level from DOOR.SYS is not compared with MEMBLEVL here: a caller logging on
            // shows No whatever it is.
            row.modeText.store("   No");
            return;
        case ColumnMode::level:
            row.modeText.store(levelText(caller.securityLevel));
            return;
    }
}

}  // namespace

std::string levelText(std::int16_t level) {
    // A five-digit level loses its leading space; a five-digit negative level has no room and
    // shows as stars.
    if (level <= -10000) return std::string(modeWidth, '*');
    return std::string(NumberText(static_cast<long>(level)).cell(modeWidth));
}

std::string speedText(std::string_view rateLine) {
    // Shorter rates are padded on the left to five characters, so "2400" becomes " 2400"; an empty
    // line, or any length outside 3 to 5, gives "Local".
    switch (rateLine.size()) {
        case 5:
            return std::string(rateLine);
        case 4:
            return " " + std::string(rateLine);
        case 3:
            return "  " + std::string(rateLine);
        default:
            return "Local";
    }
}

std::string memberText(std::int16_t level, double threshold) {
    // A level equal to the threshold counts as a member, so a threshold of 0 admits every level
    // from 0 up.
    return level >= threshold ? "  Yes" : "   No";
}

RowRules rowRulesOf(const Settings& settings) {
    return {hiddenIndexOf(settings), columnModeOf(settings), numericValue(settings.MEMBLEVL)};
}

void assembleNodeRow(FileSystem& fs, RunState& state, int node) {
    // Rules and case are worked out afresh from the state, so commandNode and the row's user index
    // must be set before the call.
    const RowRules rules = rowRulesOf(state.settings);
    const NodeRow& row = state.nodes.row(node);
    assembleNodeRow(fs, state, node,
                    nodeCaseOf(row.userIndex, node, state.commandNode, rules.hiddenIndex), rules);
}

void assembleNodeRow(FileSystem& fs, RunState& state, int node, NodeCase nodeCase,
                     const RowRules& rules) {
    NodeRow& row = state.nodes.row(node);
    switch (nodeCase) {
        case NodeCase::visibleCaller:
            row.modeText.store(modeForVisibleCaller(fs, rules, row, node));
            return;
        case NodeCase::callerLoggingOn:
            assembleCallerLoggingOn(fs, rules, row, node);
            return;
        default:
            return;
    }
}

}  // namespace nodalyx
