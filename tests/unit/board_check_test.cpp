// The configuration check on a board's files: every problem at once, each reported once with
// its cause, and what a run would write asked about.
#include <gtest/gtest.h>

#include <functional>

#include "check/board_check.h"
#include "run/preview.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;
using Severity = Finding::Severity;

const std::vector<std::string> boardLines = {
    "BOARDNAM=The Check BBS",    // 1
    "WORKPATH=C:\\SF",           // 2
    "DISPPATH=C:\\SF\\DISPLAY",  // 3
    "NUMNODES=2",                // 4
    "HIDENUMB=9",                // 5
    "NODPAT01=C:\\SF\\NODE1",    // 6
    "NODPAT02=C:\\SF\\NODE2",    // 7
};

std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + std::string(end);
    return text;
}

/// Two nodes a run completes on: Ann in a door on node 1; on node 2, when it is the
/// command-line node, a caller logging on; each node's DOOR.SYS there.
MemoryFileSystem board(const std::string& config) {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", config);
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\SFUSERS.DAT", userRecord("Ann Example", "Lakeside", 20, 41));
    fs.addFile("C:\\SF\\NODE1\\DOOR.SYS", doorSys("19200", "Ann Example", "Lakeside", "20", "41"));
    fs.addFile("C:\\SF\\NODE2\\DOOR.SYS", doorSys("28800", "New Caller", "Far", "10", "0"));
    fs.addDirectory("C:\\SF\\DISPLAY");
    return fs;
}

std::vector<std::string> textsOf(const CheckReport& report) {
    std::vector<std::string> texts;
    for (const Finding& f : report.findings)
        texts.push_back(f.text);
    return texts;
}

TEST(BoardCheck, EveryProblemIsReportedAtOnceLocksIncluded) {
    MemoryFileSystem fs = board(joined(boardLines));
    fs.file("C:\\SF\\SFUSERS.DAT")->lockedBytes.push_back({0, 315});  // Ann's record
    fs.addFile("C:\\SF\\DISPLAY\\sfnod2.clr", "old").locked = true;
    fs.file("C:\\SF\\NODE2\\DOOR.SYS")->bytes = "COM1:\r\n";
    CheckReport report = checkBoard("C:\\WHO.CFG", 2, fs, fs);
    EXPECT_EQ(textsOf(report),
              (std::vector<std::string>{
                  "the user record of the caller on node 1 cannot be read: error 70 (permission "
                  "denied): reading C:\\SF\\sfusers.dat (in memory): another program has locked "
                  "these bytes",
                  "a run cannot replace C:\\SF\\DISPLAY\\sfnod2.clr: error 70 (permission "
                  "denied): replacing C:\\SF\\DISPLAY\\sfnod2.clr (in memory): locked by another "
                  "process",
                  "the caller logging on at node 2 is read from its DOOR.SYS; "
                  "C:\\SF\\NODE2\\DOOR.SYS has 1 lines where 16 are needed, and a run ends with "
                  "error 62 (input past end of file)",
              }))
        << report.text;
}

