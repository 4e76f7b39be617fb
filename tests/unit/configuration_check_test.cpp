/*
 * Tests the configuration check from the splitting of lines up to the finished listing. Most tests
 * start from goodLines, which gives no finding; with() or joined() changes one thing in it, and
 * goodBoard() puts the text into a memory file system together with the files a run reads.
 * checkBoard() gets that object twice, as the file system and as the inspector, and returns a
 * report that is judged by its findings, its text or its exit status. Expected line numbers count
 * lines of goodLines, so its order matters throughout. The last test works on a real folder
 * instead, with the host's file system and inspector and a drive mapped by an environment
 * variable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "base/line_reader.h"
#include "base/run_error.h"
#include "check/board_check.h"
#include "check/check_listing.h"
#include "check/configuration_check.h"
#include "check/setting_names.h"
#include "host/file_inspection.h"
#include "host/file_system.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace testing;
using Severity = Finding::Severity;

TEST(ConfigurationCheck, LinesAreTheLineReadersWithTheEditorsNumbers) {
    struct Case {
        std::string bytes;
        // Left empty where the file gives the BBS no line at all.
        std::vector<std::pair<int, int>> editorLines;  // first and last editor line of each
    };
    const Case cases[] = {
        {"A\r\nB\r\n", {{1, 1}, {2, 2}}},
        {"A\r\nB", {{1, 1}, {2, 2}}},
        {"A\nB\nC\n", {{1, 3}}},  // LF alone: one line for the BBS, three for an editor
        {"A\r\nB\nC\r\nD\r\n", {{1, 1}, {2, 3}, {4, 4}}},
        {"A\rB\r", {{1, 1}, {2, 2}}},  // CR alone ends a line for both
        {"A\n\rB\r\n",
         {{1, 3}}},  // a CR after a lone LF: text for the BBS, a line end for an editor
        {"\r\n\r\nX", {{1, 1}, {2, 2}, {3, 3}}},
        {std::string("A\0B\r\nC\x1a\r\nD", 10), {{1, 1}, {2, 2}}},  // NUL dropped, Ctrl-Z ends
        {"\x1a"
         "A\r\n",
         {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<BbsLine> lines = bbsLines(c.bytes);
        std::vector<std::string> expected;
        // The loop below reads before it asks atEnd(), so a file without lines would be read past
        // its end.
        if (!c.editorLines.empty()) {
            MemoryFileSystem fs;
            fs.addFile("C:\\X.CFG", c.bytes);
            // The expected texts come from the run's own LineReader and not from the table, so the
            // check's splitting cannot drift away from it unnoticed.
            LineReader reader(fs.openTextFile("C:\\X.CFG"));
            do {
                expected.push_back(reader.readLine());
            } while (!reader.atEnd());
        }
        // Must stop the test here, as the loop below indexes expected by the lines found.
        ASSERT_EQ(lines.size(), expected.size()) << c.bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, expected[i]) << c.bytes;
            EXPECT_EQ(lines[i].firstLine, c.editorLines[i].first) << c.bytes << " line " << i;
            EXPECT_EQ(lines[i].lastLine, c.editorLines[i].second) << c.bytes << " line " << i;
        }
    }
    // One letter added is one edit; MESAGE to MESSAG takes two, an S put in and the last E
    // dropped.
    EXPECT_EQ(editDistance("NUMNODE", "NUMNODES"), 1u);
    EXPECT_EQ(editDistance("MESAGE", "MESSAG"), 2u);
    EXPECT_EQ(editDistance("", "ABC"), 3u);
    // A per-node name is known with exactly two digits after it; one digit, a letter or a third
    // digit gives an empty string.
    EXPECT_EQ(knownSettingName("NODPAT07"), "NODPAT07");
    EXPECT_EQ(knownSettingName("NODPAT7"), "");
    EXPECT_EQ(knownSettingName("NODPAT0X"), "");
    EXPECT_EQ(knownSettingName("NODPAT071"), "");
    // The node number is kept and the name before it corrected, so MESAGE12 becomes MESSAG12.
    EXPECT_EQ(nearestSettingName("MESAGE12"), "MESSAG12");
    EXPECT_EQ(nearestSettingName("BORDERCLR"), "BORDRCLR");
    EXPECT_EQ(nearestSettingName("COLOURS"), "");
    // Two missing letters are still within reach of a suggestion.
    EXPECT_EQ(nearestSettingName("WORKPA"), "WORKPATH");
    EXPECT_EQ(nearestSettingName("WORKP"), "") << "three edits away is too far";
    // Names with a one-digit node number are the risk here: a suggestion such as MESSAG1 would
    // send the sysop to a name that is itself unknown. Each result must be a known name or empty.
    for (std::string misspelt : {"MESAGE1", "NODPT1", "MESAGE12", "TITCLR1"}) {
        std::string meant = nearestSettingName(misspelt);
        EXPECT_EQ(knownSettingName(meant), meant) << misspelt << " is taken for no setting";
    }
}

const std::vector<std::string> goodLines = {
    "BOARDNAM=The Check BBS",    // 1
    "WORKPATH=C:\\SF",           // 2
    "DISPPATH=C:\\SF\\DISPLAY",  // 3
    "NUMNODES=2",                // 4
    "OPERMODE=S",                // 5
    "HIDENUMB=9",                // 6
    "NODPAT01=C:\\SF\\NODE1",    // 7
    "NODPAT02=C:\\SF\\NODE2",    // 8
};

// Ends the last line too. The default is the CR LF that the BBS needs; "\n" makes a text that it
// reads as one single line.
std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + std::string(end);
    return text;
}

/// A two-node board a run completes on: a caller in a door on node 1, whose DOOR.SYS his node's
/// own run reads once he has gone (HIDENUMB is set); on node 2, when it is the command-line
/// node, a caller logging on whom its DOOR.SYS describes. C:\SF\NODE3 is an empty folder.
MemoryFileSystem goodBoard(const std::string& config) {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", config);
    // Node 1 has a caller with user record 0, and node 2 has none. SFUSERS.DAT is left out on
    // purpose: the test of the good board checks that it is not there afterwards either.
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\NODE1\\DOOR.SYS", doorSys("19200", "Old Caller", "Near", "20", "5"));
    fs.addFile("C:\\SF\\NODE2\\DOOR.SYS", doorSys("28800", "New Caller", "Far", "10", "0"));
    fs.addDirectory("C:\\SF\\NODE3");
    fs.addDirectory("C:\\SF\\DISPLAY");
    return fs;
}

TEST(ConfigurationCheck, AGoodBoardHasNothingToReport) {
    MemoryFileSystem fs = goodBoard(joined(goodLines));
    // The node is optional and a double, because the command line may name none, and because the
    // check has to answer for numbers such as 1.5 too.
    for (std::optional<double> node :
         {std::optional<double>(), std::optional<double>(1), std::optional<double>(2)}) {
        CheckReport report = checkBoard("C:\\WHO.CFG", node, fs, fs);
        EXPECT_EQ(report.text, "C:\\WHO.CFG: no problems found\n");
        EXPECT_EQ(report.exitStatus, 0);
    }
    // The check also tries what a run would do, and this must leave no trace: neither a user file
    // nor the display file of node 2.
    EXPECT_TRUE(fs.createdFiles().empty()) << "the missing user file was created";
    EXPECT_EQ(fs.file("C:\\SF\\SFUSERS.DAT"), nullptr);
    EXPECT_EQ(fs.file("C:\\SF\\DISPLAY\\sfnod2.clr"), nullptr);
}

/// The good configuration with line `n` (from 1) replaced, or with a line added after them.
std::string with(std::size_t n, const std::string& line) {
    std::vector<std::string> lines = goodLines;
    if (n > lines.size()) {
        lines.push_back(line);
    } else {
        lines[n - 1] = line;
    }
    return joined(lines);
}

// Each case breaks one thing and names one finding that has to come of it. Others may come along,
// since one mistake can have several effects; AProblemIsReportedOnce covers the cases where it
// must not.
TEST(ConfigurationCheck, EachBrokenConfigurationGivesItsLine) {
    constexpr std::size_t added = 9;  // the line after the good configuration's eight
    // To take a setting out, a case turns its line into the comment ";" and does not delete it, so
    // that the lines after it keep their numbers.
    struct Case {
        std::string config;
        // 0 where the finding belongs to no line, as for a setting that is not there or an empty
        // file.
        int line;
        Severity severity;
        std::string text;  ///< a part of the finding's text
        std::optional<double> node = std::nullopt;
        // Run on the finished board just before the check, for faults that lie in the files and
        // not in the configuration.
        std::function<void(MemoryFileSystem&)> change = nullptr;
    };
    using S = Severity;
    // Per-node settings are cut by position: six letters, two characters for the number, one
    // character skipped, then the value. "MESSAG2=Open" therefore gives the number from "2=",
    // which is 2, skips the O and keeps 'pen'. In "MESSAG 2=Open" the number is " 2" and the '='
    // is skipped, so the value is whole; a ':' in that place does as well. "NODPAT1" ends before
    // its second digit and is an error.
    const Case cases[] = {
        {joined(goodLines, "\n"), 1, S::error,
         "lines 1 to 8 are read as one line, so lines 2 to 8"},
        {joined({goodLines[0], goodLines[1] + "\n" + goodLines[2]}) +
             joined({goodLines.begin() + 3, goodLines.end()}),
         2, S::error, "lines 2 to 3 are read as one line, so line 3 is not read (DISPPATH)"},
        {joined({goodLines[0] + "\n; NUMNODES=3\n=2\nNODES\n" + goodLines[1]}) +
             joined({goodLines.begin() + 2, goodLines.end()}),
         1, S::error, "so lines 2 to 5 are not read (WORKPATH);"},  // only settings are named
        {joined({goodLines[0], goodLines[1] + "\n\r" + goodLines[2]}) +
             joined({goodLines.begin() + 3, goodLines.end()}),
         2, S::error, "lines 2 to 4 are read as one line, so lines 3 to 4 are not read (DISPPATH)"},
        {joined(goodLines) + "MESSAG01=Open\n", 9, S::error,
         "the line ends with LF alone, not CR LF: the LF is read as part of the line"},
        {with(added, "COLOURS=ON"), 9, S::warning, "unknown setting COLOURS"},
        {with(added, "Welcome to the board"), 9, S::warning,
         "the line is no setting (it has no '='), so it is ignored"},
        {with(4, "NUMNODE=2"), 4, S::warning, "unknown setting NUMNODE: did you mean NUMNODES?"},
        {with(1, "BOARDNME=The Check BBS"), 1, S::warning,
         "unknown setting BOARDNME: did you mean BOARDNAM?"},
        // Without NODPAT01 node 1's own run reads \DOOR.SYS: the misspelling is the error.
        {with(7, "NODEPAT01=C:\\SF\\NODE1"), 7, S::error, "did you mean NODPAT01?"},
        {with(4, "NUMNODES = 2"), 4, S::warning, "space before '='"},
        {with(1, "BOARDNAM= The Check BBS"), 1, S::warning, "space after '='"},
        {with(4, " NUMNODES=2"), 4, S::warning,
         "starts with a space, so NUMNODES= is read as a comment"},
        {with(4, "\tNUMNODES=2"), 4, S::warning, "starts with a tab"},
        {with(2, "; WORKPATH=C:\\SF"), 0, S::error,
         "WORKPATH is not set: sfwhoson.dat and sfusers.dat are read from the root directory"},
        {with(2, "WORKPATH="), 2, S::error, "WORKPATH is empty"},
        {with(3, ";"), 0, S::error,
         "DISPPATH is not set: the display files are written to the root directory of the current "
         "drive"},
        {with(5, "OPERMODE=X"), 5, S::warning, "OPERMODE=X is none of S (level), C (speed) and M"},
        {with(added, "BORDRCLR=0;3z"), 9, S::warning,
         "BORDRCLR=0;3z is no list of SGR parameters (digits and ';'): every caller's terminal is "
         "sent ESC[0;3zm"},
        {with(1, "BOARDNAM=" + std::string(49, 'x')), 1, S::error,
         "the board title has 49 characters; at most 48"},
        {with(added, "ALTDISPL=" + std::string(60, 'x')), 9, S::error,
         "the board title has 60 characters"},
        {with(4, ";"), 0, S::warning, "NUMNODES is not set"},
        {with(4, "NUMNODES=1.5"), 4, S::warning,
         "NUMNODES=1.5 is not a whole number: nodes 1 to 1"},
        {with(4, "NUMNODES=-2"), 4, S::warning, "reads as -2: the display files show no nodes"},
        {with(4, "NUMNODES=two"), 4, S::warning, "reads as 0"},
        {with(4, "NUMNODES=2 nodes"), 4, S::warning,
         "NUMNODES=2 nodes reads as 2; write the number alone"},
        {with(4, "NUMNODES=100"), 4, S::error, "at most 99 nodes"},
        {with(4, "NUMNODES=1E39"), 4, S::error, "at most 99 nodes"},
        {with(added, "MESSAG00=Closed"), 9, S::warning, "the node number is not 01 to 99"},
        {with(added, "NODPAT-5=C:\\SF"), 9, S::warning, "the node number is not 01 to 99"},
        {with(added, "MESSAG2=Open"), 9, S::warning, "read as MESSAG02= with the value 'pen'"},
        {with(added, "MESSAG 2=Open"), 9, S::warning, "read as MESSAG02= with the value 'Open'"},
        {with(added, "MESSAG2 =Open"), 9, S::warning, "read as MESSAG02= with the value 'Open'"},
        {with(added, "MESSAG02:Open"), 9, S::warning, "read as MESSAG02= with the value 'Open'"},
        {with(added, "MESSAG99=Later"), 9, S::warning,
         "MESSAG99 is for node 99, but NUMNODES is 2"},
        {with(added, "NODPAT02=C:\\SF\\NODE2"), 9, S::warning,
         "NODPAT02 is set again (also on line 8)"},
        {with(added, "MESSAG05=Later"), 9, S::warning, "MESSAG05 is for node 5, but NUMNODES is 2"},
        {with(added, "MESSAG01=" + std::string(30, 'm')), 9, S::warning,
         "only the first 29 are shown"},
        {with(added, "NODPAT1"), 9, S::error,
         "too short for a per-node setting (NODPATnn=value): a run ends with error 5"},
        {with(added, "HIDENUMB=nobody"), 9, S::warning, "HIDENUMB=nobody reads as 0"},
        {with(3, "DISPPATH=E:\\DISPLAY"), 3, S::error,
         "DISPPATH E:\\DISPLAY: drive E: is not mapped; set NODALYX_DRIVE_E to the host directory "
         "that holds drive E:",
         std::nullopt, [](MemoryFileSystem& fs) { fs.unmapDrive('e'); }},
        {with(2, "WORKPATH=C:\\NOWHERE"), 2, S::error,
         "WORKPATH C:\\NOWHERE is missing or not a directory"},
        {with(8, "NODPAT02=C:\\SF\\NODE9"), 8, S::error,
         "NODPAT02 C:\\SF\\NODE9 is missing or not a directory"},
        // Node 1's own run reads it as soon as the node has no caller (HIDENUMB is set).
        {with(7, "NODPAT01=C:\\SF\\NODE9"), 7, S::error, "NODPAT01 C:\\SF\\NODE9 is missing"},
        {with(4, "NUMNODES=10") + "NODPAT10=C:\\SF\\NODE10\r\n", 9, S::error,
         "NODPAT10 C:\\SF\\NODE10 is missing"},
        // Node 2's DOOR.SYS is read in Speed mode once a caller comes: its folder is wanted.
        {with(5, "OPERMODE=C"), 8, S::warning, "NODPAT02 C:\\SF\\NODE9 is missing", 1,
         [](MemoryFileSystem& fs) {
             fs.file("C:\\WHO.CFG")->bytes =
                 joined({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF\\DISPLAY", "NUMNODES=2", "OPERMODE=C",
                         "NODPAT01=C:\\SF\\NODE1", "", "", "NODPAT02=C:\\SF\\NODE9"});
         }},
        {joined(goodLines), 7, S::error,
         "node 1: its DOOR.SYS is read whenever the node has no caller, because HIDENUMB is set; "
         "C:\\SF\\NODE1\\DOOR.SYS has 2 lines where 16 are needed",
         std::nullopt,
         [](MemoryFileSystem& fs) { fs.file("C:\\SF\\NODE1\\DOOR.SYS")->bytes = "COM1:\r\n1200"; }},
        {with(8, ";"), 0, S::error,
         "NODPAT02 is not set, so node 2's DOOR.SYS is looked for in the root directory"},
        {with(8, "NODPAT02=C:\\SF\\NODE3"), 8, S::error,
         "the caller logging on at node 2 is read from its DOOR.SYS; C:\\SF\\NODE3\\DOOR.SYS is "
         "missing: error 53"},
        {joined(goodLines), 8, S::error, "C:\\SF\\NODE2\\DOOR.SYS has 3 lines where 16 are needed",
         std::nullopt,
         [](MemoryFileSystem& fs) {
             // Node 2 has no caller in the who's-online file, but its DOOR.SYS is looked at for
             // one logging on; cut to 3 lines, it is too short for that.
             fs.file("C:\\SF\\NODE2\\DOOR.SYS")->bytes = "COM1:\r\n28800\r\n8\r\n";
         }},
        {with(8, "NODPAT02=C:\\SF\\NODE3"), 8, S::error,
         "the caller logging on at node 2 is read from its DOOR.SYS; C:\\SF\\NODE3\\DOOR.SYS "
         "cannot "
         "be read: error 75",
         std::nullopt, [](MemoryFileSystem& fs) { fs.addDirectory("C:\\SF\\NODE3\\DOOR.SYS"); }},
        {with(5, "OPERMODE=C").replace(with(5, "OPERMODE=C").find("NODE1"), 5, "NODE3"), 7,
         S::error,
         "the speed of node 1's caller is read from its DOOR.SYS; C:\\SF\\NODE3\\DOOR.SYS is "
         "missing",
         2},
        {joined(goodLines), 3, S::error, "DISPPATH C:\\SF\\DISPLAY is not writable", std::nullopt,
         [](MemoryFileSystem& fs) { fs.makeDirectoryReadOnly("C:\\SF\\DISPLAY"); }},
        {joined(goodLines), 3, S::error,
         "a run cannot replace C:\\SF\\DISPLAY\\sfnod2.clr: error 75 (path/file access error): "
         "replacing C:\\SF\\DISPLAY\\sfnod2.clr (in memory): the file is read-only",
         2,
         [](MemoryFileSystem& fs) {
             // The read-only file stands where the run for node 2 would put its display file. The
             // name is found although the run spells it in lower case.
             fs.addFile("C:\\SF\\DISPLAY\\SFNOD2.CLR", "old").readOnly = true;
         }},
        {joined(goodLines), 4, S::warning, "node 5 is above NUMNODES (2)", 5},
        {joined(goodLines), 4, S::warning, "node 1.5 is no node of the board", 1.5},
        {joined(goodLines), 4, S::warning, "node -1 is no node of the board", -1},
        {joined(goodLines), 0, S::error, "node number 0", 0},
        {"", 0, S::error, "the file is empty"},
        {joined(goodLines) + ";" + std::string(2 << 20, 'x'), 0, S::warning,
         "only its first MiB was checked"},
        {joined(goodLines), 2, S::error,
         "the user record of the caller on node 1 cannot be read: error 63 (bad record number)",
         std::nullopt,
         [](MemoryFileSystem&
                fs) { fs.file("C:\\SF\\SFWHOSON.DAT")->bytes = whosOnlineRecord(32767, 'D'); }},
    };
    for (const Case& c : cases) {
        // A board of its own for each case, because change() alters the files.
        MemoryFileSystem fs = goodBoard(c.config);
        if (c.change) c.change(fs);
        CheckReport report = checkBoard("C:\\WHO.CFG", c.node, fs, fs);
        // The status is 1 for a warning as well as for an error.
        EXPECT_EQ(report.exitStatus, 1) << c.text;
        bool found = false;
        // Line, severity and text must match in one and the same finding; matches spread over
        // several do not count.
        for (const Finding& f : report.findings) {
            found = found || (f.line == c.line && f.severity == c.severity &&
                              f.text.find(c.text) != std::string::npos);
        }
        EXPECT_TRUE(found) << "expected at line " << c.line << ": " << c.text << "\ngot:\n"
                           << report.text;
        // Holds for broken boards too, including those where the trial run gets as far as a file
        // it cannot replace.
        EXPECT_TRUE(fs.createdFiles().empty()) << c.text;
    }
}

/// Lines that only look unusual, and boards a run reads nothing more of than is there: the
/// check stays quiet.
TEST(ConfigurationCheck, WhatARunReadsAsMeantDrawsNoFinding) {
    constexpr std::size_t added = 9;
    std::vector<std::string> noHiddenUser = goodLines;
    noHiddenUser[5] = ";";
    noHiddenUser[6] = "NODPAT01=C:\\SF\\NODE9";
    struct Case {
        std::string config;
        std::optional<double> node = std::nullopt;
        std::function<void(MemoryFileSystem&)> change = nullptr;
    };
    // Several values sit right at a limit whose other side is tested above: a title of 48
    // characters here and 49 there, a message of 29 here and 30 there. The spaces after '=' stand
    // before numbers, where they do no harm; before a title they are reported.
    const Case cases[] = {
        {with(4, "NUMNODES= 2")},  // a number's value skips the spaces before it
        {with(6, "HIDENUMB= 9")},
        {with(added, "MEMBLEVL= 10")},
        {with(5, ";")},  // no OPERMODE: the last column shows the level
        {with(5, "OPERMODE=m")},
        {with(1, "BOARDNAM=" + std::string(48, 'x'))},
        {with(added, "TITCLR01=1;33")},
        {with(added, "MESSAG01=" + std::string(29, 'm'))},
        {with(added, " ; remark=1")},
        {with(7, "NODPAT01=C:\\SF\\NODES\\FIRST\\DOORSYS\\NODE1"), std::nullopt,
         [](MemoryFileSystem& fs) {
             // goodBoard() does not have this deep folder, so the case must add it with a complete
             // DOOR.SYS, as node 1's file is read for HIDENUMB.
             fs.addFile("C:\\SF\\NODES\\FIRST\\DOORSYS\\NODE1\\DOOR.SYS",
                        doorSys("2400", "Deep Caller", "Down", "1", "1"));
         }},
        // In level mode no run for node 2 reads node 1's DOOR.SYS, and without HIDENUMB an empty
        // node counts as hidden, so no run looks for a caller logging on.
        {with(7, "NODPAT01=C:\\SF\\NODE9"), 2},
        {joined(noHiddenUser)},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = goodBoard(c.config);
        if (c.change) c.change(fs);
        // The whole text is compared, so a finding of any kind or severity fails the case.
        EXPECT_EQ(checkBoard("C:\\WHO.CFG", c.node, fs, fs).text,
                  "C:\\WHO.CFG: no problems found\n")
            << c.config;
    }
    // 99 is the highest node count allowed, and MESSAG99 is then in range. With NUMNODES=1 no
    // folder is set for node 1, which the text alone does not make a finding.
    for (std::string lines : {"NUMNODES=99\r\nMESSAG99=Closed", "NUMNODES=1"}) {
        // This looks at the text without a file system, so neither folders nor files can add
        // findings.
        ConfigurationReading reading = checkConfigurationText(
            "WORKPATH=C:\\SF\r\nDISPPATH=C:\\SF\\DISPLAY\r\n" + lines + "\r\n");
        EXPECT_EQ(reading.findings.size(), 0u) << lines;
    }
}

/// A problem that makes others follow is the one reported.
TEST(ConfigurationCheck, AProblemIsReportedOnce) {
    struct Case {
        std::string config;
        std::optional<double> node;
        std::function<void(MemoryFileSystem&)> change;
        // A part of the single finding that must be left over.
        std::string text;
    };
    // In the first case a trial run would fail on the missing work folder as well, and its error
    // would say the same thing twice. In the last, node 1 is above a node count that is not set,
    // but just the missing NUMNODES is named.
    const Case cases[] = {
        // The runs are tried only when no rule found an error.
        {with(2, "WORKPATH=C:\\NOWHERE"), std::nullopt, nullptr, "WORKPATH C:\\NOWHERE is missing"},
        // Without the who's-online file, no node is known to have a caller whose speed is read.
        {with(5, "OPERMODE=C"), std::nullopt,
         [](MemoryFileSystem& fs) { fs.file("C:\\SF\\SFWHOSON.DAT")->locked = true; },
         "a run cannot read the board's files"},
        // A node count a run fails on is not weighed against the per-node settings.
        {with(4, "NUMNODES=-1E39"), std::nullopt, nullptr, "at most 99 nodes"},
        // Without NUMNODES every node is above it.
        {joined({goodLines[0], goodLines[1], goodLines[2]}), 1, nullptr, "NUMNODES is not set"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = goodBoard(c.config);
        if (c.change) c.change(fs);
        CheckReport report = checkBoard("C:\\WHO.CFG", c.node, fs, fs);
        // The count is asserted, since the next line reads the first finding. A second finding
        // here is a follow-on problem that the check should have held back.
        ASSERT_EQ(report.findings.size(), 1u) << report.text;
        EXPECT_NE(report.findings[0].text.find(c.text), std::string::npos) << report.text;
    }
}

TEST(ConfigurationCheck, TheListingNamesPathLineAndKindThenASummary) {
    MemoryFileSystem fs = goodBoard(with(4, "NUMNODES=100") + "COLOURS=ON\r\n");
    CheckReport report = checkBoard("C:\\WHO.CFG", std::nullopt, fs, fs);
    // The exact text is fixed here: path, line, severity and message in order of line, then the
    // counts, with "error" in the singular for one.
    EXPECT_EQ(report.text,
              "C:\\WHO.CFG:4: error: NUMNODES=100: at most 99 nodes fit the node table; a run "
              "ends with error 9 (subscript out of range)\n"
              "C:\\WHO.CFG:9: warning: unknown setting COLOURS: the line is ignored\n"
              "C:\\WHO.CFG: 1 error, 1 warning\n");
    // The tab ends no line, so OPERMODE's value runs on to the end. In the listing the tab is
    // written \t, and the bytes 1B and 7F are written \x1B and \x7F; sent raw, ESC[2J would clear
    // the screen of whoever reads the listing.
    MemoryFileSystem controls = goodBoard(with(5, "OPERMODE=X\tBORDRCLR=\x1b[2J\x7f"));
    EXPECT_NE(
        checkBoard("C:\\WHO.CFG", std::nullopt, controls, controls)
            .text.find("C:\\WHO.CFG:5: warning: OPERMODE=X\\tBORDRCLR=\\x1B[2J\\x7F is none of"),
        std::string::npos)
        << "a value's control characters reach the listing";
    // A line end inside a text is escaped as well, so that each finding stays on one line of the
    // listing. With no warnings the count reads "0 warnings", in the plural.
    EXPECT_EQ(formatFindings("C:\\WHO.CFG", {{2, Severity::error, "a\nb\rc"}}),
              "C:\\WHO.CFG:2: error: a\\nb\\rc\nC:\\WHO.CFG: 1 error, 0 warnings\n");
    MemoryFileSystem huge = goodBoard(with(5, "OPERMODE=" + std::string(100000, 'x')) +
                                      std::string(100000, 'k') + "=1\r\n");
    CheckReport cut = checkBoard("C:\\WHO.CFG", std::nullopt, huge, huge);
    EXPECT_EQ(cut.findings.size(), 2u) << cut.text;
    // Cutting shortens the quoted parts and loses neither a finding nor the summary.
    EXPECT_TRUE(cut.text.ends_with("C:\\WHO.CFG: 0 errors, 2 warnings\n")) << cut.text;
    for (const Finding& f : cut.findings) {
        EXPECT_LT(f.text.size(), 400u) << "a value of 100000 characters is not cut";
    }
    // Without a configuration file there is no line to name, so the message follows the path
    // directly, and the status is 1 as for other findings.
    MemoryFileSystem none;
    CheckReport missing = checkBoard("C:\\NONE.CFG", std::nullopt, none, none);
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(missing.text.starts_with("C:\\NONE.CFG: error: configuration file not found"))
        << missing.text;
}

/// The host's inspector on a real directory: drive mapping, writability and case variants.
TEST(ConfigurationCheck, HostInspectorOnARealBoard) {
    TempDir dir;
    // Two names that differ in case alone, which needs a host file system that tells them apart.
    // SF/sfusers.dat has just one spelling, for comparison.
    dir.write("SF/sfwhoson.dat", "");
    dir.write("SF/SFWHOSON.DAT", "");
    dir.write("SF/sfusers.dat", "");
    std::filesystem::create_directories(dir.path() / "SF" / "DISPLAY");
    ::setenv("NODALYX_DRIVE_Q", dir.path().c_str(), 1);
    ::unsetenv("NODALYX_DRIVE_R");
    // Drive Q is mapped to the temporary folder and R is explicitly unmapped, so a value left in
    // the environment cannot change the results.
    std::unique_ptr<FileInspector> inspector = makeHostFileInspector();
    // An empty answer means the drive is mapped; otherwise it is the name of the variable to set,
    // with the drive letter in upper case even when the path has "r:".
    EXPECT_EQ(inspector->unmappedDriveVariable("Q:\\SF"), "");
    EXPECT_EQ(inspector->unmappedDriveVariable("r:\\SF"), "NODALYX_DRIVE_R");
    // Folders are found whatever the case of the path, as under DOS. A plain file is no directory,
    // and neither is a path on an unmapped drive.
    EXPECT_TRUE(inspector->isDirectory("Q:\\sf\\display"));
    EXPECT_FALSE(inspector->isDirectory("Q:\\SF\\sfusers.dat"));
    EXPECT_FALSE(inspector->isDirectory("R:\\SF"));
    // The spelling asked for does not matter: the answer lists the names really on the disk, those
    // in upper case first.
    EXPECT_EQ(inspector->caseVariants("q:\\Sf\\SfWhosOn.dat"),
              (std::vector<std::string>{"SFWHOSON.DAT", "sfwhoson.dat"}));
    EXPECT_EQ(inspector->caseVariants("Q:\\SF\\SFUSERS.DAT"),
              (std::vector<std::string>{"sfusers.dat"}));
    EXPECT_TRUE(inspector->caseVariants("Q:\\SF\\none.dat").empty());
    // Turns both outcomes into text that can be compared: probeReplacement() reports a failure by
    // throwing RunError, and a return without one means the file can be replaced.
    auto replacing = [&](std::string_view path) {
        try {
            inspector->probeReplacement(path, 0);
            return std::string("replaceable");
        } catch (const RunError& error) {
            return describe(error);
        }
    };
    EXPECT_EQ(replacing("Q:\\SF\\SFUSERS.DAT"), "replaceable");
    // A file that does not exist yet counts as replaceable if its folder is there.
    EXPECT_EQ(replacing("Q:\\SF\\NEW.DAT"), "replaceable");
    // Unlike the folder below, this has no exception for root: the file's missing write permission
    // is expected to be reported whoever runs the test.
    std::filesystem::permissions(dir.path() / "SF" / "sfusers.dat",
                                 std::filesystem::perms::owner_read);
    EXPECT_EQ(replacing("Q:\\SF\\SFUSERS.DAT"),
              "error 75 (path/file access error): writing Q:\\SF\\SFUSERS.DAT (host path " +
                  (dir.path() / "SF" / "sfusers.dat").string() + "): the file is read-only");
    EXPECT_EQ(replacing("Q:\\SF\\DISPLAY"),
              "error 75 (path/file access error): writing Q:\\SF\\DISPLAY (host path " +
                  (dir.path() / "SF" / "DISPLAY").string() + "): a directory has the file's name");
    // The first 24 characters end after "not found", which leaves the rest of the message, with
    // its host path, open.
    EXPECT_EQ(replacing("Q:\\SF\\NONE\\X.DAT").substr(0, 24), "error 76 (path not found");
    if (::geteuid() != 0) {  // root may write anywhere
        // Reading and entering stay allowed and just writing is taken away, so the folder is still
        // found but cannot be written to.
        std::filesystem::permissions(
            dir.path() / "SF" / "DISPLAY",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(inspector->isWritableDirectory("Q:\\SF\\DISPLAY"));
    }
    // Gives write permission back, which both the next line and the board check below need.
    std::filesystem::permissions(dir.path() / "SF" / "DISPLAY", std::filesystem::perms::owner_all);
    EXPECT_TRUE(inspector->isWritableDirectory("Q:\\SF\\DISPLAY"));

    // WHO.CFG and who.cfg differ in case alone, like the two who's-online files, so the check has
    // two ambiguous names to report.
    dir.write("SF/WHO.CFG", joined({"WORKPATH=Q:\\SF", "DISPPATH=Q:\\SF\\DISPLAY", "NUMNODES=1"}));
    dir.write("SF/who.cfg", "");
    // Here the file system and the inspector are two objects, and both must resolve drive Q to the
    // same folder.
    std::unique_ptr<FileSystem> fs = makeHostFileSystem();
    CheckReport report = checkBoard("Q:\\SF\\WHO.CFG", std::nullopt, *fs, *inspector);
    EXPECT_NE(
        report.text.find("Q:\\SF\\WHO.CFG:1: warning: several files match Q:\\SF\\sfwhoson.dat "
                         "without regard to case (SFWHOSON.DAT, sfwhoson.dat)"),
        std::string::npos)
        << report.text;
    // This concerns the configuration file's own name, which no line in it sets, so no line number
    // is given.
    EXPECT_NE(report.text.find("Q:\\SF\\WHO.CFG: warning: several files have this name without "
                               "regard to case: WHO.CFG, who.cfg"),
              std::string::npos)
        << report.text;
    ::unsetenv("NODALYX_DRIVE_Q");
}

}  // namespace
}  // namespace nodalyx
