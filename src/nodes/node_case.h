// The case of a node (a caller, a hidden caller, no caller, a caller logging on).
#pragma once

#include <cstdint>
#include <string_view>

#include "config/column_mode.h"
#include "config/settings.h"

namespace nodalyx {

/// What a node shows, from its who's-online entry W, its number N, the command-line node and
/// the hidden user's index H.
enum class NodeCase {
    visibleCaller,            ///< W >= 0, W != H
    hiddenCaller,             ///< W >= 0, W == H
    noCaller,                 ///< W < 0, N != commandNode
    noCallerCountedAsHidden,  ///< W < 0, N == commandNode, W == H
    callerLoggingOn,          ///< W < 0, N == commandNode, W != H
};

/// Sorts a node into its case; every comparison is exact, fractions included.
NodeCase nodeCaseOf(std::int16_t userIndex, int node, float commandNode, double hiddenIndex);

/// Whether the case shows no caller on the node.
inline bool showsNoCaller(NodeCase c) {
    return c == NodeCase::hiddenCaller || c == NodeCase::noCaller ||
           c == NodeCase::noCallerCountedAsHidden;
}

/// The numeric value of HIDENUMB minus 1 (HIDENUMB counts users from 1): -1 when HIDENUMB is
/// empty, 0 or no number.
double hiddenIndexOf(const Settings& settings);

}  // namespace nodalyx
