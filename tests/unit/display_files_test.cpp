/*
 * Checks the two display files, plain and colour, from the small layout helpers up to whole runs.
 * Whole runs use a two-node board kept in memory and compare the result with golden files, or the
 * two files with each other. Other tests fill a RunState by hand and build the files directly,
 * which makes unset fields and odd node counts easy to reach.
 */
#include "display/display_files.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "display/display_layout.h"
#include "run/run.h"
#include "support/board_bytes.h"
#include "support/golden.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

/// The two-node Copper Kettle Line board of the worked example.
MemoryFileSystem copperKettleBoard() {
    // Returned by value, so each test can change its own board. The display directory exists but
    // holds no files yet.
    MemoryFileSystem fs;
    fs.addFile("C:\\SF\\WHO.CFG", crlfLines({"BOARDNAM=Copper Kettle Line", "WORKPATH=C:\\SF",
                                             "DISPPATH=C:\\SF\\DISPLAY", "NUMNODES=2", "OPERMODE=S",
                                             "TITCLR01=1;37", "TITCLR02=1;33", "TXTCLR01=0;36",
                                             "BORDRCLR=0;34", "MESSAG02=Back online at 6 pm"}));
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\SFUSERS.DAT", userRecord("Pat Sample", "Lakeside, ON", 20, 41));
    fs.addDirectory("C:\\SF\\DISPLAY");
    return fs;
}

TEST(DisplayFiles, WorkedExampleByteForByte) {
    MemoryFileSystem fs = copperKettleBoard();
    Console console;
    Outcome outcome = run("C:\\SF\\WHO.CFG 1", fs, console);
    // Stops the test on failure, because the files read below would not be there to compare.
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.diagnostic;
    EXPECT_TRUE(sameBytes(goldenFile("golden/copper_kettle.bbs"),
                          fs.file("C:\\SF\\DISPLAY\\sfnod1.bbs")->bytes));
    EXPECT_TRUE(sameBytes(goldenFile("golden/copper_kettle.clr"),
                          fs.file("C:\\SF\\DISPLAY\\sfnod1.clr")->bytes));
}

TEST(DisplayFiles, ColourFileWithoutSequencesReadsLikeThePlainFile) {
    MemoryFileSystem fs = copperKettleBoard();
    Console console;
    run("C:\\SF\\WHO.CFG 2", fs, console);
    std::string colour = fs.file("C:\\SF\\DISPLAY\\sfnod2.clr")->bytes;
    std::string stripped;
    for (std::size_t i = 0; i < colour.size(); ++i) {
        if (colour[i] == '\x1b') {
            // Lands on the closing m, and the loop's own step then moves past it.
            i = colour.find('m', i);
            continue;
        }
        stripped += colour[i];
    }
    std::string plain = fs.file("C:\\SF\\DISPLAY\\sfnod2.bbs")->bytes;
    std::size_t credit = plain.find("NODALYX  -");
    // Without a match the offset below would wrap round and remove a character near the start of
    // the file.
    ASSERT_NE(credit, std::string::npos);
    // Offset 7 is the length of NODALYX, so the first of the two spaces goes.
    plain.erase(credit + 7, 1);  // one space before the hyphen in the colour file
    EXPECT_TRUE(sameBytes(plain, stripped));
}

TEST(DisplayLayout, SharedValues) {
    // Plain halving of the free width does not fit this table: (48 - 18) / 2 is 15, yet 18 gives
    // 14, the same as 20. Lengths 46 to 48 all give 0, and 49 is refused.
    const std::pair<std::size_t, int> indents[] = {{16, 16}, {17, 15}, {18, 14}, {20, 14},
                                                   {46, 0},  {47, 0},  {48, 0},  {0, 24}};
    for (auto [length, indent] : indents) {
        EXPECT_EQ(titleIndent(std::string(length, 't')), indent) << length;
    }
    EXPECT_THROW(titleIndent(std::string(49, 't')), RunError);
    // Cells stay six wide: the number is right-aligned in four columns, with two spaces after it.
    const std::pair<int, const char*> cells[] = {
        {1, "   1  "}, {9, "   9  "}, {10, "  10  "}, {99, "  99  "}};
    for (auto [node, cell] : cells)
        EXPECT_EQ(nodeCell(node), cell);
    EXPECT_EQ(nodeText(7), "7");
    EXPECT_EQ(nodeText(12), "12");
    // Node numbers can be fractions, and the text keeps them.
    EXPECT_EQ(nodeText(1.5f), "1.5");
    EXPECT_EQ(nodeText(-1), "-1");
    // The same settings are filled step by step, so the order shows the precedence: ALTDISPL beats
    // BOARDNAM, which beats the built-in title.
    Settings s;
    EXPECT_EQ(boardTitle(s), "The VELLORAN BBS");
    s.BOARDNAM = "Board";
    EXPECT_EQ(boardTitle(s), "Board");
    s.ALTDISPL = "Alternative";
    EXPECT_EQ(boardTitle(s), "Alternative");
    // Modes other than "c" and "m" fall back to the level heading, the empty one included. All
    // headings are eight characters wide.
    const std::pair<const char*, const char*> headings[] = {{"c", "  Speed "},
                                                            {"m", " Member "},
                                                            {"x", "  Level "},
                                                            {"", "  Level "},
                                                            {"S", "  Level "}};
    for (auto [mode, heading] : headings) {
        s.OPERMODE = mode;
        EXPECT_EQ(columnHeading(s), heading);
    }
}

