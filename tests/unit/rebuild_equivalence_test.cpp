// One rebuild of every node against a separate run of nodalyx for each node, on boards where
// the runs differ from node to node: each must leave the same files, byte for byte, and each
// node the same outcome (its screen and diagnostic when it fails).

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "run/run.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "watch/rebuild.h"

namespace nodalyx {
namespace {

using namespace testing;

// Each board in the table comes as a function that builds it, with the failures expected of its
// nodes. The main test builds the board twice, runs its nodes one after another on the first copy
// and makes a single rebuild on the second, then compares the files and, node by node, the
// failures. The table's codes and texts are checked against the separate runs, and the rebuild's
// report against those runs, so a case can't pass because both ways went wrong alike. A second
// test covers a configuration file that a run doesn't find.
const char* const configPath = "C:\\WHO.CFG";

// Cuts a DOOR.SYS after `count` whole lines, each search starting just past the line end found
// before. `count` must not exceed the lines doorSys gives: a failed find returns npos, and npos +
// 2 wraps round to 1, so the search would start again near the front.
std::string doorSysLines(int count) {
    std::string lines = doorSys("28800", "New Caller", "Far Away", "10", "4");
    std::size_t end = 0;
    for (int i = 0; i < count; ++i)
        end = lines.find("\r\n", end) + 2;
    return lines.substr(0, end);
}

/// Four nodes: a visible caller on node 1; nobody on node 2, so node 2's own run reads its
/// DOOR.SYS for a caller logging on (HIDENUMB names user 3); the hidden user on node 3; a
/// visible caller on node 4. Every node has a DOOR.SYS and old display files.
MemoryFileSystem fourNodes(std::initializer_list<std::string_view> extraSettings = {}) {
    MemoryFileSystem fs;
    std::string config =
        crlfLines({"BOARDNAM=Equal Lines BBS", "WORKPATH=C:\\SF", "DISPPATH=C:\\SF\\DISPLAY",
                   "NUMNODES=4", "OPERMODE=S", "HIDENUMB=3", "NODPAT01=C:\\SF\\NODE1",
                   "NODPAT02=C:\\SF\\NODE2", "NODPAT03=C:\\SF\\NODE3", "NODPAT04=C:\\SF\\NODE4",
                   "NODPAT05=C:\\SF\\NODE5", "MESSAG02=Back soon"});
    // Extra settings go after the defaults, and the cases rely on the later line winning:
    // OPERMODE=C here replaces OPERMODE=S above.
    for (std::string_view line : extraSettings)
        config += std::string(line) + "\r\n";
    fs.addFile(configPath, config);
    // One 6-byte record for each node, in node order, so node n's starts at byte 6 * (n - 1). User
    // indexes count from 0 but HIDENUMB from 1: HIDENUMB=3 is index 2, node 3's caller. The fifth
    // record lies past NUMNODES=4 until a case raises it.
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1) +
                                           whosOnlineRecord(2, 'T') + whosOnlineRecord(1, 'R') +
                                           whosOnlineRecord(-2));
    fs.addFile("C:\\SF\\SFUSERS.DAT", userRecord("Ann Example", "Lakeside", 20, 41) +
                                          userRecord("Bob Sample", "Harbour", 30, 9) +
                                          userRecord("Hidden Sysop", "Nowhere", 255, 999));
    for (int n = 1; n <= 5; ++n) {
        // A different rate and caller name for each node, 2400 for node 1 up to 12000 for node 5,
        // so that data taken from the wrong node's DOOR.SYS shows in the bytes compared.
        std::string rate = std::to_string(2400 * n);
        fs.addFile("C:\\SF\\NODE" + std::to_string(n) + "\\DOOR.SYS",
                   doorSys(rate, "Caller " + std::to_string(n), "Town", "10", "4"));
        // The old text names its node, so a display file that a failed node should have left alone
        // can be told from a rewritten one.
        for (const char* kind : {".bbs", ".clr"}) {
            fs.addFile("C:\\SF\\DISPLAY\\sfnod" + std::to_string(n) + kind,
                       "old display file of node " + std::to_string(n));
        }
    }
    return fs;
}

std::string doorSysOf(int node) {
    return "C:\\SF\\NODE" + std::to_string(node) + "\\DOOR.SYS";
}

struct BoardCase {
    const char* name;
    // A function and not a ready board, because the runs and the rebuild each change the files and
    // must start from equal, fresh copies.
    std::function<MemoryFileSystem()> board;
    int runs;  ///< the separate runs made: nodes 1 to this
    /// How each failing node's run ends: its error code and the file its diagnostic names. The
    /// other runs write their files.
    std::map<int, std::pair<int, const char*>> failing;
};

