/*
 * Drives a whole run of the program against files held in memory and checks what a caller of run()
 * can see: the exit status, the screen title, the text on the console, the diagnostic and the
 * display files written. smallBoard() supplies a board on which a run succeeds, and a test then
 * spoils one thing in it, so that a failure has a single cause. The status tells the stages apart:
 * 2 when the start-up checks refuse the command line, 1 when a later step fails, 0 when the run
 * completes. Parsing of the command line is also tested by itself, as the start-up checks rest on
 * it.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "run/command_line.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

// Leading spaces are skipped, and the first space after the path divides it from the node number.
// A tab does not divide, so a path followed by a tab and 3 is still a single parameter. One
// trailing space is enough for a split, with node 0.
TEST(CommandLine, SplitsAtTheFirstSpace) {
    struct Case {
        const char* text;
        CommandLine::Form form;
        const char* configPath;
        double node;
    };
    using F = CommandLine::Form;
    // The node text is read leniently. Spaces inside it are dropped, so "1 2" gives 12; text that
    // is no number gives 0; and a carriage return ends the number, so "2.5\r9" gives 2.5.
    const Case cases[] = {
        {"", F::empty, "", 0},
        {"    ", F::empty, "", 0},
        {"C:\\BBS\\WHO.CFG", F::singleParameter, "", 0},
        {"C:\\BBS\\WHO.CFG\t3", F::singleParameter, "", 0},
        {"C:\\BBS\\WHO.CFG ", F::split, "C:\\BBS\\WHO.CFG", 0},
        {"c:\\bbs\\who.cfg 3", F::split, "c:\\bbs\\who.cfg", 3},
        {"  C:\\WHO.CFG    4   ", F::split, "C:\\WHO.CFG", 4},
        {"C:\\WHO.CFG 1 2", F::split, "C:\\WHO.CFG", 12},
        {"C:\\WHO.CFG X", F::split, "C:\\WHO.CFG", 0},
        {"C:\\WHO.CFG -1", F::split, "C:\\WHO.CFG", -1},
        {"C:\\WHO.CFG 2.5\r9", F::split, "C:\\WHO.CFG", 2.5},
    };
    for (const Case& c : cases) {
        CommandLine parsed = parseCommandLine(c.text);
        EXPECT_EQ(parsed.form, c.form) << c.text;
        EXPECT_EQ(parsed.configPath, c.configPath) << c.text;
        EXPECT_EQ(parsed.nodeNumber, c.node) << c.text;
    }
    // The limit lies between these two: 198 characters of path make a text of 200 that still
    // splits, while 199 make one of 201 that counts as a single parameter although it has a space.
    EXPECT_EQ(parseCommandLine(std::string(198, 'p') + " 1").form, F::split);
    EXPECT_EQ(parseCommandLine(std::string(199, 'p') + " 1").form, F::singleParameter);
    // A number too large in either direction becomes 0, the same value that a missing number
    // gives, so the check for node 0 catches it too. 300 is within range and passes unchanged.
    EXPECT_EQ(commandNodeOf(1E99), 0);
    EXPECT_EQ(commandNodeOf(-1E99), 0);
    EXPECT_EQ(commandNodeOf(300), 300);
}

/// A small board that a run can complete on, in memory.
MemoryFileSystem smallBoard() {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG",
               crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF\\DISPLAY", "NUMNODES=2", "HIDENUMB=1",
                          "NODPAT01=C:\\SF\\NODE1", "NODPAT02=C:\\SF\\NODE2"}));
    // Node 1 has a caller and node 2 has the -1 of a free node. With HIDENUMB set, a run for node
    // 2 therefore goes on to read NODE2\DOOR.SYS, which is why that file has to be here.
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(1, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\SFUSERS.DAT",
               userRecord("Hidden", "x", 1, 1) + userRecord("Pat Sample", "Lakeside", 20, 41));
    fs.addFile("C:\\SF\\NODE2\\DOOR.SYS", doorSys("28800", "New Caller", "Far", "10", "0"));
    fs.addDirectory("C:\\SF\\DISPLAY");
    // NODE1 exists but holds no DOOR.SYS. A setting that sends the run there fails with error 53,
    // file not found, and not with error 76, path not found.
    fs.addDirectory("C:\\SF\\NODE1");
    return fs;
}

TEST(Run, StartUpChecksInOrderWithTheirScreensAndExitStatus) {
    struct Case {
        const char* commandLine;
        const char* title;
        const char* lastRowText;  ///< the start of the last text row drawn
    };
    // The order of the checks shows in "C:\\NONE.CFG 0", where both file and node are bad and the
    // missing file is the one reported. A directory and a hidden file count as not found. 1E99 is
    // refused as a node because it is turned into 0.
    const Case cases[] = {
        {"", " Improper Command Line Syntax ", "nothing on the command line."},
        {"   ", " Improper Command Line Syntax ", "nothing on the command line."},
        {"C:\\WHO.CFG", " Improper Command Line Syntax ", "command line."},
        {"C:\\WHO.CFG\t2", " Improper Command Line Syntax ", "command line."},
        {"C:\\NONE.CFG 2", " Configuration File Not Found ", "NODALYX <Full Path"},
        {"C:\\NONE.CFG 0", " Configuration File Not Found ", "NODALYX <Full Path"},
        {"C:\\SF 2", " Configuration File Not Found ", "NODALYX <Full Path"},
        {"C:\\HIDDEN.CFG 2", " Configuration File Not Found ", "NODALYX <Full Path"},
        {"C:\\WHO.CFG ", " Number Of Nodes Improperly Defined ", "NODALYX <Full Path"},
        {"C:\\WHO.CFG X", " Number Of Nodes Improperly Defined ", "NODALYX <Full Path"},
        {"C:\\WHO.CFG 1E99", " Number Of Nodes Improperly Defined ", "NODALYX <Full Path"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = smallBoard();
        fs.addFile("C:\\HIDDEN.CFG", "NUMNODES=1\r\n").hidden = true;
        Console console;
        Outcome outcome = run(c.commandLine, fs, console);
        EXPECT_EQ(outcome.exitStatus, 2) << c.commandLine;
        EXPECT_EQ(outcome.screenTitle, c.title) << c.commandLine;
        EXPECT_NE(console.rowText(13).find(c.title), std::string::npos) << c.commandLine;
        // The row of the last text differs from screen to screen, so it is searched for upwards
        // from the bottom row, 25.
        int last = 25;
        while (console.rowText(last).find_first_not_of(' ') == std::string::npos)
            --last;
        // Comparing with the first non-blank column requires the row to begin with the text,
        // whatever its indent.
        EXPECT_EQ(console.rowText(last).find(c.lastRowText),
                  console.rowText(last).find_first_not_of(' '))
            << c.commandLine;
        // Looking whether the configuration file exists does not count as an operation, so the
        // cases of a missing file also expect 0.
        EXPECT_EQ(fs.operationCount(), 0) << "no file is opened before the checks pass";
        EXPECT_FALSE(outcome.diagnostic.empty());
    }
}

// The start-up checks refuse node 0 but do not compare the node with NUMNODES. On this board of
// two nodes -1, 2.5 and 300 all complete, and the number goes into the display file's name as
// typed, such as sfnod2.5.bbs.
TEST(Run, OddNodeNumbersPassTheChecks) {
    for (const char* node : {"-1", "2.5", "300"}) {
        MemoryFileSystem fs = smallBoard();
        Console console;
        Outcome outcome = run(std::string("C:\\WHO.CFG ") + node, fs, console);
        EXPECT_EQ(outcome.exitStatus, 0) << node << ": " << outcome.diagnostic;
        EXPECT_NE(fs.file(std::string("C:\\SF\\DISPLAY\\sfnod") + node + ".bbs"), nullptr);
    }
}

TEST(Run, NormalRunShowsOnlyTheBanner) {
    MemoryFileSystem fs = smallBoard();
    Console console;
    Outcome outcome = run("C:\\WHO.CFG 2", fs, console);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.diagnostic;
    EXPECT_EQ(outcome.screenTitle, "");
    EXPECT_EQ(outcome.diagnostic, "");
    // The banner leaves the cursor on row 13, the row where an error screen would have its title.
    // Rows 13 to 25 must stay blank, which shows that no such screen was drawn.
    EXPECT_EQ(console.cursorRow(), 13);
    for (int row = 13; row <= 25; ++row) {
        EXPECT_EQ(console.rowText(row), std::string(80, ' ')) << row;
    }
    EXPECT_NE(fs.file("C:\\SF\\DISPLAY\\SFNOD2.CLR"), nullptr);
}

TEST(Run, RunTimeErrorsEndOnTheirScreenWithTheDiagnostic) {
    struct Case {
        const char* configLine;  ///< appended to the small board's configuration
        const char* title;
        const char* diagnostic;
        // A case that leaves this out gets the small board's own records. The one that sets it
        // gives node 2 the entry -2, to reach the wording for an entry that is neither a caller
        // nor a free node.
        std::string whosOnline = whosOnlineRecord(1, 'D') + whosOnlineRecord(-1);
    };
    // In the first three cases the run ends up at the missing NODE1\DOOR.SYS for three different
    // reasons, and the diagnostic must tell them apart. The rest fail at other stages, from
    // reading the configuration to replacing the first display file.
    const Case cases[] = {
        // A DOOR.SYS that fails says why the run reads it.
        {"NODPAT02=C:\\SF\\NODE1", " Unable To Find Or Create File ",
         "nodalyx: error 53 (file not found): opening C:\\SF\\NODE1\\DOOR.SYS (in memory): no "
         "such file; node 2 has no caller in the who's-online file, and because HIDENUMB is set "
         "its own run then reads the caller logging on from its DOOR.SYS"},
        {"HIDENUMB=\r\nNODPAT02=C:\\SF\\NODE1", " Unable To Find Or Create File ",
         "nodalyx: error 53 (file not found): opening C:\\SF\\NODE1\\DOOR.SYS (in memory): no "
         "such file; node 2 has no caller in the who's-online file (entry -2, not the -1 of a "
         "free node), so its own run reads the caller logging on from its DOOR.SYS",
         whosOnlineRecord(1, 'D') + whosOnlineRecord(-2)},
        {"OPERMODE=c", " Unable To Find Or Create File ",
         "nodalyx: error 53 (file not found): opening C:\\SF\\NODE1\\DOOR.SYS (in memory): no "
         "such file; OPERMODE is C, so the speed of node 1's caller is read from it"},
        {"WORKPATH=C:\\NOWHERE", " Undefined Error ",
         "nodalyx: error 76 (path not found): opening C:\\NOWHERE\\sfwhoson.dat (in memory): no "
         "such directory"},
        {"NUMNODES=100", " Undefined Error ",
         "nodalyx: error 9 (subscript out of range): the configuration's NUMNODES is 100: at "
         "most 99 nodes are supported"},
        {"MESSAG1", " Undefined Error ",
         "nodalyx: error 5 (illegal function call): reading C:\\WHO.CFG line 7: 'MESSAG1' is too "
         "short for a per-node setting (MESSAGnn=value)"},
        {"DISPPATH=C:\\NODISP", " Undefined Error ",
         "nodalyx: error 76 (path not found): replacing C:\\NODISP\\sfnod2.bbs (in memory): no "
         "such directory"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = smallBoard();
        fs.file("C:\\WHO.CFG")->bytes += std::string(c.configLine) + "\r\n";
        fs.file("C:\\SF\\SFWHOSON.DAT")->bytes = c.whosOnline;
        Console console;
        Outcome outcome = run("C:\\WHO.CFG 2", fs, console);
        EXPECT_EQ(outcome.exitStatus, 1) << c.configLine;
        EXPECT_EQ(outcome.screenTitle, c.title);
        EXPECT_NE(console.rowText(13).find(c.title), std::string::npos);
        EXPECT_EQ(outcome.diagnostic, c.diagnostic);
        // A failed run must leave no display file behind in the board's usual directory.
        EXPECT_EQ(fs.file("C:\\SF\\DISPLAY\\sfnod2.bbs"), nullptr);
    }
}

// A setting of 1,048,576 characters must not flood the diagnostic, yet both its beginning and its
// end have to remain readable, since the end holds the reason.
TEST(Run, LongTextsAreCutInTheDiagnostic) {
    const std::string megabyte(1 << 20, 'A');
    struct Case {
        std::string configLine;  ///< appended to the small board's configuration
        const char* start;       ///< how the diagnostic begins
        const char* end;         ///< and ends
    };
    const Case cases[] = {
        {"BOARDNAM=" + megabyte,
         "nodalyx: error 5 (illegal function call): writing the display files: the board title "
         "\"AAAA",
         "A...\" has 1048576 characters; at most 48 fit the title line"},
        {"WORKPATH=C:\\" + megabyte, "nodalyx: error 76 (path not found): opening C:\\AAAA",
         "AAAA\\sfwhoson.dat (in memory): no such directory"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = smallBoard();
        fs.file("C:\\WHO.CFG")->bytes += c.configLine + "\r\n";
        Console console;
        Outcome outcome = run("C:\\WHO.CFG 2", fs, console);
        std::string_view shown = outcome.diagnostic;
        // The messages show 100 characters at most, or a failing check would print the megabyte.
        EXPECT_EQ(outcome.exitStatus, 1) << shown.substr(0, 100);
        EXPECT_TRUE(shown.starts_with(c.start)) << shown.substr(0, 100);
        EXPECT_TRUE(shown.ends_with(c.end)) << shown.substr(shown.size() - 100);
        // The allowance of 100 covers the text around the detail, such as the program's name, the
        // error number and its meaning.
        EXPECT_LE(shown.size(), 100 + longestShownDetail) << shown.substr(0, 100);
    }
    // 200 characters are shown whole. With 201 the text keeps its first 197 and gets three dots,
    // which makes 200 again.
    EXPECT_EQ(shownText(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(shownText(std::string(201, 'x')), std::string(197, 'x') + "...");
}

// A locked configuration file still exists, so it passes the start-up checks and fails when it is
// opened. That is why the status is 1 here and not 2.
TEST(Run, LockedFilesShowFileAccessDenied) {
    for (const char* path : {"C:\\SF\\SFUSERS.DAT", "C:\\WHO.CFG", "C:\\SF\\NODE2\\DOOR.SYS"}) {
        MemoryFileSystem fs = smallBoard();
        fs.file(path)->locked = true;
        Console console;
        Outcome outcome = run("C:\\WHO.CFG 2", fs, console);
        EXPECT_EQ(outcome.exitStatus, 1) << path;
        EXPECT_EQ(outcome.screenTitle, " File Access Denied ") << path;
    }
}

TEST(Run, RunsAreIndependentInOneProcess) {
    MemoryFileSystem fs = smallBoard();
    Console first;
    Console second;
    run("C:\\WHO.CFG 1", fs, first);
    // The bytes are copied before the later runs, because the last one writes the same file again.
    std::string before = fs.file("C:\\SF\\DISPLAY\\sfnod1.bbs")->bytes;
    run("C:\\WHO.CFG 2", fs, second);
    // Repeats the first run, on the console it already used, after a run for another node.
    // Anything that node 2's run left behind in the process would show up as a difference in node
    // 1's file.
    run("C:\\WHO.CFG 1", fs, first);
    EXPECT_EQ(fs.file("C:\\SF\\DISPLAY\\sfnod1.bbs")->bytes, before);
}

}  // namespace
}  // namespace nodalyx