/// The lines of a display file, line ends removed.
std::vector<std::string> linesOf(const std::string& bytes) {
    // Expects every line to end in CR LF, the last one too; that final line end adds no empty
    // line.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(DisplayFiles, RowsAndBordersFollowNumnodes) {
    const std::string top = "\xC9", separator = "\xCC", bottom = "\xC8";
    struct Case {
        float numNodes;
        std::size_t lines;
        std::string lastTableLineStart;
    };
    // Each node takes three lines on top of eight fixed ones, so 2.5 gives two nodes and 8 + 2 * 3
    // = 14 lines. The bottom border appears only for the whole positive counts; the others end on
    // a separator.
    const Case cases[] = {{0, 8, separator},
                          {-3, 8, separator},
                          {1, 11, bottom},
                          {2.5f, 14, separator},
                          {3, 17, bottom}};
    for (const Case& c : cases) {
        RunState state;
        state.settings.NUMNODES = c.numNodes;
        state.commandNode = 3;
        DisplayFiles files = buildDisplayFiles(state);
        std::vector<std::string> lines = linesOf(files.plain);
        // Must stop on a mismatch, since the checks below index back from the end.
        ASSERT_EQ(lines.size(), c.lines) << c.numNodes;
        EXPECT_EQ(lines[lines.size() - 3].substr(0, 1), c.lastTableLineStart) << c.numNodes;
        EXPECT_EQ(lines[lines.size() - 2], "");
        // An empty DISPPATH still gets the backslash. The file number comes from the command
        // line's node, even when the table has fewer rows.
        EXPECT_EQ(files.plainPath, "\\sfnod3.bbs");
        EXPECT_EQ(files.colourPath, "\\sfnod3.clr");
    }
}

TEST(DisplayFiles, UnsetFieldsAndColourSettingsAreWrittenAsTheyAre) {
    RunState state;
    state.settings.NUMNODES = 1;
    state.settings.DISPPATH = "C:\\DISPLAY\\";
    state.settings.BORDRCLR = " 1;34";
    state.commandNode = 1;
    DisplayFiles files = buildDisplayFiles(state);
    // The backslash is added without looking at how the path ends, so it is doubled here.
    EXPECT_EQ(files.plainPath, "C:\\DISPLAY\\\\sfnod1.bbs");
    std::vector<std::string> lines = linesOf(files.plain);
    // Unset fields go out as zero bytes at their full widths of 30, 20, 5 and 5, which keeps the
    // borders in line.
    EXPECT_EQ(lines[6], "\xBA   1  \xBA " + std::string(30, '\0') + "\xBA " +
                            std::string(20, '\0') + "\xBA " + std::string(5, '\0') + " \xBA  " +
                            std::string(5, '\0') + " \xBA");
    std::vector<std::string> colour = linesOf(files.colour);
    // An empty colour setting leaves nothing between "40;" and the m, while the border colour is
    // copied with its leading space.
    EXPECT_EQ(colour[1].substr(16, 9), "\x1b[40;m-=\xF0");
    EXPECT_EQ(colour[3].substr(0, 8), "\x1b[ 1;34m");
    EXPECT_EQ(colour[8].substr(0, 1), "\xC8");  // the bottom border carries no sequence
    EXPECT_EQ(files.colour.substr(files.colour.size() - 7), "\x10\x1b[0m\r\n");
}

TEST(DisplayFiles, TooLongATitleTouchesNoFile) {
    MemoryFileSystem fs = copperKettleBoard();
    fs.addFile("C:\\SF\\DISPLAY\\SFNOD1.BBS", "old plain");
    // One character more than the longest title that fits.
    fs.file("C:\\SF\\WHO.CFG")->bytes += "ALTDISPL=" + std::string(49, 'A') + "\r\n";
    Console console;
    Outcome outcome = run("C:\\SF\\WHO.CFG 1", fs, console);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.screenTitle, " Undefined Error ");
    // The title is checked before either file is touched, so the old plain file survives and no
    // colour file appears.
    EXPECT_EQ(fs.file("C:\\SF\\DISPLAY\\SFNOD1.BBS")->bytes, "old plain");
    EXPECT_EQ(fs.file("C:\\SF\\DISPLAY\\SFNOD1.CLR"), nullptr);
}

}  // namespace
}  // namespace nodalyx
