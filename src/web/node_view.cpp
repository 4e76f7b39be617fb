/*
 * Turns one row of a run's node table into the texts and values that the web status shows. The
 * texts lose their trailing blanks and go from code page 437 to UTF-8. The numbers are read back
 * from the same column text, so a value agrees with the text beside it. The node's case decides
 * whether there is a caller, and the column mode decides how the last column is read.
 */
#include "web/node_view.h"

#include <charconv>

#include "base/cp437.h"
#include "config/column_mode.h"
#include "nodes/node_case.h"

namespace nodalyx {

namespace {

std::string_view trimmed(std::string_view text) {
    // The length is given because the literal holds a NUL, at which a plain C string would end.
    constexpr std::string_view blanks(" \0", 2);
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string displayText(std::string_view field) {
    std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
    return cp437ToUtf8(end == std::string_view::npos ? std::string_view()
                                                     : field.substr(0, end + 1));
}

/// The whole number a column's text shows ("   42", "-5", "28800"), or none ("  N/A", "Local",
/// "*****", " 96a0").
std::optional<long> numberShown(std::string_view field) {
    std::string_view text = trimmed(field);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole trimmed text: "96a0" parses as 96 but stops at the "a", so it
    // gives none, as does a value too large for long.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

}  // namespace

NodeView nodeViewOf(const RunState& state, int node) {
    const NodeRow& row = state.nodes.row(node);
    NodeView view;
    view.node = node;
    view.hasCaller = !showsNoCaller(
        nodeCaseOf(row.userIndex, node, state.commandNode, hiddenIndexOf(state.settings)));
    view.name = displayText(row.callerName.view());
    view.location = displayText(row.callerLocation.view());
    if (row.nodeMessage.first() != '\0') view.message = displayText(row.nodeMessage.view());
    view.activity = displayText(row.activityText.view());
    char code = row.statusCode.first();
    if (view.hasCaller && code != '\0') view.activityCode = cp437ToUtf8(std::string_view(&code, 1));
    view.callsText = displayText(row.callsText.view());
    view.calls = numberShown(row.callsText.view());
    view.lastColumn = displayText(row.modeText.view());
    std::string_view shown = trimmed(row.modeText.view());
    if (columnModeOf(state.settings) == ColumnMode::member) {
        // Any other text leaves the value at monostate, which is distinct from false.
        if (shown == "Yes" || shown == "No") view.lastColumnValue = shown == "Yes";
    } else if (std::optional<long> number = numberShown(row.modeText.view())) {
        view.lastColumnValue = *number;
    }
    return view;
}

}  // namespace nodalyx
