/*
 * Feeds short configuration texts to the reader and checks the settings that come back, or the
 * RunError that ends the read. Text goes through a fresh in-memory file each time, so no case sees
 * what another left behind. The tests cover the line syntax, the kept length of values, the
 * numeric node count and the per-node lines; the last one hands node counts straight to the limit
 * check.
 */
#include "config/configuration_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/run_error.h"
#include "display/display_layout.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

// The file system dies on return, so the Configuration must hold its own copies of what it read.
Configuration readText(const std::string& text) {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", text);
    return readConfiguration(fs, "C:\\WHO.CFG");
}

// Gives 0 when the read finishes without a RunError. Other exception types are not caught here and
// fail the test.
int errorCodeOf(const std::string& text) {
    try {
        readText(text);
    } catch (const RunError& error) {
        return error.code();
    }
    return 0;
}

/// A value far longer than any rule uses is kept only in part, its length as written kept for
/// the title check; a colour is kept whole, since the display repeats it.
TEST(Configuration, KeepsOnlyAsMuchOfALongValueAsAnyRuleUses) {
    const std::string longer(keptValueLength + 1000, 'x');
    struct Case {
        std::string value;
        std::uint64_t titleLength;
    };
    // Trailing spaces never count towards the title length, even when they run past the kept part,
    // so the second case gives 6. Spaces followed by a later character do count: one x, the spaces
    // and one y give keptValueLength * 2 + 2.
    const Case cases[] = {
        {longer, longer.size()},
        {"My BBS" + std::string(keptValueLength * 2, ' '), 6},
        {"x" + std::string(keptValueLength * 2, ' ') + "y", keptValueLength * 2 + 2},
    };
    for (const Case& c : cases) {
        Configuration read = readText("BOARDNAM=" + c.value + "\r\nTITCLR01=" + longer + "\r\n");
        EXPECT_LE(read.settings.BOARDNAM.size(), keptValueLength);
        EXPECT_EQ(boardTitleLength(read.settings), c.titleLength);
        EXPECT_EQ(read.settings.TITCLR01, longer);
    }
    // A repeated setting must replace the remembered length along with the text; otherwise the
    // short title would still be measured as the long one.
    Configuration shortAgain = readText("BOARDNAM=" + longer + "\r\nBOARDNAM=My BBS\r\n");
    EXPECT_EQ(boardTitleLength(shortAgain.settings), 6u);
    try {
        // Only the shortened title is passed as text, so the full length goes in beside it and is
        // the number the message must quote.
        titleIndent(readText("BOARDNAM=" + longer).settings.BOARDNAM, longer.size());
        ADD_FAILURE() << "a long title fits";
    } catch (const RunError& error) {
        EXPECT_NE(std::string(error.detail()).find(std::to_string(longer.size()) + " characters"),
                  std::string::npos);
    }
}

struct TextCase {
    const char* text;
    std::string expectedBoardName;
};

