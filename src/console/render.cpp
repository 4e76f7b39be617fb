#include "console/render.h"

#include "base/cp437.h"

namespace nodalyx {

namespace {

constexpr int ansiColorOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgrFor(const Cell& cell) {
    int fg = ansiColorOfPc[cell.foreground & 7] + (cell.foreground >= 8 ? 90 : 30);
    std::string sgr = "\x1b[0;" + std::to_string(fg);
    if (cell.background != color::black)
        sgr += ";" + std::to_string(40 + ansiColorOfPc[cell.background & 7]);
    return sgr + "m";
}

void appendCharacter(std::string& out, unsigned char c, bool utf8) {
    if (utf8) {
        out += cp437Glyph(c);
    } else {
        out += static_cast<char>(c < 0x20 ? ' ' : c);
    }
}

/// Columns 1 to the last cell that shows something (a character or a coloured background).
int usedWidth(const Console& console, int row) {
    int width = Console::columns;
    while (width > 0) {
        const Cell& c = console.cell(row, width);
        if (c.character != ' ' && c.character != 0) break;
        if (c.background != color::black) break;
        --width;
    }
    return width;
}

/// Columns 1 to the last cell with a character other than a blank or NUL.
int textWidth(const Console& console, int row) {
    int width = Console::columns;
    while (width > 0) {
        const unsigned char c = console.cell(row, width).character;
        if (c != ' ' && c != 0) break;
        --width;
    }
    return width;
}

}  // namespace

std::string renderAnsi(const Console& console, bool utf8, Colours colours) {
    const bool coloured = colours == Colours::shown;
    std::string out = coloured ? "\x1b[0m\x1b[2J\x1b[H" : "\x1b[2J\x1b[H";
    for (int row = 1; row <= Console::rows; ++row) {
        int width = usedWidth(console, row);
        if (width == 0) continue;
        out += "\x1b[" + std::to_string(row) + ";1H";
        std::string current;
        for (int column = 1; column <= width; ++column) {
            const Cell& c = console.cell(row, column);
            std::string sgr = sgrFor(c);
            if (coloured && sgr != current) out += current = sgr;
            appendCharacter(out, c.character, utf8);
        }
    }
    if (coloured) out += "\x1b[0m";
    out += "\x1b[" + std::to_string(console.cursorRow()) + ";" +
           std::to_string(console.cursorColumn()) + "H";
    return out;
}

std::string renderPlain(const Console& console, bool utf8) {
    int first = 1;
    int last = Console::rows;
    while (first <= last && textWidth(console, first) == 0)
        ++first;
    while (last >= first && textWidth(console, last) == 0)
        --last;
    std::string out;
    for (int row = first; row <= last; ++row) {
        const int width = textWidth(console, row);
        for (int column = 1; column <= width; ++column)
            appendCharacter(out, console.cell(row, column).character, utf8);
        out += '\n';
    }
    return out;
}

std::string renderFinishedScreen(const Console& console, const ScreenOutput& output) {
    if (!output.terminal || output.term == "dumb") return renderPlain(console, output.utf8);
    return renderAnsi(console, output.utf8,
                      output.noColor.empty() ? Colours::shown : Colours::none);
}

}  // namespace nodalyx
