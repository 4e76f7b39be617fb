#include "console/render.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/cp437.h"

namespace nodalyx {

namespace {

constexpr int ansiColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// The most bytes one cell takes in UTF-8 (a glyph of the upper half of code page 437).
constexpr std::size_t glyphBytes = 3;

/// A row as a clear leaves it: every character a blank.
constexpr std::array<char, Console::columns> blankCharacters = [] {
    std::array<char, Console::columns> blanks{};
    blanks.fill(' ');
    return blanks;
}();

void appendNumber(std::string& out, int number) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

/// The select-graphic-rendition sequence of a cell's colours: all attributes reset, the
/// foreground, and the background unless it is black (the terminal's own).
void appendSgr(std::string& out, const Cell& cell) {
    out += "\x1b[0;";
    appendNumber(out, ansiColorOfPc[cell.foreground & 7] + (cell.foreground >= 8 ? 90 : 30));
    if (cell.background != color::black) {
        out += ';';
        appendNumber(out, 40 + ansiColorOfPc[cell.background & 7]);
    }
    out += 'm';
}

bool sameColours(const Cell& a, const Cell& b) {
    return a.foreground == b.foreground && a.background == b.background;
}

/// The cursor moved to a row and column.
void appendCursorPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

constexpr bool isPrintableAscii(char c) {
    return c >= 0x20 && c < 0x7F;
}

/// A row's characters from `to` on, into room made beforehand (glyphBytes a character):
/// printable ASCII as it is, every other byte as `charset` shows it. Returns the end of what
/// was written.
char* writeCharacters(char* to, std::string_view characters, Charset charset) {
    for (char c : characters) {
        if (isPrintableAscii(c)) {
            *to++ = c;
        } else {
            for (char byte : cp437Shown(static_cast<unsigned char>(c), charset))
                *to++ = byte;
        }
    }
    return to;
}

void appendCharacters(std::string& out, std::string_view characters, Charset charset) {
    const std::size_t start = out.size();
    out.resize(start + characters.size() * glyphBytes);
    char* end = writeCharacters(out.data() + start, characters, charset);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

/// Columns 1 to the last cell that shows something (a character or a coloured background).
int usedWidth(const Console& console, int row) {
    int width = Console::columns;
    while (width > 0) {
        const Cell c = console.cell(row, width);
        if (c.character != ' ' && c.character != 0) break;
        if (c.background != color::black) break;
        --width;
    }
    return width;
}

/// Columns 1 to the last cell with a character other than a blank or NUL.
int textWidth(const Console& console, int row) {
    const std::string_view characters = console.rowText(row);
    if (characters == std::string_view(blankCharacters.data(), blankCharacters.size())) return 0;
    int width = Console::columns;
    while (width > 0) {
        const char c = characters[static_cast<std::size_t>(width - 1)];
        if (c != ' ' && c != 0) break;
        --width;
    }
    return width;
}

}  // namespace

std::string renderAnsi(const Console& console, Charset charset, Colours colours) {
    const bool coloured = colours == Colours::shown;
    std::string out;
    out.reserve(Console::rows * (Console::columns * glyphBytes + 16));
    out += coloured ? "\x1b[0m\x1b[2J\x1b[H" : "\x1b[2J\x1b[H";
    for (int row = 1; row <= Console::rows; ++row) {
        const int width = usedWidth(console, row);
        if (width == 0) continue;
        appendCursorPosition(out, row, 1);
        const std::string_view characters = console.rowText(row);
        // Each run of cells in the same colours: the colours once, then the run's characters.
        for (int column = 1; column <= width;) {
            const Cell first = console.cell(row, column);
            int end = column + 1;
            while (end <= width && (!coloured || sameColours(console.cell(row, end), first)))
                ++end;
            if (coloured) appendSgr(out, first);
            appendCharacters(out,
                             characters.substr(static_cast<std::size_t>(column - 1),
                                               static_cast<std::size_t>(end - column)),
                             charset);
            column = end;
        }
    }
    if (coloured) out += "\x1b[0m";
    appendCursorPosition(out, console.cursorRow(), console.cursorColumn());
    return out;
}

std::string renderPlain(const Console& console, Charset charset) {
    std::array<int, Console::rows + 1> widths{};
    int first = 0;
    int last = 0;
    for (int row = 1; row <= Console::rows; ++row) {
        widths[static_cast<std::size_t>(row)] = textWidth(console, row);
        if (widths[static_cast<std::size_t>(row)] == 0) continue;
        if (first == 0) first = row;
        last = row;
    }
    std::string out;
    if (first == 0) return out;
    out.reserve(static_cast<std::size_t>(last - first + 1) * (Console::columns * glyphBytes + 1));
    for (int row = first; row <= last; ++row) {
        const std::size_t width = static_cast<std::size_t>(widths[static_cast<std::size_t>(row)]);
        appendCharacters(out, console.rowText(row).substr(0, width), charset);
        out += '\n';
    }
    return out;
}

bool screenDrawnInPlace(const ScreenOutput& output) {
    return output.terminal && output.term != "dumb";
}

std::string renderFinishedScreen(const Console& console, const ScreenOutput& output) {
    if (!screenDrawnInPlace(output)) return renderPlain(console, output.charset);
    return renderAnsi(console, output.charset,
                      output.noColor.empty() ? Colours::shown : Colours::none);
}

LineRoom roomBelowScreen(const Console& console, int rows, int columns) {
    const int cursorRow = std::min(console.cursorRow(), rows);
    return {rows - cursorRow, columns, std::min(console.cursorColumn(), columns)};
}

}  // namespace nodalyx
