#include "base/number_text.h"
#include "base/numeric_value.h"
#include "boardfiles/door_sys.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"

namespace nodalyx {

namespace {

constexpr std::size_t modeWidth = 5;

std::string modeForVisibleCaller(FileSystem& fs, const RowRules& rules, const NodeRow& row) {
    switch (rules.columnMode) {
        case ColumnMode::speed:
            return speedText(readDoorRate(fs, row.nodePath));
        case ColumnMode::member:
            return memberText(row.securityLevel, rules.memberLevel);
        case ColumnMode::level:
            break;
    }
    return levelText(row.securityLevel);
}

void assembleCallerLoggingOn(FileSystem& fs, const RowRules& rules, NodeRow& row) {
    DoorSysCaller caller = readDoorCaller(fs, row.nodePath);
    row.callerName = caller.callerName;
    row.callerLocation = caller.callerLocation;
    row.securityLevel = caller.securityLevel;
    row.callCount = caller.callCount;
    switch (rules.columnMode) {
        case ColumnMode::speed:
            row.modeText.store(speedText(caller.rateLine));
            return;
        case ColumnMode::member:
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
    return level >= threshold ? "  Yes" : "   No";
}

RowRules rowRulesOf(const Settings& settings) {
    return {hiddenIndexOf(settings), columnModeOf(settings), numericValue(settings.MEMBLEVL)};
}

void assembleNodeRow(FileSystem& fs, RunState& state, int node) {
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
            row.modeText.store(modeForVisibleCaller(fs, rules, row));
            return;
        case NodeCase::callerLoggingOn:
            assembleCallerLoggingOn(fs, rules, row);
            return;
        default:
            return;
    }
}

}  // namespace nodalyx
