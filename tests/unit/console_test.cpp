/*
 * Checks the text-mode console model, the screens drawn on it and the output made from it. Screen
 * tests draw on a Console and compare it with lists of coloured pieces, which are built from a
 * shared banner plus the rows of one message. Render tests turn a drawn console into plain or ANSI
 * text in several character sets and look at the bytes. The remaining tests cover the room left
 * below a screen, and wrapping, scrolling and clearing.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/error_trap.h"
#include "console/render.h"
#include "console/screens.h"

namespace nodalyx {
namespace {

/// What a screen shows: its text rows, trailing blanks removed, with the colour of each cell.
struct Expected {
    // Rows and columns count from 1, as in the console's own cell lookup.
    int row;
    int column;
    std::vector<std::pair<int, std::string>> pieces;  ///< colour, text (code page 437)
};

// The column runs on from piece to piece, so each piece starts right where the one before it
// ended.
void expectPieces(const Console& console, const Expected& e) {
    int column = e.column;
    for (const auto& [colour, text] : e.pieces) {
        for (char c : text) {
            const Cell& cell = console.cell(e.row, column);
            // Line-drawing characters lie above 7F and would turn negative where char is signed,
            // so the byte is made unsigned before it is compared.
            EXPECT_EQ(cell.character, static_cast<unsigned char>(c))
                << "row " << e.row << " column " << column;
            EXPECT_EQ(cell.foreground, colour) << "row " << e.row << " column " << column;
            EXPECT_EQ(cell.background, color::black);
            ++column;
        }
    }
}

/// Every cell not named by `shown` is a blank.
void expectOnlyThese(const Console& console, const std::vector<Expected>& shown) {
    // One row more than the screen has, so that rows can be indexed from 1; entry 0 stays unused.
    std::vector<std::string> rows(Console::rows + 1, std::string(Console::columns, ' '));
    for (const Expected& e : shown) {
        int column = e.column;
        for (const auto& piece : e.pieces) {
            // Column 1 is offset 0 in the string. As many characters are replaced as are put in,
            // so the row keeps its full width as long as the piece ends within it.
            rows[e.row].replace(column - 1, piece.second.size(), piece.second);
            column += static_cast<int>(piece.second.size());
        }
    }
    // The text of the whole screen is compared first, which catches leftovers anywhere. Colours
    // are then checked only for the listed pieces, not for the blanks around them.
    for (int r = 1; r <= Console::rows; ++r)
        EXPECT_EQ(console.rowText(r), rows[r]) << "row " << r;
    for (const Expected& e : shown)
        expectPieces(console, e);
}

// The inner width of the banner box. With its two corners the box takes 47 columns, 15 to 61, and
// the text between the side borders must fill exactly 45, as in 16 + 12 + 17 for the board name
// row.
const std::string hline(45, '\xC4');

// Rows 6 to 12, which stand at the top of each full screen tested here; the message titles follow
// on row 13.
std::vector<Expected> banner() {
    return {
        {6, 23, {{12, "-=\xF0  "}, {14, "NODALYX version 1.2"}, {12, "  \xF0=-"}}},
        {7, 15, {{9, "\xDA" + hline + "\xBF"}}},
        {8,
         15,
         {{9, "\xB3"},
          {11, std::string(16, ' ') + "VELLORAN BBS" + std::string(17, ' ')},
          {9, "\xB3"}}},
        {9, 15, {{9, "\xB3"}, {14, "   Node 1  Dial-up (555) 010-2201  28800 bps "}, {9, "\xB3"}}},
        {10, 15, {{9, "\xB3"}, {10, "   Node 2  Dial-up (555) 010-2202  14400 bps "}, {9, "\xB3"}}},
        {11, 15, {{9, "\xB3"}, {14, "   Node 3  Dial-up (555) 010-2203   9600 bps "}, {9, "\xB3"}}},
        {12, 15, {{9, "\xC0" + hline + "\xD9"}}},
    };
}

// The column is that of the left mark, which is three characters wide: with column 20 the title
// text starts at 23. Titles bring their own space at either end.
Expected titleRow(int column, const std::string& title) {
    return {13, column, {{12, "-=\xF0"}, {14, title}, {12, "\xF0=-"}}};
}

// The base list is taken as a copy, so the caller's list stays as it was, and calls can be nested
// to join several parts.
std::vector<Expected> with(std::vector<Expected> base, const std::vector<Expected>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST(ConsoleScreens, BannerAloneLeavesCursorOnRow13InLightBlue) {
    Console console;
    // Text left from earlier must vanish, which shows that the banner clears the screen before it
    // draws.
    console.printText("whatever was there before");
    showTitleBanner(console);
    expectOnlyThese(console, banner());
    // The cursor has to end up here because the message title is drawn on row 13 next.
    EXPECT_EQ(console.cursorRow(), 13);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.foreground(), 9);
}

// Both start-up message boxes end with these rows. The syntax screen has the same wording higher
// up, on rows 14, 15 and 17, and so keeps its own list.
const std::vector<Expected> usageAt20 = {
    {20, 24, {{14, "The correct command line use"}}},
    {21, 24, {{14, "for NODALYX is as follows."}}},
    {22, 15, {{14, "NODALYX <Full Path To Config File> <Nodenumber>"}}},
};

TEST(ConsoleScreens, StartUpMessageBoxes) {
    Console console;
    showMessageBox(console, configurationFileNotFoundScreen());
    expectOnlyThese(console, with(with(banner(), {titleRow(20, " Configuration File Not Found "),
                                                  {15, 24, {{11, "Make sure that you have used"}}},
                                                  {16, 24, {{11, "the correct command line and"}}},
                                                  {17, 24, {{11, "that the configuration file"}}},
                                                  {18, 24, {{11, "is in the location defined."}}}}),
                                  usageAt20));
    // The colour of the last usage line stays in force after the box is drawn.
    EXPECT_EQ(console.foreground(), 14);

    // Drawn over the first box on purpose. Row 18 is now shorter, so the end of "is in the
    // location defined." would show if the old screen were not cleared.
    showMessageBox(console, numberOfNodesImproperlyDefinedScreen());
    expectOnlyThese(console,
                    with(with(banner(), {titleRow(17, " Number Of Nodes Improperly Defined "),
                                         {15, 24, {{11, "Make sure that you have used"}}},
                                         {16, 24, {{11, "the correct command line and"}}},
                                         {17, 24, {{11, "that the number of nodes is"}}},
                                         {18, 24, {{11, "between 1 and 255."}}}}),
                         usageAt20));
}

TEST(ConsoleScreens, SyntaxScreenWithItsTwoClosings) {
    const std::vector<Expected> syntax = {
        titleRow(20, " Improper Command Line Syntax "),
        {14, 24, {{14, "The correct command line use"}}},
        {15, 24, {{14, "for NODALYX is as follows."}}},
        {17, 15, {{14, "NODALYX <Full Path To Config File> <Nodenumber>"}}},
    };
    Console console;
    // The banner must come first and the closing lines last, since each step goes on from the
    // cursor and colour the one before it left. The closings rely on row 19, column 24 and colour
    // 11, which the checks below pin down.
    showTitleBanner(console);
    showSyntaxScreen(console);
    EXPECT_EQ(console.cursorRow(), 19);
    EXPECT_EQ(console.cursorColumn(), 24);
    EXPECT_EQ(console.foreground(), 11);
    showEmptyCommandLineLines(console);
    expectOnlyThese(
        console, with(with(banner(), syntax), {{19, 24, {{11, "It looks like you ran it with"}}},
                                               {20, 24, {{11, "nothing on the command line."}}}}));

    // The banner clears the first closing. Without that, the final "ne." of "nothing on the
    // command line." would stick out behind the shorter "only one parameter on the".
    showTitleBanner(console);
    showSyntaxScreen(console);
    showSingleParameterLines(console);
    expectOnlyThese(console,
                    with(with(banner(), syntax), {{19, 24, {{11, "It looks like you ran it with"}}},
                                                  {20, 24, {{11, "only one parameter on the"}}},
                                                  {21, 24, {{11, "command line."}}}}));
}

TEST(ConsoleScreens, ErrorTrapChoosesTheScreenByCode) {
    const std::vector<Expected> unable = {titleRow(19, " Unable To Find Or Create File "),
                                          {15, 24, {{11, "Check to make sure that you"}}},
                                          {16, 24, {{11, "have the DISPLAY directory."}}},
                                          {17, 24, {{11, "the WORK directory, and the"}}},
                                          {18, 24, {{11, "Spitfire HOME directories"}}},
                                          {19, 24, {{11, "properly defined in the"}}},
                                          {20, 24, {{11, "configuration file."}}}};
    const std::vector<Expected> denied = {titleRow(24, " File Access Denied "),
                                          {15, 24, {{11, "One of the data files is in"}}},
                                          {16, 24, {{11, "use. This problem should be"}}},
                                          {17, 24, {{11, "gone the next time the"}}},
                                          {18, 24, {{11, "program runs."}}}};
    const std::vector<Expected> undefined = {titleRow(26, " Undefined Error "),
                                             {15, 24, {{11, "The program has encountered"}}},
                                             {16, 24, {{11, "an undefined error. Check"}}},
                                             {17, 24, {{11, "your configuration file and"}}},
                                             {18, 24, {{11, "the command line."}}}};
    // Of the codes tried, only 53 and 70 have a screen of their own. The others share the
    // undefined error screen, among them 5, 9 and 62, which configuration reading and the node
    // count check raise.
    const std::pair<int, const std::vector<Expected>*> cases[] = {
        {53, &unable},   {70, &denied},    {76, &undefined}, {62, &undefined},
        {5, &undefined}, {75, &undefined}, {61, &undefined}, {9, &undefined}};
    for (auto [code, screen] : cases) {
        Console console;
        // The trap draws the banner itself, so it works on an untouched console.
        handleRunError(console, code);
        expectOnlyThese(console, with(banner(), *screen));
    }
}

TEST(ConsoleRender, PlainTextKeepsOnlyTheRowsThatSaySomething) {
    Console console;
    showMessageBox(console, configurationFileNotFoundScreen());
    std::string plain = renderPlain(console, Charset::utf8);
    // Rows 1 to 5 are blank and left out, so the output opens with row 6. Its 22 leading spaces
    // stay, which keeps the text at column 23.
    EXPECT_EQ(plain.substr(0, plain.find('\n')),
              "                      -=≡  NODALYX version 1.2  ≡=-");
    // The search starts before the final line end and so finds the start of the last line. That is
    // row 22, as the blank rows below it are dropped.
    EXPECT_EQ(plain.substr(plain.rfind('\n', plain.size() - 2) + 1),
              "              NODALYX <Full Path To Config File> <Nodenumber>\n");
    EXPECT_NE(plain.find("\n\n                       Make sure"), std::string::npos);  // row 14
    std::string raw = renderPlain(console, Charset::cp437);
    EXPECT_NE(raw.find("-=\xF0  NODALYX"), std::string::npos);
}

TEST(ConsoleRender, AnsiDrawsColoursAndRestoresTheTerminal) {
    Console console;
    showTitleBanner(console);
    std::string ansi = renderAnsi(console, Charset::utf8);
    // Eleven bytes: four to reset the colours, four to clear the screen and three to move to the
    // top left.
    EXPECT_EQ(ansi.substr(0, 11), "\x1b[0m\x1b[2J\x1b[H");
    // Red and blue swap places between the console's colour numbers and the ANSI ones. Colour 12
    // is bright plus 4 and becomes 91; colour 14 is bright plus 6 and becomes 93.
    EXPECT_NE(
        ansi.find("\x1b[6;1H\x1b[0;37m                      \x1b[0;91m-=≡  \x1b[0;93mNODALYX"),
        std::string::npos);
    // The colours are reset and the cursor goes back to where the banner left it, so later output
    // continues from there.
    EXPECT_EQ(ansi.substr(ansi.size() - 11), "\x1b[0m\x1b[13;1H");
}

TEST(ConsoleRender, NoColorAndDumbTerminalsAsCommandLineToolsHaveThem) {
    Console console;
    showTitleBanner(console);
    showMessageBox(console, configurationFileNotFoundScreen());  // a screen with a coloured box
    struct Case {
        ScreenOutput output;
        std::string expected;
    };
    const std::string ansi = renderAnsi(console, Charset::utf8);
    const std::string plain = renderPlain(console, Charset::utf8);
    // The order of the checks matters: without a terminal the output is plain whatever the rest
    // says, then TERM=dumb also gives plain rows, and only after that does NO_COLOR decide about
    // the colours.
    const Case cases[] = {
        {{true, Charset::utf8, "xterm", ""}, ansi},
        {{false, Charset::utf8, "xterm", "1"}, plain},  // no terminal: plain rows whatever is set
        {{true, Charset::utf8, "dumb", ""}, plain},
        {{true, Charset::utf8, "dumb", "1"}, plain},
        {{true, Charset::ascii, "dumb", ""}, renderPlain(console, Charset::ascii)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderFinishedScreen(console, c.output), c.expected)
            << c.output.terminal << " TERM=" << c.output.term << " NO_COLOR=" << c.output.noColor;
    }
    // NO_COLOR: the same rows in the same places, only without any colour sequence.
    std::string uncoloured = renderFinishedScreen(console, {true, Charset::utf8, "xterm", "1"});
    // Colour sequences start with a 0 parameter. Cursor positions cannot, because rows count from
    // 1, so this search leaves them alone.
    EXPECT_EQ(uncoloured.find("\x1b[0"), std::string::npos) << "a colour sequence is left";
    std::string stripped;
    // The header does not advance the index; each branch moves it by what it has dealt with.
    for (std::size_t i = 0; i < ansi.size();) {
        std::size_t end = ansi.find('m', i);
        // The next m may belong to a later sequence, so only digits and semicolons may stand
        // before it. At ESC[6;1H followed by ESC[0;37m the check stops at the H, and the cursor
        // position is kept.
        if (ansi.compare(i, 2, "\x1b[") == 0 && end != std::string::npos &&
            ansi.find_first_not_of("0123456789;", i + 2) == end) {
            i = end + 1;  // a select-graphic-rendition sequence
        } else {
            stripped += ansi[i++];
        }
    }
    EXPECT_EQ(uncoloured, stripped);
    EXPECT_NE(uncoloured.find("\x1b[6;1H"), std::string::npos) << "cursor positioning kept";
}

/// The renderer's output without its own sequences (cursor positions, colours, the clear).
std::string withoutRendererSequences(std::string_view out) {
    std::string text;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            // The first byte that is neither a digit nor a semicolon ends the sequence, and only
            // H, J and m count as the renderer's own.
            std::size_t end = out.find_first_not_of("0123456789;", i + 2);
            if (end != std::string_view::npos &&
                std::string_view("HJm").find(out[end]) != std::string_view::npos) {
                i = end + 1;
                continue;
            }
        }
        // An escape byte that starts no such sequence stays in the text, so the check for control
        // bytes can find it.
        text += out[i++];
    }
    return text;
}

TEST(ConsoleRender, EveryByteOfTheModelShowsAsACharacterTheTerminalTakes) {
    Console console;
    // The 255 bytes fill rows 2 to 4 and 15 cells of row 5, so nothing scrolls away.
    console.locate(2, 1);
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    console.printText(everyByte);
    for (Charset charset : {Charset::utf8, Charset::cp437, Charset::ascii}) {
        for (bool ansi : {true, false}) {
            std::string shown = ansi ? withoutRendererSequences(renderAnsi(console, charset))
                                     : renderPlain(console, charset);
            SCOPED_TRACE(testing::Message() << static_cast<int>(charset) << " ansi " << ansi);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                auto byte = static_cast<unsigned char>(shown[i]);
                if (byte == '\n' && !ansi) continue;  // the plain rows' own line ends
                EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control " << int(byte) << " at " << i;
                if (charset == Charset::ascii) {
                    EXPECT_LT(byte, 0x80) << "at " << i;
                }
                if (charset == Charset::utf8 && byte == 0xC2 && i + 1 < shown.size()) {
                    // In UTF-8, C2 followed by 80 to 9F encodes the control characters U+0080 to
                    // U+009F, which a terminal may act on.
                    EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << "C1 at " << i;
                }
            }
        }
    }
    // What each shows of a frame, an accented letter and a control byte.
    console.clearScreen();
    console.printText("\xC9\xCD\xBB \x82\x9B \x1B\x07\x7F");
    EXPECT_EQ(renderPlain(console, Charset::utf8), "╔═╗ é¢ ←•⌂\n");
    EXPECT_EQ(renderPlain(console, Charset::cp437), "\xC9\xCD\xBB \x82\x9B <*?\n");
    EXPECT_EQ(renderPlain(console, Charset::ascii), "+=+ ec <*?\n");
}

TEST(ConsoleRender, TheRoomBelowTheScreenEndsAboveTheLastRow) {
    struct Case {
        int cursorRow, cursorColumn, rows, columns;
        LineRoom room;
    };
    // The room starts on the cursor's row and stops above the terminal's last row, so it is the
    // terminal's rows minus the cursor row, never below 0. Row 13 of 50 leaves rows 13 to 49,
    // which is 37. A cursor column beyond the terminal's width is brought back to its last column,
    // as 79 becomes 60.
    const Case cases[] = {
        {23, 1, 24, 80, {1, 80, 1}},     // after a start-up screen on an 80 x 24 terminal
        {23, 1, 25, 80, {2, 80, 1}},     // the PC's own 25 rows
        {21, 1, 24, 80, {3, 80, 1}},     // after an error screen
        {13, 5, 50, 132, {37, 132, 5}},  // a large terminal
        {24, 1, 24, 80, {0, 80, 1}},     // on the last row a line end scrolls: no room
        {23, 1, 20, 40, {0, 40, 1}},     // a terminal smaller than the screen
        {13, 79, 30, 60, {17, 60, 60}},
    };
    for (const Case& c : cases) {
        Console console;
        console.locate(c.cursorRow, c.cursorColumn);
        LineRoom room = roomBelowScreen(console, c.rows, c.columns);
        EXPECT_EQ(room.rows, c.room.rows) << c.cursorRow << " on " << c.rows;
        EXPECT_EQ(room.columns, c.room.columns) << c.cursorRow << " on " << c.rows;
        EXPECT_EQ(room.firstColumn, c.room.firstColumn) << c.cursorRow << " on " << c.rows;
    }
}

TEST(ConsoleModel, LongTextWrapsAndTheScreenScrolls) {
    Console console;
    // Two cells are left on the last row, so "ab" fills them and "c" has to wrap. That scrolls the
    // screen by one row: "ab" moves to row 24 and "c" starts row 25.
    console.locate(25, 79);
    console.printText("abc");
    EXPECT_EQ(console.rowText(24).substr(78), "ab");
    EXPECT_EQ(console.rowText(25).substr(0, 1), "c");
    console.clearScreen();
    // Clearing fills the screen with the background set at that moment; the bottom right cell
    // shows that it reaches the far corner.
    console.setColor(3, 1);
    console.clearScreen();
    EXPECT_EQ(console.cell(25, 80).background, 1);
}

}  // namespace
}  // namespace nodalyx
