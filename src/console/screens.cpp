/*
 * Draws the fixed screens into the console model at set rows and columns: a banner on rows 6 to
 * 12, a title on row 13 and text below it. A message box is a table of lines that showMessageBox
 * draws in one call, banner included. The syntax screen is instead drawn in steps that share the
 * console's cursor and colour: showTitleBanner, then showSyntaxScreen, then one of the two closing
 * functions.
 */
#include "console/screens.h"

#include <array>

#include "base/version.h"

namespace nodalyx {

namespace {

constexpr std::string_view leftMark = "-=\xF0";
constexpr std::string_view rightMark = "\xF0=-";

// The title and each node line fill the box's inner width exactly, padded with spaces. The box
// sides are printed straight after the text, so a shorter line would pull the right side inwards;
// the assertions below stop the build instead.
constexpr std::string_view bannerBoxTitle = "                VELLORAN BBS                 ";
constexpr std::string_view bannerNodeLines[] = {
    "   Node 1  Dial-up (555) 010-2201  28800 bps ",
    "   Node 2  Dial-up (555) 010-2202  14400 bps ",
    "   Node 3  Dial-up (555) 010-2203   9600 bps ",
};
// Paired by index with bannerNodeLines; the loop in showTitleBanner runs to a fixed 3, so a new
// node line needs a change in all three places and a lower bottom border.
constexpr int bannerNodeColors[] = {color::yellow, color::lightGreen, color::yellow};
constexpr std::size_t bannerInnerWidth = 45;
static_assert(bannerBoxTitle.size() == bannerInnerWidth);
static_assert(bannerNodeLines[0].size() == bannerInnerWidth &&
              bannerNodeLines[1].size() == bannerInnerWidth &&
              bannerNodeLines[2].size() == bannerInnerWidth);

constexpr char boxVertical = '\xB3';
// The left side stands in column 15, the 45 inner characters in 16 to 60 and the right side in 61.
constexpr int bannerBoxColumn = 15;

constexpr std::string_view usageLine1 = "The correct command line use";
constexpr std::string_view usageLine2 = "for NODALYX is as follows.";
// At 47 characters this is as wide as the whole box, so it is printed from column 15 where the
// other usage lines start at 24.
constexpr std::string_view usageLine3 = "NODALYX <Full Path To Config File> <Nodenumber>";

/// The inside of the banner box's top and bottom lines.
constexpr std::array<char, bannerInnerWidth> boxHorizontal = [] {
    std::array<char, bannerInnerWidth> line{};
    line.fill('\xC4');
    return line;
}();

/// The box's top or bottom line on `row`, between its two corners.
void drawBoxBorder(Console& console, int row, char left, char right) {
    console.locate(row, bannerBoxColumn);
    console.setColor(color::lightBlue);
    console.printText(std::string_view(&left, 1));
    console.printText(std::string_view(boxHorizontal.data(), boxHorizontal.size()));
    console.printLine(std::string_view(&right, 1));
}

void drawBoxLine(Console& console, int row, int textColor, std::string_view text) {
    console.locate(row, bannerBoxColumn);
    console.setColor(color::lightBlue);
    console.printText(std::string_view(&boxVertical, 1));
    console.setColor(textColor);
    console.printText(text);
    console.setColor(color::lightBlue);
    console.printLine(std::string_view(&boxVertical, 1));
}

// `column` is where the left mark begins; the title itself starts three columns further right, so
// 20 puts its first character in column 23.
void drawTitleRow(Console& console, std::string_view title, int column) {
    console.locate(13, column);
    console.setColor(color::lightRed);
    console.printText(leftMark);
    console.setColor(color::yellow);
    console.printText(title);
    console.setColor(color::lightRed, color::black);
    console.printLine(rightMark);
}

}  // namespace

void showTitleBanner(Console& console) {
    console.clearScreen();
    console.locate(6, 23);
    console.setColor(color::lightRed);
    console.printText(leftMark);
    // The row is printed piece by piece from the cursor, so the right mark moves with the length
    // of projectVersion.
    console.printText("  ");
    console.setColor(color::yellow);
    console.printText("NODALYX version ");
    console.printText(projectVersion);
    console.setColor(color::lightRed, color::black);
    console.printText("  ");
    console.printLine(rightMark);

    drawBoxBorder(console, 7, '\xDA', '\xBF');
    drawBoxLine(console, 8, color::lightCyan, bannerBoxTitle);
    for (int i = 0; i < 3; ++i)
        drawBoxLine(console, 9 + i, bannerNodeColors[i], bannerNodeLines[i]);
    drawBoxBorder(console, 12, '\xC0', '\xD9');
}

void showMessageBox(Console& console, const MessageBoxScreen& screen) {
    showTitleBanner(console);
    drawTitleRow(console, screen.title, screen.titleColumn);
    console.setColor(color::lightCyan);
    // Tracks the colour already set, so that setColor runs only on a change: in a start-up screen
    // the four light cyan lines need none and the first yellow line needs one.
    int lastColor = color::lightCyan;
    for (const BodyLine& line : screen.body) {
        console.locate(line.row, line.column);
        if (line.color != lastColor) console.setColor(line.color);
        lastColor = line.color;
        // Ends with a move to the next row, so a body line on row 25 would scroll the banner up;
        // the body has to end by row 24.
        console.printLine(line.text);
    }
}

void showSyntaxScreen(Console& console) {
    drawTitleRow(console, " Improper Command Line Syntax ", 20);
    console.setColor(color::yellow);
    console.locate(14, 24);
    console.printLine(usageLine1);
    console.locate(15, 24);
    console.printLine(usageLine2);
    console.locate(17, 15);
    console.printLine(usageLine3);
    // The closing functions print their first line without placing the cursor or choosing a
    // colour, so these two calls must stay last.
    console.locate(19, 24);
    console.setColor(color::lightCyan);
}

void showEmptyCommandLineLines(Console& console) {
    console.printLine("It looks like you ran it with");
    // printLine left the cursor in column 1 of row 20; this brings it back under the line above.
    console.locate(20, 24);
    console.printLine("nothing on the command line.");
}

void showSingleParameterLines(Console& console) {
    console.printLine("It looks like you ran it with");
    console.locate(20, 24);
    console.printLine("only one parameter on the");
    console.locate(21, 24);
    console.printLine("command line.");
}

namespace {

/// The start-up screens say the same but for their title and the two lines on what to check.
MessageBoxScreen startUpScreen(std::string_view title, int titleColumn, std::string_view check1,
                               std::string_view check2) {
    // The screen keeps views of the texts, not copies, and its callers store it in a static, so
    // the arguments must be literals or other text that lasts as long as the program.
    return {title,
            titleColumn,
            {{15, 24, color::lightCyan, "Make sure that you have used"},
             {16, 24, color::lightCyan, "the correct command line and"},
             {17, 24, color::lightCyan, check1},
             {18, 24, color::lightCyan, check2},
             {20, 24, color::yellow, usageLine1},
             {21, 24, color::yellow, usageLine2},
             {22, 15, color::yellow, usageLine3}}};
}

}  // namespace

const MessageBoxScreen& configurationFileNotFoundScreen() {
    static const MessageBoxScreen screen =
        startUpScreen(" Configuration File Not Found ", 20, "that the configuration file",
                      "is in the location defined.");
    return screen;
}

const MessageBoxScreen& numberOfNodesImproperlyDefinedScreen() {
    static const MessageBoxScreen screen =
        startUpScreen(" Number Of Nodes Improperly Defined ", 17, "that the number of nodes is",
                      "between 1 and 255.");
    return screen;
}

}  // namespace nodalyx