// The text beside a code is looked for as a part of the diagnostic, with case mattering: {2, {62,
// "NODE2"}} means node 2's run ends with error 62 and its diagnostic contains NODE2. A node not
// listed must succeed.
const BoardCase boardCases[] = {
    {"every node written", [] { return fourNodes(); }, 4, {}},
    {"Speed mode, every visible caller's DOOR.SYS read once for all nodes",
     [] { return fourNodes({"OPERMODE=C"}); },
     4,
     {}},
    {"a missing Speed-mode DOOR.SYS fails every node, node 2's own read succeeding first",
     [] {
         // NODE9 exists as a folder but holds no DOOR.SYS, which gives error 53; in the next case
         // the folder itself is missing, which gives 76.
         MemoryFileSystem fs = fourNodes({"OPERMODE=C", "NODPAT04=C:\\SF\\NODE9"});
         fs.addDirectory("C:\\SF\\NODE9");
         return fs;
     },
     4,
     {{1, {53, "NODE9"}}, {2, {53, "NODE9"}}, {3, {53, "NODE9"}}, {4, {53, "NODE9"}}}},
    {"a missing Speed-mode DOOR.SYS of node 4 beside node 2's missing one",
     [] {
         // Node 2's run reads its own short DOOR.SYS before it gets to node 4's, so it ends with
         // 62 while the other runs end with 76. A rebuild that reported one shared error for all
         // nodes would fail here.
         MemoryFileSystem fs = fourNodes({"OPERMODE=C", "NODPAT04=C:\\SF\\NONE"});
         fs.addFile(doorSysOf(2), doorSysLines(15));
         return fs;
     },
     4,
     {{1, {76, "NONE"}}, {2, {62, "NODE2"}}, {3, {76, "NONE"}}, {4, {76, "NONE"}}}},
    {"a 15-line DOOR.SYS for node 2's caller logging on fails node 2 only",
     [] {
         MemoryFileSystem fs = fourNodes();
         fs.addFile(doorSysOf(2), doorSysLines(15));
         return fs;
     },
     4,
     {{2, {62, "NODE2"}}}},
    {"node 2's own read comes after node 1's shared read, which fails first",
     [] {
         // The order is the other way round here: node 1's DOOR.SYS is read ahead of node 2's, so
         // even node 2's run names NODE1 although its own file is short too.
         MemoryFileSystem fs = fourNodes({"OPERMODE=C"});
         fs.addFile(doorSysOf(1), doorSysLines(1));
         fs.addFile(doorSysOf(2), doorSysLines(15));
         return fs;
     },
     4,
     {{1, {62, "NODE1"}}, {2, {62, "NODE1"}}, {3, {62, "NODE1"}}, {4, {62, "NODE1"}}}},
    {"a locked DOOR.SYS of node 2's caller logging on",
     [] {
         MemoryFileSystem fs = fourNodes();
         fs.file(doorSysOf(2))->locked = true;
         return fs;
     },
     4,
     {{2, {70, "NODE2"}}}},
    {"a write-locked who's-online record fails every node",
     [] {
         MemoryFileSystem fs = fourNodes();
         // Offset 12, length 6: node 3's record. Every node's run reads the records of all nodes,
         // so this one lock fails them all.
         fs.file("C:\\SF\\SFWHOSON.DAT")->lockedBytes.push_back({12, 6});
         return fs;
     },
     4,
     {{1, {70, "sfwhoson"}}, {2, {70, "sfwhoson"}}, {3, {70, "sfwhoson"}}, {4, {70, "sfwhoson"}}}},
    {"a locked who's-online record of a node past NUMNODES fails none",
     [] {
         MemoryFileSystem fs = fourNodes();
         // Bytes 24 to 29 are the fifth record, which NUMNODES=4 leaves unread.
         fs.file("C:\\SF\\SFWHOSON.DAT")->lockedBytes.push_back({24, 6});
         return fs;
     },
     4,
     {}},
    {"a locked user record",
     [] {
         MemoryFileSystem fs = fourNodes();
         fs.file("C:\\SF\\SFUSERS.DAT")->lockedBytes.push_back({320, 10});
         return fs;
     },
     4,
     {{1, {70, "sfusers"}}, {2, {70, "sfusers"}}, {3, {70, "sfusers"}}, {4, {70, "sfusers"}}}},
    {"NUMNODES=1e39 is refused by every run",
     [] { return fourNodes({"NUMNODES=1e39"}); },
     3,
     {{1, {9, "NUMNODES"}}, {2, {9, "NUMNODES"}}, {3, {9, "NUMNODES"}}}},
    {"NUMNODES=100 is refused by every run",
     [] { return fourNodes({"NUMNODES=100"}); },
     3,
     {{1, {9, "NUMNODES"}}, {2, {9, "NUMNODES"}}, {3, {9, "NUMNODES"}}}},
    {"NUMNODES=0: no node", [] { return fourNodes({"NUMNODES=0"}); }, 0, {}},
    {"NUMNODES=2.5: nodes 1 and 2", [] { return fourNodes({"NUMNODES=2.5"}); }, 2, {}},
    {"a 49-character title fails every node",
     [] { return fourNodes({"BOARDNAM=" + std::string(49, 'T')}); },
     4,
     {{1, {5, "title"}}, {2, {5, "title"}}, {3, {5, "title"}}, {4, {5, "title"}}}},
    {"a 48-character title still fits",
     [] { return fourNodes({"BOARDNAM=" + std::string(48, 'T')}); },
     4,
     {}},
    {"no HIDENUMB: nobody on node 2 counts as hidden there, node 5's -2 logs on",
     [] {
         // The empty DOOR.SYS acts as a tripwire: 15 lines are already too few for a caller
         // logging on at node 2, so the node can succeed only if the file is left alone.
         MemoryFileSystem fs = fourNodes({"HIDENUMB=", "NUMNODES=5"});
         fs.addFile(doorSysOf(2), "");  // never read
         return fs;
     },
     5,
     {}},
    {"HIDENUMB=1 hides node 1's caller on every node",
     [] {
         // HIDENUMB=1 is user index 0, the caller on node 1, so index 2 on node 3 is no longer the
         // hidden user.
         return fourNodes({"HIDENUMB=1", "OPERMODE=M", "MEMBLEVL=25"});
     },
     4,
     {}},
    {"a read-only display file fails its node only",
     [] {
         MemoryFileSystem fs = fourNodes();
         // Only the .clr is read-only; comparing the bytes also shows whether both ways treat the
         // writable .bbs beside it alike.
         fs.file("C:\\SF\\DISPLAY\\sfnod3.clr")->readOnly = true;
         return fs;
     },
     4,
     {{3, {75, "sfnod3.clr"}}}},
    {"user index 32767 fails every node",
     [] {
         MemoryFileSystem fs = fourNodes();
         // Node 4's record, at 6 * 3 = 18. The new record has to be 6 bytes long as well, or the
         // fifth one would shift.
         fs.file("C:\\SF\\SFWHOSON.DAT")->bytes.replace(18, 6, whosOnlineRecord(32767));
         return fs;
     },
     4,
     {{1, {63, "32767"}}, {2, {63, "32767"}}, {3, {63, "32767"}}, {4, {63, "32767"}}}},
    {"a missing work directory fails every node",
     [] { return fourNodes({"WORKPATH=C:\\GONE"}); },
     4,
     {{1, {76, "GONE"}}, {2, {76, "GONE"}}, {3, {76, "GONE"}}, {4, {76, "GONE"}}}},
    {"a missing who's-online and user file are created once",
     [] {
         MemoryFileSystem fs = fourNodes();
         // The folder has to exist, or the case would end with error 76 like the missing work
         // directory above.
         fs.addDirectory("C:\\EMPTY");
         fs.file(configPath)->bytes += "WORKPATH=C:\\EMPTY\r\n";
         return fs;
     },
     4,
     {}},
};