TEST(Configuration, ReadsSettingNamesInAnyCaseAndTrimsOnlyTrailingSpaces) {
    // A name counts only from the first character of a line and with the equals sign right behind
    // it. A lone line feed does not end a line, and byte 1A ends the file. That literal is split
    // because the B of BOARDNAM would otherwise be read as another hex digit.
    const TextCase cases[] = {
        {"boardnam=My BBS\r\n", "My BBS"},
        {"BOARDNAM= My BBS   \r\n", " My BBS"},
        {"BOARDNAM=My BBS\t \r\n", "My BBS\t"},
        {"BOARDNAM =My BBS\r\n", ""},
        {" BOARDNAM=My BBS\r\n", ""},
        {";BOARDNAM=My BBS\r\n", ""},
        {"\tBOARDNAM=My BBS\r\n", ""},
        {"BOARDNAM=First\r\nBOARDNAM=Second\r\n", "Second"},
        {"BOARDNAM=Kept\r\nBOARDNAM=\r\n", ""},
        {"BOARDNAM=No line end", "No line end"},
        {"BOARDNAM=A\nWORKPATH=B\n", "A\nWORKPATH=B\n"},
        {"BOARDNAM=Before\r\n\x1A"
         "BOARDNAM=After\r\n",
         "Before"},
        {"COLOURS=ON\r\nBOARDNAM=X\r\n", "X"},
        {"BOARDNAM\r\n", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(readText(c.text).settings.BOARDNAM, c.expectedBoardName) << c.text;
    }
}

TEST(Configuration, ReadsEveryTextSetting) {
    Settings s = readText(
                     "BOARDNAM=b\r\nWORKPATH=D:\\SF\r\nDISPPATH=D:\\SF\\DISPLAY\r\n"
                     "TITCLR01=1;37\r\nTITCLR02=1;33\r\nTXTCLR01=0;36\r\nBORDRCLR=0;34\r\n"
                     "ALTDISPL=alt\r\nOPERMODE=m\r\nHIDENUMB=4\r\nMEMBLEVL=50\r\n")
                     .settings;
    EXPECT_EQ(s.BOARDNAM, "b");
    EXPECT_EQ(s.WORKPATH, "D:\\SF");
    EXPECT_EQ(s.DISPPATH, "D:\\SF\\DISPLAY");
    EXPECT_EQ(s.TITCLR01, "1;37");
    EXPECT_EQ(s.TITCLR02, "1;33");
    EXPECT_EQ(s.TXTCLR01, "0;36");
    EXPECT_EQ(s.BORDRCLR, "0;34");
    EXPECT_EQ(s.ALTDISPL, "alt");
    EXPECT_EQ(s.OPERMODE, "m");
    EXPECT_EQ(s.HIDENUMB, "4");
    EXPECT_EQ(s.MEMBLEVL, "50");
    // No NUMNODES line was given, so the count keeps its starting value.
    EXPECT_EQ(s.NUMNODES, 0);
}

TEST(Configuration, NumnodesIsTheNumericValueAsA32BitReal) {
    // Spaces inside the number are skipped, so " 1 2" gives 12, while other text ends it, so "4
    // nodes" gives 4.
    const std::pair<const char*, float> cases[] = {
        {"NUMNODES=4 nodes", 4}, {"NUMNODES=four", 0},  {"NUMNODES= 1 2", 12},
        {"NUMNODES=2.5", 2.5f},  {"numnodes=-3", -3},   {"NUMNODES=0.1", 0.1f},
        {"NUMNODES=", 0},        {"NUMNODES=&H10", 16},
    };
    for (auto [line, value] : cases) {
        EXPECT_EQ(readText(line).settings.NUMNODES, value) << line;
    }
    // 1E99 is beyond the largest 32-bit real, about 3.4E38.
    EXPECT_TRUE(std::isinf(readText("NUMNODES=1E99").settings.NUMNODES));
}

TEST(Configuration, PerNodeSettingsTakeTheirNodeFromCharactersSevenAndEight) {
    // Characters seven and eight are read as a number whatever they hold. In "MESSAG3=Back soon"
    // they are "3=", giving node 3, and the value from the tenth character on is "ack soon".
    Configuration c = readText(
        "MESSAG07=Back soon\r\n"
        "MESSAG3=Back soon\r\n"
        "messag05=Closed\r\n"
        "MESSAG08=" +
        std::string(40, 'm') +
        "\r\n"
        "MESSAG09=\r\n"
        "NODPAT02=D:\\SF\\NODE2   \r\n"
        "NODPAT4.X=D:\\FOUR\r\n"
        "MESSAG.5=Half rounds to even: node 0\r\n"
        "MESSAG00=nowhere\r\nMESSAG-5=nowhere\r\nmessage05=ignored\r\n");
    EXPECT_EQ(c.node(7).nodeMessage.view(), "Back soon" + std::string(20, ' '));
    EXPECT_EQ(c.node(3).nodeMessage.view(), "ack soon" + std::string(21, ' '));
    EXPECT_EQ(c.node(5).nodeMessage.view(), "Closed" + std::string(23, ' '));
    // Messages have a fixed width of 29: longer text is cut and shorter text padded with spaces.
    // An empty value gives 29 spaces, while a node that no line names keeps 29 zero bytes.
    EXPECT_EQ(c.node(8).nodeMessage.view(), std::string(29, 'm'));
    EXPECT_EQ(c.node(9).nodeMessage.view(), std::string(29, ' '));
    EXPECT_EQ(c.node(1).nodeMessage.view(), std::string(29, '\0'));
    EXPECT_EQ(c.node(2).nodePath, "D:\\SF\\NODE2");
    EXPECT_EQ(c.node(4).nodePath, "=D:\\FOUR");  // the value always starts at the tenth
    for (int n = 1; n <= maxNodes; ++n) {
        if (n != 2 && n != 4) {
            EXPECT_EQ(c.node(n).nodePath, "") << n;
        }
    }
}

TEST(Configuration, ShortPerNodeLinesAndEmptyFilesEndTheRun) {
    // A per-node name needs characters up to the value's start, so these short lines end with code
    // 5. "MESSA" is one letter short of such a name and is ignored like an unknown setting.
    EXPECT_EQ(errorCodeOf("MESSAG07\r\n"), 5);
    EXPECT_EQ(errorCodeOf("NODPAT1\r\n"), 5);
    EXPECT_EQ(errorCodeOf("nodpat\r\n"), 5);
    EXPECT_EQ(errorCodeOf("MESSA\r\n"), 0);
    EXPECT_EQ(errorCodeOf(""), 62);
    EXPECT_EQ(errorCodeOf("\x1A"
                          "BOARDNAM=x\r\n"),
              62);
    EXPECT_EQ(errorCodeOf("\r\n"), 0);
    MemoryFileSystem fs;
    EXPECT_THROW(readConfiguration(fs, "C:\\GONE.CFG"), RunError);
}

TEST(Configuration, NodeCountBeyondTheTableIsRefused) {
    // Zero, negative counts and 99.5 pass; the refusals tested start at 100 and include both
    // infinities.
    for (float n : {0.0f, -5.0f, 99.0f, 99.5f}) {
        Settings s;
        s.NUMNODES = n;
        EXPECT_NO_THROW(checkNodeCount(s)) << n;
    }
    for (float n : {100.0f, 255.0f, HUGE_VALF, -HUGE_VALF}) {
        Settings s;
        s.NUMNODES = n;
        try {
            checkNodeCount(s);
            ADD_FAILURE() << n;
        } catch (const RunError& error) {
            EXPECT_EQ(error.code(), 9);
            EXPECT_NE(std::string(error.detail()).find("at most 99 nodes"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace nodalyx
