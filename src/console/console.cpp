#include "console/console.h"

#include <algorithm>

namespace nodalyx {

Console::Console() {
    clearScreen();
}

void Console::clearScreen() {
    characters_.fill(' ');
    attributes_.fill(attribute_);
    locate(1, 1);
}

void Console::locate(int row, int column) {
    cursorRow_ = std::clamp(row, 1, rows);
    cursorColumn_ = std::clamp(column, 1, columns);
}

void Console::setColor(int foreground, std::optional<int> background) {
    const int back = background ? (*background & 7) : backgroundOf(attribute_);
    attribute_ = static_cast<unsigned char>((foreground & 15) | (back << 4));
}

void Console::printText(std::string_view text) {
    // The text a row at a time: the part that fits from the cursor to the row's end, then on
    // the next row.
    while (!text.empty()) {
        if (cursorColumn_ > columns) newLine();
        const std::size_t count =
            std::min(text.size(), static_cast<std::size_t>(columns - cursorColumn_ + 1));
        const std::size_t at = indexOf(cursorRow_, cursorColumn_);
        std::copy_n(text.data(), count, characters_.begin() + at);
        std::fill_n(attributes_.begin() + at, count, attribute_);
        cursorColumn_ += static_cast<int>(count);
        text.remove_prefix(count);
    }
}

void Console::printLine(std::string_view text) {
    printText(text);
    newLine();
}

/// Column 1 of the next row; below the last row the screen scrolls up by one.
void Console::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < rows) {
        ++cursorRow_;
        return;
    }
    std::copy(characters_.begin() + columns, characters_.end(), characters_.begin());
    std::copy(attributes_.begin() + columns, attributes_.end(), attributes_.begin());
    std::fill(characters_.end() - columns, characters_.end(), ' ');
    std::fill(attributes_.end() - columns, attributes_.end(), attribute_);
}

}  // namespace nodalyx
