/*
 * Sorts a node by its user index, the command-line node and the hidden user's index.
 */
#include "nodes/node_case.h"

#include "base/numeric_value.h"

namespace nodalyx {

NodeCase nodeCaseOf(std::int16_t userIndex, int node, float commandNode, double hiddenIndex) {
    bool hidden = static_cast<double>(userIndex) == hiddenIndex;
    if (userIndex >= 0) return hidden ? NodeCase::hiddenCaller : NodeCase::visibleCaller;
    if (static_cast<float>(node) != commandNode) return NodeCase::noCaller;
    // With HIDENUMB empty the hidden index is -1, so an entry of -1 here counts as hidden, while
    // -2 means logging on.
    return hidden ? NodeCase::noCallerCountedAsHidden : NodeCase::callerLoggingOn;
}

double hiddenIndexOf(const Settings& settings) {
    return numericValue(settings.HIDENUMB) - 1;
}

}  // namespace nodalyx
