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
///
/// The cells are kept as the PC's text memory keeps them: a character byte and an attribute
/// byte each, the foreground in the attribute's low four bits and the background in the next
/// three; the characters of a row lie side by side.
class Console {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    /// Every cell a light grey blank on black; cursor to row 1, column 1.
    Console();

    /// Every cell a space in the current background; cursor to row 1, column 1.
    void clearScreen();
    void locate(int row, int column);
    /// Sets the foreground, and the background when it is given.
    void setColor(int foreground, std::optional<int> background = std::nullopt);
    /// Writes from the cursor on; the cursor stays on the cell after the last character.
    void printText(std::string_view text);
    /// As printText, then the cursor goes to column 1 of the next row.
    void printLine(std::string_view text);

    Cell cell(int row, int column) const {
        const std::size_t at = indexOf(row, column);
        return {characters_[at], foregroundOf(attributes_[at]), backgroundOf(attributes_[at])};
    }
    /// The 80 characters of a row.
    std::string_view rowText(int row) const {
        return {reinterpret_cast<const char*>(characters_.data()) + indexOf(row, 1), columns};
    }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    int foreground() const { return foregroundOf(attribute_); }

private:
    static constexpr std::size_t cellCount = std::size_t{rows} * columns;

    /// Where the cell on `row` in `column` lies in the planes, which hold the rows in order.
    static std::size_t indexOf(int row, int column) {
        return static_cast<std::size_t>(row - 1) * columns + static_cast<std::size_t>(column - 1);
    }
    static unsigned char foregroundOf(unsigned char attribute) { return attribute & 15; }
    static unsigned char backgroundOf(unsigned char attribute) { return (attribute >> 4) & 7; }
    void newLine();

    std::array<unsigned char, cellCount> characters_;
    std::array<unsigned char, cellCount> attributes_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    unsigned char attribute_ = color::lightGray;  ///< the current colours, as a cell keeps them
};

}  // namespace nodalyx
