/*
 * Turns the raw values the earlier reads left in a row into its activity and calls texts, and
 * gives a node that shows no caller its fixed texts. It has to follow the first pass, which
 * supplies the call count. One node or all of them go through the same row function, so a row
 * finishes alike either way.
 */
#include "base/number_text.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"

namespace nodalyx {

namespace {

constexpr std::string_view loggingOn = "Logging On";
constexpr std::string_view notAvailable = "  N/A";
constexpr std::size_t callsWidth = 5;

void finishRowWithoutCaller(NodeRow& row) {
    row.callerName.store("No Caller On This Node");
    // A NUL in first place means the node has no message of its own.
    if (row.nodeMessage.first() != '\0') {
        row.callerLocation.store(row.nodeMessage.view());
    } else {
        row.callerLocation.store("No Message In Config File");
    }
    row.activityText.store("None");
    row.callsText.store(notAvailable);
    row.modeText.store(notAvailable);
}

/// The second pass for one node, HIDENUMB's user index found once for the pass.
void finishRow(RunState& state, int node, double hiddenIndex) {
    NodeRow& row = state.nodes.row(node);
    switch (nodeCaseOf(row.userIndex, node, state.commandNode, hiddenIndex)) {
        case NodeCase::visibleCaller:
            row.callsText.store(callsTextFor(row.callCount));
            row.activityText.store(activityTextFor(row.statusCode.first()));
            // Comes after the status text so as to replace it: at the command-line node even a
            // caller with a who's-online entry shows as logging on.
            if (static_cast<float>(node) == state.commandNode) row.activityText.store(loggingOn);
            return;
        case NodeCase::callerLoggingOn:
            row.activityText.store(loggingOn);
            row.callsText.store(callsTextFor(row.callCount));
            return;
        // A hidden caller lands here too, so that node looks just like an empty one.
        default:
            finishRowWithoutCaller(row);
            return;
    }
}

}  // namespace

std::string_view activityTextFor(char statusCode) {
    switch (statusCode) {
        case '\0':
            return "Available For Chat";
        case 'D':
            return "Operating A Door";
        case 'T':
            return "Transmitting A File";
        case 'R':
            return "Using Message Area";
        case 'N':
        case 'W':
            return "In A Node Chat";
        case 'C':
            return "In Chat With Sysop";
        case 'U':
            return "Unavailable For Chat";
        case 'M':
            return "BBS Maintenance";
        default:
            return "Unknown Activity";
    }
}

std::string callsTextFor(std::int16_t count) {
    if (count < 0) return std::string(notAvailable);
    // The stored count leaves out the present call: 41 shows as 42, and 32767 as 32768, which
    // still fits five characters.
    return std::string(NumberText(static_cast<long>(count) + 1).cell(callsWidth));
}

void finishNodeRow(RunState& state, int node) {
    finishRow(state, node, hiddenIndexOf(state.settings));
}

void finishNodeRows(RunState& state) {
    const double hiddenIndex = hiddenIndexOf(state.settings);
    for (int n = 1; n <= state.settings.NUMNODES; ++n)
        finishRow(state, n, hiddenIndex);
}

}  // namespace nodalyx
