#include "display/display_layout.h"

#include "nodes/node_case.h"
#include "platform/run_error.h"
#include "text/fixed_text.h"
#include "text/number_text.h"
#include "text/whole_number.h"

namespace nodalyx {

namespace {
constexpr int titleWidth = 47;
}

std::string_view boardTitle(const Settings& settings) {
    if (!settings.ALTDISPL.empty()) return settings.ALTDISPL;
    if (!settings.BOARDNAM.empty()) return settings.BOARDNAM;
    return "The VELLORAN BBS";
}

std::string_view columnHeading(const Settings& settings) {
    switch (columnModeOf(settings.OPERMODE)) {
        case ColumnMode::speed:
            return "  Speed ";
        case ColumnMode::member:
            return " Member ";
        case ColumnMode::level:
            break;
    }
    return "  Level ";
}

int titleIndent(std::string_view title) {
    double indent = roundHalfEven((titleWidth - static_cast<double>(title.size())) / 2);
    if (indent < 0) {
        throw RunError(errc::illegalFunctionCall, "writing the display files: the board title \"" +
                                                      std::string(title) + "\" has " +
                                                      std::to_string(title.size()) +
                                                      " characters; at most 48 fit the title line");
    }
    return static_cast<int>(indent);
}

std::string nodeCell(int node) {
    std::string number = numberText(static_cast<long>(node));
    FixedText<6> cell((number.size() == 2 ? "  " : " ") + number);
    return std::string(cell.view());
}

std::string nodeText(float commandNode) {
    std::string text = numberText(commandNode);
    return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace nodalyx
