#include "console/console.h"

#include <algorithm>

namespace nodalyx {

Console::Console() {
    clearScreen();
}

void Console::clearScreen() {
    for (int row = 1; row <= rows; ++row)
        blankRow(row);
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
        const std::size_t from = static_cast<std::size_t>(cursorColumn_ - 1);
        const std::size_t count = std::min(text.size(), columns - from);
        const std::size_t row = static_cast<std::size_t>(cursorRow_ - 1);
        std::copy_n(text.data(), count, characters_[row].begin() + from);
        std::fill_n(attributes_[row].begin() + from, count, attribute_);
        cursorColumn_ += static_cast<int>(count);
        text.remove_prefix(count);
    }
}

void Console::printLine(std::string_view text) {
    printText(text);
    newLine();
}

void Console::blankRow(int row) {
    characters_[static_cast<std::size_t>(row - 1)].fill(' ');
    attributes_[static_cast<std::size_t>(row - 1)].fill(attribute_);
}

/// Column 1 of the next row; below the last row the screen scrolls up by one.
void Console::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < rows) {
        ++cursorRow_;
        return;
    }
    std::move(characters_.begin() + 1, characters_.end(), characters_.begin());
    std::move(attributes_.begin() + 1, attributes_.end(), attributes_.begin());
    blankRow(rows);
}

}  // namespace nodalyx
