#include "nodes/node_case.h"

#include "text/numeric_value.h"

namespace nodalyx {

NodeCase nodeCaseOf(std::int16_t userIndex, int node, float commandNode, double hiddenIndex) {
    bool hidden = static_cast<double>(userIndex) == hiddenIndex;
    if (userIndex >= 0) return hidden ? NodeCase::hiddenCaller : NodeCase::visibleCaller;
    if (static_cast<float>(node) != commandNode) return NodeCase::noCaller;
    return hidden ? NodeCase::noCallerCountedAsHidden : NodeCase::callerLoggingOn;
}

double hiddenIndexOf(const Settings& settings) {
    return numericValue(settings.HIDENUMB) - 1;
}

ColumnMode columnModeOf(std::string_view operMode) {
    if (operMode == "C" || operMode == "c") return ColumnMode::speed;
    if (operMode == "M" || operMode == "m") return ColumnMode::member;
    return ColumnMode::level;
}

}  // namespace nodalyx
