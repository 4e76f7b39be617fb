#include "console/console.h"

#include <algorithm>

namespace nodalyx {

void Console::clearScreen() {
    std::array<Cell, columns> blankRow;
    blankRow.fill(cellOf(' '));
    cells_.fill(blankRow);
    locate(1, 1);
}

void Console::locate(int row, int column) {
    cursorRow_ = std::clamp(row, 1, rows);
    cursorColumn_ = std::clamp(column, 1, columns);
}

void Console::setColor(int foreground, std::optional<int> background) {
    foreground_ = foreground & 15;
    if (background) background_ = *background & 7;
}

void Console::printText(std::string_view text) {
    for (char c : text) {
        if (cursorColumn_ > columns) newLine();
        cells_[cursorRow_ - 1][cursorColumn_ - 1] = cellOf(static_cast<unsigned char>(c));
        ++cursorColumn_;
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
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(cellOf(' '));
}

std::string Console::rowText(int row) const {
    const auto& cells = cells_[row - 1];
    std::string text(cells.size(), ' ');
    for (std::size_t i = 0; i < cells.size(); ++i)
        text[i] = static_cast<char>(cells[i].character);
    return text;
}

}  // namespace nodalyx
