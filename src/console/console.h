// The 80 x 25 PC text screen as a model: cells, cursor and colours.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nodalyx {

/// The 16 colours of the PC text screen.
namespace color {
inline constexpr int black = 0;
inline constexpr int lightGray = 7;
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightCyan = 11;
inline constexpr int lightRed = 12;
inline constexpr int yellow = 14;
}  // namespace color

/// One character cell: a code page 437 byte and its colours.
struct Cell {
    unsigned char character = ' ';
    unsigned char foreground = color::lightGray;  ///< 0 to 15
    unsigned char background = color::black;      ///< 0 to 7
    bool operator==(const Cell&) const = default;
};

/// The 80 x 25 PC text screen as a model: cells, a cursor and the current colours, changed by
/// the five console operations. Rows and columns count from 1. Renderers turn the finished
/// model into terminal output; tests read its cells.
class Console {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    /// Every cell a space in the current background; cursor to row 1, column 1.
    void clearScreen();
    void locate(int row, int column);
    /// Sets the foreground, and the background when it is given.
    void setColor(int foreground, std::optional<int> background = std::nullopt);
    /// Writes from the cursor on; the cursor stays on the cell after the last character.
    void printText(std::string_view text);
    /// As printText, then the cursor goes to column 1 of the next row.
    void printLine(std::string_view text);

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    /// The 80 characters of a row.
    std::string rowText(int row) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    int foreground() const { return foreground_; }

private:
    void newLine();
    /// `character` in the current colours.
    Cell cellOf(unsigned char character) const {
        return {character, static_cast<unsigned char>(foreground_),
                static_cast<unsigned char>(background_)};
    }

    std::array<std::array<Cell, columns>, rows> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = color::lightGray;
    int background_ = color::black;
};

}  // namespace nodalyx