/// A problem that makes others follow is the one reported, as an error when any of those is.
TEST(BoardCheck, WhatFollowsFromAProblemIsLeftToIt) {
    struct Case {
        std::string config;
        std::function<void(MemoryFileSystem&)> change;
        std::optional<double> node;
        int line;
        Severity severity;
        std::string text;  ///< the start of the one finding
    };
    std::vector<std::string> spaced(boardLines.begin(), boardLines.begin() + 5);
    spaced[3] = "NUMNODES = 2";
    for (int n = 1; n <= 4; ++n) {
        spaced.push_back("MESSAG0" + std::to_string(n) + "=Open");
        spaced.push_back("NODPAT0" + std::to_string(n) + "=C:\\SF\\NODE" + std::to_string(n));
    }
    std::vector<std::string> workFirst = boardLines;
    std::swap(workFirst[0], workFirst[1]);
    std::vector<std::string> misspelt = boardLines;
    misspelt[1] = "WORKPTH=C:\\SF";
    const Case cases[] = {
        // No "NUMNODES is not set", and no "MESSAG01 is for node 1, but NUMNODES is 0".
        {joined(spaced), nullptr, std::nullopt, 4, Severity::warning, "space before '='"},
        // The board title, WORKPATH, DISPPATH and NUMNODES all follow from the line ends.
        {joined(boardLines, "\n"), nullptr, std::nullopt, 1, Severity::error,
         "the line ends with LF alone, not CR LF: lines 1 to 7 are read as one line"},
        {"\xEF\xBB\xBF" + joined(workFirst), nullptr, 1, 1, Severity::error,
         "the file starts with the bytes EF BB BF"},
        // Without WORKPATH a run reads the root directory's files.
        {joined(misspelt), nullptr, 1, 2, Severity::error, "unknown setting WORKPTH"},
        // One finding for the folder, none for each file in it or each run.
        {joined(boardLines),
         [](MemoryFileSystem& fs) { fs.makeDirectoryReadOnly("C:\\SF\\DISPLAY"); }, std::nullopt, 3,
         Severity::error, "DISPPATH C:\\SF\\DISPLAY is not writable"},
        {joined(boardLines),
         [](MemoryFileSystem& fs) { fs.addDirectory("C:\\SF\\DISPLAY\\SFNOD1.BBS"); }, 1, 3,
         Severity::error, "a run cannot replace C:\\SF\\DISPLAY\\sfnod1.bbs"},
        {joined(boardLines),
         [](MemoryFileSystem& fs) { fs.file("C:\\SF\\SFWHOSON.DAT")->locked = true; }, std::nullopt,
         2, Severity::error, "a run cannot read the board's files: error 70"},
        {joined(boardLines),
         [](MemoryFileSystem& fs) {
             fs.removeFile("C:\\SF\\SFUSERS.DAT");
             fs.makeDirectoryReadOnly("C:\\SF");
         },
         std::nullopt, 2, Severity::error, "a run cannot read the board's files: error 75"},
        // Each run fails alike: one finding names them all.
        {joined(boardLines),
         [](MemoryFileSystem& fs) {
             fs.file("C:\\SF\\SFWHOSON.DAT")->bytes =
                 whosOnlineRecord(0, 'D') + whosOnlineRecord(32767, 'D');
         },
         std::nullopt, 2, Severity::error,
         "the user record of the caller on node 2 cannot be read: error 63"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = board(c.config);
        if (c.change) c.change(fs);
        CheckReport report = checkBoard("C:\\WHO.CFG", c.node, fs, fs);
        ASSERT_EQ(report.findings.size(), 1u) << c.text << "\n" << report.text;
        const Finding& f = report.findings[0];
        EXPECT_EQ(f.line, c.line) << report.text;
        EXPECT_EQ(f.severity, c.severity) << report.text;
        EXPECT_TRUE(f.text.starts_with(c.text)) << report.text;
    }
}

TEST(BoardCheck, AByteOrderMarkIsNamedAndTheRunKeepsReadingItAsText) {
    const std::string config = "\xEF\xBB\xBF" + joined(boardLines);
    MemoryFileSystem fs = board(config);
    CheckReport report = checkBoard("C:\\WHO.CFG", 1, fs, fs);
    EXPECT_EQ(report.text,
              "C:\\WHO.CFG:1: error: the file starts with the bytes EF BB BF, a UTF-8 byte-order "
              "mark, which a run reads as three characters of line 1, so BOARDNAM= there is not "
              "read; save the file without it (in the editor's encoding choice, ANSI or code "
              "page 437 rather than UTF-8 with BOM)\n"
              "C:\\WHO.CFG: 1 error, 0 warnings\n");
    Console console;
    Preview preview = previewNode("C:\\WHO.CFG", 1, fs, console);
    EXPECT_EQ(preview.outcome.exitStatus, Outcome::written);
    EXPECT_NE(preview.colourFile.find("The VELLORAN BBS"), std::string::npos)
        << "a run no longer takes the mark for text";
}

/// With a probe, a preview fails where the run fails, with the run's own words.
TEST(BoardCheck, APreviewWithItsWritesProbedEndsAsTheRun) {
    const std::function<void(MemoryFileSystem&)> changes[] = {
        [](MemoryFileSystem&) {},
        [](MemoryFileSystem& fs) { fs.addDirectory("C:\\SF\\DISPLAY\\sfnod2.bbs"); },
        [](MemoryFileSystem& fs) { fs.addFile("C:\\SF\\DISPLAY\\sfnod2.clr", "").readOnly = true; },
        [](MemoryFileSystem& fs) { fs.makeDirectoryReadOnly("C:\\SF\\DISPLAY"); },
        [](MemoryFileSystem& fs) {
            fs.removeFile("C:\\SF\\SFUSERS.DAT");
            fs.makeDirectoryReadOnly("C:\\SF");
        },
    };
    for (const auto& change : changes) {
        MemoryFileSystem ran = board(joined(boardLines));
        MemoryFileSystem previewed = board(joined(boardLines));
        change(ran);
        change(previewed);
        Console runConsole;
        Outcome outcome = runNode("C:\\WHO.CFG", 2, ran, runConsole);
        Console console;
        Preview preview = previewNode("C:\\WHO.CFG", 2, previewed, console, &previewed);
        EXPECT_EQ(preview.outcome.exitStatus, outcome.exitStatus) << outcome.diagnostic;
        EXPECT_EQ(preview.outcome.diagnostic, outcome.diagnostic);
        EXPECT_TRUE(previewed.createdFiles().empty());
    }
}

}  // namespace
}  // namespace nodalyx
