/*
 * Turns OPERMODE into a column kind, taking either letter case, and a kind into its texts.
 */
#include "config/column_mode.h"

namespace nodalyx {

ColumnMode columnModeOf(std::string_view operMode) {
    if (operMode == "C" || operMode == "c") return ColumnMode::speed;
    if (operMode == "M" || operMode == "m") return ColumnMode::member;
    return ColumnMode::level;
}

ColumnModeNames columnModeNames(ColumnMode mode) {
    switch (mode) {
        case ColumnMode::speed:
            return {"  Speed ", "speed"};
        case ColumnMode::member:
            return {" Member ", "member"};
        // Level shares the final return, so a value outside the enumerators also gets level's
        // names.
        case ColumnMode::level:
            break;
    }
    return {"  Level ", "level"};
}

}  // namespace nodalyx
