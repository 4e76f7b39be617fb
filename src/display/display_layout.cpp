/*
 * Turns the settings and node numbers into the texts and the indent that the display files are
 * laid out with, keeping no state between calls. The title's text and its length are found
 * separately, and titleIndent needs both to centre the line or refuse it.
 */
#include "display/display_layout.h"

#include "base/number_text.h"
#include "base/run_error.h"
#include "base/whole_number.h"
#include "config/column_mode.h"

namespace nodalyx {

namespace {
constexpr int titleWidth = 47;
}  // namespace

std::string_view boardTitle(const Settings& settings) {
    if (!settings.ALTDISPL.empty()) return settings.ALTDISPL;
    if (!settings.BOARDNAM.empty()) return settings.BOARDNAM;
    return "The VELLORAN BBS";
}

std::string_view columnHeading(const Settings& settings) {
    return columnModeNames(columnModeOf(settings)).heading;
}

// Tests the settings in the same order as boardTitle, so that the length belongs to the text
// chosen there; a stored length of 0 falls back to the text's own size.
std::uint64_t boardTitleLength(const Settings& settings) {
    if (!settings.ALTDISPL.empty()) {
        return settings.ALTDISPLLength != 0 ? settings.ALTDISPLLength : settings.ALTDISPL.size();
    }
    if (!settings.BOARDNAM.empty()) {
        return settings.BOARDNAMLength != 0 ? settings.BOARDNAMLength : settings.BOARDNAM.size();
    }
    return boardTitle(settings).size();
}

int titleIndent(std::string_view title, std::uint64_t length) {
    // Also covers the default length of 0.
    if (length < title.size()) length = title.size();
    // Length 44 gives 1.5, so 2 spaces; 48 gives -0.5, which rounds to zero and passes; 49 gives
    // -1 and throws.
    double indent = roundHalfEven((titleWidth - static_cast<double>(length)) / 2);
    if (indent < 0) {
        throw RunError(errc::illegalFunctionCall, "writing the display files: the board title \"" +
                                                      shownText(title) + "\" has " +
                                                      std::to_string(length) +
                                                      " characters; at most 48 fit the title line");
    }
    return static_cast<int>(indent);
}

std::string nodeCell(int node) {
    // The number's text after two spaces when it is one digit, after one space otherwise, and
    // spaces after it to the cell's width.
    const NumberText number(static_cast<long>(node));
    const std::string_view text = number.view();
    std::string cell(nodeCellWidth, ' ');
    // The text brings its own leading space: " 7" has size 2 and starts at 2, " 12" has size 3 and
    // starts at 1.
    const std::size_t at = text.size() == 2 ? 2 : 1;
    text.copy(cell.data() + at, nodeCellWidth - at);
    return cell;
}

std::string nodeText(float commandNode) {
    std::string text = numberText(commandNode);
    // Text starting with anything but a space is kept whole.
    return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace nodalyx
