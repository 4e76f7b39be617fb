// The layout pieces of the display files: the title, its indent and the last column's heading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace nodalyx {

/// The board's name in the title: ALTDISPL, else BOARDNAM, else "The VELLORAN BBS".
std::string_view boardTitle(const Settings& settings);

/// The heading of the last column, 8 characters, by OPERMODE.
std::string_view columnHeading(const Settings& settings);

/// The length of the title as written (a long one is kept only in part).
std::uint64_t boardTitleLength(const Settings& settings);

/// Spaces before the title: (47 - title length) / 2, halves to even. Throws RunError 5 when
/// that is negative. `length` is the title's length as written when only part of it is kept.
int titleIndent(std::string_view title, std::uint64_t length = 0);

/// The width of a row's node number cell.
constexpr std::size_t nodeCellWidth = 6;

/// The node number cell of a row, nodeCellWidth characters ("   7  ", "  12  ").
std::string nodeCell(int node);

/// The node number in the display file names: its number text without the leading space.
std::string nodeText(float commandNode);

}  // namespace nodalyx
