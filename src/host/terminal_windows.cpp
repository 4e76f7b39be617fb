/*
 * Draws the screen on a console as coloured character cells, and writes it to a file or pipe as
 * plain UTF-8 rows. isConsole() decides this for each stream by itself and also steers the
 * character set of single lines. showDiagnostic() measures from the top of the current window, so
 * it has to follow showFinishedScreen() before the window scrolls.
 */
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/line_text.h"
#include "console/render.h"
#include "host/process.h"
#include "host/terminal.h"

namespace nodalyx {

namespace {

std::wstring utf16(std::string_view utf8) {
    // The first call only measures and the second fills the string. Empty input measures 0 and
    // gives an empty string, which showFinishedScreen() turns into a blank.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

bool isConsole(DWORD handle) {
    // GetConsoleMode() fails for a file or a pipe, which is what makes it a test for a console.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle), &mode) != 0;
}

}  // namespace

Charset terminalCharset() {
    return GetConsoleOutputCP() == CP_UTF8 || localeUsesUtf8() ? Charset::utf8 : Charset::cp437;
}

void showFinishedScreen(const Console& console) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsole(STD_OUTPUT_HANDLE)) {
        writeStandardOutput(renderPlain(console, Charset::utf8));
        return;
    }
    // The console's own cells: the PC text attributes are the console's attributes. NO_COLOR
    // (set and not empty) asks for the console's plain light grey on black instead.
    std::map<std::string, std::string> noColor = environmentVariables("NO_COLOR");
    // contains() comes first because operator[] would add a missing entry.
    bool plain = noColor.contains("NO_COLOR") && !noColor["NO_COLOR"].empty();
    std::vector<CHAR_INFO> cells(Console::rows * Console::columns);
    for (int row = 1; row <= Console::rows; ++row) {
        for (int column = 1; column <= Console::columns; ++column) {
            const Cell& c = console.cell(row, column);
            // Rows and columns count from 1 but cells from 0, so row 2, column 3 is cell `columns`
            // + 2. The attribute holds the foreground in its low four bits and the background in
            // the next three: 14 on 1 gives 14 + 16 = 30. A background of 8 or more loses its high
            // bit.
            CHAR_INFO& info =
                cells[static_cast<std::size_t>((row - 1) * Console::columns + column - 1)];
            std::wstring glyph = utf16(cp437Glyph(c.character));
            info.Char.UnicodeChar = glyph.empty() ? L' ' : glyph[0];
            // The PC's colour numbers are the console's attribute bits.
            info.Attributes =
                plain ? WORD{7}
                      : static_cast<WORD>((c.foreground & 15) | ((c.background & 7) << 4));
        }
    }
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(out, &screen);
    // Cell positions count from the top of the scroll-back buffer, not of the window. With the
    // window at row 100, the screen's first row goes to buffer row 100.
    SHORT top = screen.srWindow.Top;
    SMALL_RECT region{0, top, Console::columns - 1, static_cast<SHORT>(top + Console::rows - 1)};
    WriteConsoleOutputW(out, cells.data(), COORD{Console::columns, Console::rows}, COORD{0, 0},
                        &region);
    // Writing cells does not move the cursor, so it is placed here, with the 1-based position
    // turned into a 0-based one.
    SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(console.cursorColumn() - 1),
                                        static_cast<SHORT>(top + console.cursorRow() - 1)});
}

void showDiagnostic(const Console& console, std::string_view diagnostic) {
    const bool onConsole = isConsole(STD_ERROR_HANDLE);
    const Charset charset = onConsole ? terminalCharset() : Charset::utf8;
    std::string line = lineText(diagnostic, charset);
    // A process has one console: standard output and standard error on it are the same one,
    // and the screen was drawn at the top of its window.
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (onConsole && isConsole(STD_OUTPUT_HANDLE) &&
        GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) {
        // Bottom is inclusive: a window from 100 to 129 has 30 rows. The width is the buffer's,
        // since that is where a long line wraps, even if the window is narrower.
        const LineRoom room = roomBelowScreen(
            console, screen.srWindow.Bottom - screen.srWindow.Top + 1, screen.dwSize.X);
        if (room.rows <= 0) return;
        line = cutToRoom(line, room, charset == Charset::utf8 ? "\xE2\x80\xA6" : "...", charset);
    }
    writeStandardError(line + "\n");
}

void writeLine(StandardStream stream, std::string_view line) {
    const DWORD handle = stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    // The line end is added after lineText(), so it is not treated as part of the text.
    const std::string text =
        lineText(line, isConsole(handle) ? terminalCharset() : Charset::utf8) + "\n";
    if (stream == StandardStream::output) {
        writeStandardOutput(text);
    } else {
        writeStandardError(text);
    }
}

}  // namespace nodalyx
