// The node table: one row per node with the fields the display files show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/fixed_text.h"
#include "config/settings.h"

namespace nodalyx {

/// What the display shows of one node, and the raw values its texts are made from. Text
/// fields hold NUL characters until first stored into.
struct NodeRow {
    std::int16_t userIndex = 0;  ///< from the who's-online file; negative: nobody
    FixedText<1> statusCode;
    FixedText<20> activityText;
    FixedText<30> callerName;
    FixedText<30> callerLocation;
    std::int16_t callCount = 0;
    FixedText<5> callsText;
    std::int16_t securityLevel = 0;
    FixedText<5> modeText;
    FixedText<29> nodeMessage;
    std::string nodePath;
};

/// One row per node, row n for node n, numbered 1 to 99.
class NodeTable {
public:
    NodeRow& row(int node) { return rows_[static_cast<std::size_t>(node - 1)]; }
    const NodeRow& row(int node) const { return rows_[static_cast<std::size_t>(node - 1)]; }

private:
    std::array<NodeRow, maxNodes> rows_;
};

}  // namespace nodalyx
