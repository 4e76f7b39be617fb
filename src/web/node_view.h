// What the web status shows of one node: the display's texts, and the values behind them for
// programs, null (empty) wherever the display shows no number.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "nodes/run_state.h"

namespace nodalyx {

/// One node as the web status shows it, every text in UTF-8 with trailing blanks removed.
struct NodeView {
    int node = 0;
    bool hasCaller = false;
    std::string name;      ///< the Caller column's first line, as the display shows it
    std::string location;  ///< its second line
    std::optional<std::string> message;  ///< the node's message; empty when none is set
    std::string activity;
    std::optional<std::string> activityCode;  ///< the caller's status code; empty for none or NUL
    std::string callsText;
    std::optional<long> calls;  ///< the number the Calls column shows; empty for N/A
    std::string lastColumn;
    /// The number (level, speed) or yes/no (membership) the last column shows; monostate for
    /// N/A, Local or a level too long for the column.
    std::variant<std::monostate, long, bool> lastColumnValue;
};

/// Node `node` of a finished node table, seen from no node in particular.
NodeView nodeViewOf(const RunState& state, int node);

}  // namespace nodalyx
