// The kind of the display's last column (level, speed or membership), decided from OPERMODE
// in this one place, with the texts that name it.
#pragma once

#include <string_view>

#include "config/settings.h"

namespace nodalyx {

/// The kind of the display's last column.
enum class ColumnMode { level, speed, member };

/// From OPERMODE in upper case, compared whole: "S" level, "C" speed, "M" member, anything
/// else level.
ColumnMode columnModeOf(std::string_view operMode);

/// The board's last column, from its OPERMODE.
inline ColumnMode columnModeOf(const Settings& settings) {
    return columnModeOf(settings.OPERMODE);
}

/// How a column kind is named: its 8-character heading on the display, and its name in the
/// web status ("level", "speed", "member").
struct ColumnModeNames {
    std::string_view heading;
    std::string_view name;
};
ColumnModeNames columnModeNames(ColumnMode mode);

}  // namespace nodalyx