/// The error code of a diagnostic "... error N (...": the code the run ended with.
int codeOf(const std::string& diagnostic) {
    // stoi stops at the first character that is no digit, so "error 62 (" gives 62. A text without
    // "error " gives -1, which matches no code in the table; one with "error " but no number after
    // it makes stoi throw.
    std::size_t at = diagnostic.find("error ");
    return at == std::string::npos ? -1 : std::stoi(diagnostic.substr(at + 6));
}

/// The diagnostic without the program's name in front.
std::string withoutProgram(const std::string& diagnostic) {
    // Cuts after the first ": ", which the text must contain. Board and configuration errors are
    // compared this way, so the name in front doesn't count.
    return diagnostic.substr(diagnostic.find(": ") + 2);
}

TEST(RebuildEquivalence, OneRebuildLeavesWhatEveryNodesOwnRunLeaves) {
    for (const BoardCase& c : boardCases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem runs = c.board();
        std::map<int, Outcome> outcomes;
        // The runs share one file system in node order, so a file that node 1's run creates is
        // there for node 2's, as on a real board.
        for (int n = 1; n <= c.runs; ++n) {
            Console console;
            outcomes[n] = run(std::string(configPath) + " " + std::to_string(n), runs, console);
        }
        MemoryFileSystem rebuilt = c.board();
        const int operationsBefore = rebuilt.operationCount();
        RebuildReport report = rebuildAllNodes(rebuilt, configPath);

        // Equal counts, together with every path of the runs being found below, rule out extra
        // files left by the rebuild.
        ASSERT_EQ(rebuilt.files().size(), runs.files().size());
        for (const auto& [path, file] : runs.files()) {
            const MemoryFileSystem::File* other = rebuilt.file(path);
            ASSERT_NE(other, nullptr) << path;
            EXPECT_EQ(other->bytes, file.bytes) << path;
        }

        // True even where NUMNODES is refused: the file was read, and only its value was turned
        // down.
        ASSERT_TRUE(report.configurationRead);
        std::map<int, const NodeFailure*> failures;
        // Two failures for one node would merge in this map; the check of report.failures.size()
        // below catches that.
        for (const NodeFailure& f : report.failures)
            failures[f.node] = &f;
        for (const auto& [n, outcome] : outcomes) {
            SCOPED_TRACE("node " + std::to_string(n));
            auto expected = c.failing.find(n);
            if (expected == c.failing.end()) {
                EXPECT_EQ(outcome.exitStatus, Outcome::written) << outcome.diagnostic;
                EXPECT_EQ(failures.count(n), 0u);
                continue;
            }
            EXPECT_EQ(outcome.exitStatus, Outcome::runTimeError);
            EXPECT_EQ(codeOf(outcome.diagnostic), expected->second.first) << outcome.diagnostic;
            EXPECT_NE(outcome.diagnostic.find(expected->second.second), std::string::npos)
                << outcome.diagnostic;
            // A board error stands for all nodes and leaves no failure for each, so every run's
            // diagnostic must match that one text.
            if (!report.boardError.empty()) {
                EXPECT_EQ(withoutProgram(report.boardError), withoutProgram(outcome.diagnostic));
                continue;
            }
            ASSERT_EQ(failures.count(n), 1u);
            // For a single node's failure the whole diagnostic must match, program name included.
            EXPECT_EQ(failures[n]->screenTitle, outcome.screenTitle);
            EXPECT_EQ(failures[n]->diagnostic, outcome.diagnostic);
        }
        // A NUMNODES every run refuses, and one that leaves no node, are failures of the board.
        const bool noNode =
            c.runs == 0 || (!c.failing.empty() && c.failing.begin()->second.first == 9);
        // noNode relies on code 9 appearing in the table only where NUMNODES is refused; a case
        // that ends with 9 for another reason would need a different test.
        EXPECT_EQ(report.boardError.empty(), !noNode) << report.boardError;
        // Failed nodes count too: a board where all four fail still reports 4, and NUMNODES=2.5
        // reports 2.
        EXPECT_EQ(report.nodes, noNode ? 0 : c.runs);
        EXPECT_EQ(report.failures.size(), noNode ? 0u : c.failing.size());
        // NUMNODES=0 lists no failing node, yet the rebuild counts as failed, hence the separate
        // check for no runs.
        EXPECT_TRUE(report.failed() == (!c.failing.empty() || c.runs == 0));
        // Shows that the rebuild really worked on this file system, also in the cases where every
        // node fails.
        EXPECT_GT(rebuilt.operationCount(), operationsBefore);
    }
}

// The configuration file is there but hidden, which a run treats as not found. The rebuild must
// give the same diagnostic, count no nodes and leave the files as they are.
TEST(RebuildEquivalence, AConfigurationNoRunWouldReadRebuildsNothing) {
    MemoryFileSystem runs = fourNodes();
    runs.file(configPath)->hidden = true;
    // Copied after the file is hidden and before the run, so both ways start from the same state.
    MemoryFileSystem rebuilt = runs;
    Console console;
    Outcome outcome = runNode(configPath, 1, runs, console);
    EXPECT_EQ(outcome.screenTitle, " Configuration File Not Found ");
    RebuildReport report = rebuildAllNodes(rebuilt, configPath);
    EXPECT_FALSE(report.configurationRead);
    EXPECT_EQ(withoutProgram(report.configurationError), withoutProgram(outcome.diagnostic));
    EXPECT_EQ(report.nodes, 0);
    for (const auto& [path, file] : runs.files())
        EXPECT_EQ(rebuilt.file(path)->bytes, file.bytes) << path;
}

}  // namespace
}  // namespace nodalyx
