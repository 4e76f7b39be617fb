#include "watch/watch_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>

#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "watch/display_digest.h"
#include "watch/watch_loop.h"

namespace nodalyx {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

/// A clock that moves only when told, starting at 2026-12-22 10:00:00.
class ScriptClock : public Clock {
public:
    TimePoint now() override { return TimePoint(elapsed); }
    std::string localTimeText() override { return text(' ') + " +0000"; }
    std::string localTimeIso8601() override { return text('T') + "+00:00"; }
    Ms elapsed{0};

private:
    std::string text(char between) const {
        long long s = 10 * 3600 + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        char out[40];
        std::snprintf(out, sizeof out, "2026-12-%02lld%c%02lld:%02lld:%02lld", 22 + s / 86400,
                      between, s / 3600 % 24, s / 60 % 60, s % 60);
        return out;
    }
};

/// Something the BBS does at a time: changes the board, and the change source reports it.
struct Step {
    Ms at;
    std::function<void()> act;
    std::string changedFile;  ///< empty: the end of the script, a request to stop
};

/// A change source that plays a script against the clock.
class ScriptChanges : public ChangeWatcher {
public:
    ScriptChanges(ScriptClock& clock, std::deque<Step> steps) : clock_(clock), steps_(steps) {}
    void watch(const std::vector<std::string>&) override {}
    Event wait(Ms timeout) override {
        if (steps_.empty() || steps_.front().at > clock_.elapsed + timeout) {
            clock_.elapsed += timeout;
            return Event::timeout;
        }
        Step step = steps_.front();
        steps_.pop_front();
        clock_.elapsed = step.at;
        if (step.changedFile.empty()) return Event::stop;
        step.act();
        changed_ = step.changedFile;
        return Event::completed;
    }
    std::string changedFile() const override { return changed_; }
    std::string method() const override { return "script"; }

private:
    ScriptClock& clock_;
    std::deque<Step> steps_;
    std::string changed_;
};

/// A Speed board of three nodes: every node's run reads the DOOR.SYS of every visible caller,
/// so one locked DOOR.SYS fails all three the same way.
void speedBoard(MemoryFileSystem& fs) {
    fs.addFile("C:\\WHO.CFG",
               crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF", "NUMNODES=3", "OPERMODE=C",
                          "NODPAT01=C:\\SF\\N1", "NODPAT02=C:\\SF\\N2", "NODPAT03=C:\\SF\\N3"}));
    fs.addFile("C:\\SF\\SFWHOSON.DAT",
               whosOnlineRecord(0, 'D') + whosOnlineRecord(-1) + whosOnlineRecord(1, 'T'));
    fs.addFile("C:\\SF\\SFUSERS.DAT",
               userRecord("Ann", "Town", 10, 1) + userRecord("Bob", "City", 10, 2));
    for (const char* node : {"N1", "N2", "N3"})
        fs.addFile(std::string("C:\\SF\\") + node + "\\DOOR.SYS", crlfLines({"COM1:", "28800"}));
}

struct Logged {
    std::vector<std::string> out;
    std::vector<std::string> err;
};

Logged playScript(MemoryFileSystem& fs, std::deque<Step> steps, bool verbose) {
    ScriptClock clock;
    ScriptChanges changes(clock, std::move(steps));
    WatchOptions options;
    options.configPath = "C:\\WHO.CFG";
    options.jsonPath = "/srv/www/who.json";
    options.verbose = verbose;
    Logged logged;
    WatchOutput output{[&](std::string_view l) { logged.out.emplace_back(l); },
                       [&](std::string_view l) { logged.err.emplace_back(l); },
                       {}};
    EXPECT_EQ(watchBoard(options, fs, fs, changes, clock, output), 0);
    return logged;
}

TEST(WatchLog, AScriptedBoardLogsWhatHappenedOnce) {
    MemoryFileSystem fs;
    speedBoard(fs);
    const std::string door3 = "C:\\SF\\N3\\DOOR.SYS";
    std::deque<Step> script = {
        // 10:00:10 Bob moves to node 2.
        {10s, [&] { fs.file("C:\\SF\\SFWHOSON.DAT")->bytes.replace(6, 2, "\1\0", 2); },
         "C:\\SF\\SFWHOSON.DAT"},
        // 10:01:40 another program holds node 3's DOOR.SYS: every node fails alike, for longer
        // than an hour of interval rebuilds; 11:10:00 it lets go.
        {100s, [&] { fs.file(door3)->locked = true; }, door3},
        {4200s, [&] { fs.file(door3)->locked = false; }, door3},
        {4300s, [] {}, ""},
    };
    Logged logged = playScript(fs, script, false);
    const std::string locked =
        "error 70 (permission denied): opening C:\\SF\\N3\\DOOR.SYS (in "
        "memory): locked by another process; OPERMODE is C, so the speed of node 3's caller is "
        "read from it";
    const std::string diagnostic = "File Access Denied - nodalyx: " + locked;
    EXPECT_EQ(logged.out,
              (std::vector<std::string>{
                  "2026-12-22 10:00:00 +0000 nodalyx-watch 1.2 watching C:\\WHO.CFG: 3 nodes, "
                  "script, a full rebuild every 60 s; writing the display files, JSON status "
                  "/srv/www/who.json",
                  "2026-12-22 10:00:00 +0000 rebuilt 3 nodes in 0.0 ms (start)",
                  // The rebuilds from the one that set the watches to the last interval one
                  // before 11:00:00; the failing nodes kept their files.
                  "2026-12-22 11:00:40 +0000 rebuilt 62 times since 10:00:00, slowest 0.0 ms; "
                  "the display files last changed at 10:00:10",
                  "2026-12-22 11:10:00 +0000 nodes 1-3, web status: no longer failing (had "
                  "failed since 10:01:40)",
              }));
    EXPECT_EQ(
        logged.err,
        (std::vector<std::string>{
            "2026-12-22 10:01:40 +0000 nodes 1-3: " + diagnostic,
            "2026-12-22 10:01:40 +0000 web status: not written: " + locked,
            "2026-12-22 11:01:40 +0000 nodes 1-3: still failing since 10:01:40: " + diagnostic,
            "2026-12-22 11:01:40 +0000 web status: still failing since 10:01:40: not "
            "written: " +
                locked,
        }));
    const std::string* json = fs.hostFile("/srv/www/who.json");
    ASSERT_NE(json, nullptr);
    EXPECT_NE(json->find("\"generated\": \"2026-12-22T11:11:00+00:00\""), std::string::npos);
    EXPECT_EQ(fs.file("/srv/www/who.json"), nullptr);  // never a DOS path

    // --verbose: every rebuild, also an interval one that changed nothing.
    MemoryFileSystem again;
    speedBoard(again);
    Logged verbose = playScript(again, {{4300s, [] {}, ""}}, true);
    ASSERT_EQ(verbose.out.size(), 3u + 4260 / 60);
    EXPECT_EQ(verbose.out[2],
              "2026-12-22 10:00:00 +0000 rebuilt 3 nodes in 0.0 ms (new files "
              "watched)");
    EXPECT_EQ(verbose.out[3], "2026-12-22 10:01:00 +0000 rebuilt 3 nodes in 0.0 ms (interval)");
    EXPECT_TRUE(verbose.err.empty());
}

TEST(WatchLog, AnOwnFileThatBecomesABoardFileIsNotWrittenWhileItIsOne) {
    MemoryFileSystem fs;
    speedBoard(fs);
    fs.addDirectory("C:\\WEB");
    const std::string config = "C:\\WHO.CFG";
    const std::string json = "C:\\WEB\\SFNOD1.BBS";
    const std::string original = fs.file(config)->bytes;
    std::string jsonWhileMoved;
    std::deque<Step> script = {
        // 10:00:10 DISPPATH moves to C:\WEB, where the JSON status has the name of node 1's
        // display file and the log that of node 2's colour display file; 10:00:20 it moves back.
        {10s, [&] { fs.file(config)->bytes += "DISPPATH=C:\\WEB\r\n"; }, config},
        {20s,
         [&] {
             jsonWhileMoved = *fs.hostFile(json);
             fs.file(config)->bytes = original;
         },
         config},
        {30s, [] {}, ""},
    };
    ScriptClock clock;
    ScriptChanges changes(clock, script);
    WatchOptions options;
    options.configPath = config;
    options.jsonPath = json;
    options.logPath = "C:\\web\\sfnod2.clr";
    std::vector<std::string> lines;
    bool held = false;
    auto write = [&](std::string_view l) {
        lines.push_back((held ? "held: " : "log: ") + std::string(l));
    };
    WatchOutput output{write, write, {}};
    output.holdLog = [&](bool hold) { held = hold; };
    EXPECT_EQ(watchBoard(options, fs, fs, changes, clock, output), 0);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "log: 2026-12-22 10:00:00 +0000 nodalyx-watch 1.2 watching C:\\WHO.CFG: 3 nodes, "
                  "script, a full rebuild "
                  "every 60 s; writing the display files, JSON status C:\\WEB\\SFNOD1.BBS",
                  "log: 2026-12-22 10:00:00 +0000 rebuilt 3 nodes in 0.0 ms (start)",
                  "held: 2026-12-22 10:00:10 +0000 web status: not written: --json "
                  "C:\\WEB\\SFNOD1.BBS is node 1's display "
                  "file C:\\WEB\\sfnod1.bbs (C:\\WEB\\SFNOD1.BBS)",
                  "held: 2026-12-22 10:00:10 +0000 log: not written (its lines go to standard "
                  "error): --log "
                  "C:\\web\\sfnod2.clr is node 2's colour display file C:\\WEB\\sfnod2.clr "
                  "(C:\\WEB\\SFNOD2.CLR)",
                  "log: 2026-12-22 10:00:20 +0000 web status, log: no longer failing (had failed "
                  "since 10:00:10)",
              }));
    // The display files are written where the configuration says, as each node's run would.
    EXPECT_NE(fs.file("C:\\WEB\\sfnod1.bbs"), nullptr);
    EXPECT_NE(fs.file("C:\\WEB\\sfnod3.clr"), nullptr);
    EXPECT_NE(jsonWhileMoved.find("\"generated\": \"2026-12-22T10:00:00+00:00\""),
              std::string::npos);
    EXPECT_NE(fs.hostFile(json)->find("\"generated\": \"2026-12-22T10:00:20+00:00\""),
              std::string::npos);
}

/// Reports of a rebuild, made by hand, for the rules the scripted board does not reach.
RebuildReport failingNodes(std::vector<NodeFailure> failures, int nodes = 4) {
    RebuildReport report;
    report.configurationRead = true;
    report.nodes = nodes;
    report.failures = std::move(failures);
    return report;
}

TEST(WatchLog, ARebuildSaysWhyItRan) {
    using Kind = RebuildReason::Kind;
    const std::pair<RebuildReason, const char*> cases[] = {
        {{Kind::start, ""}, "(start)"},
        {{Kind::fileChanged, "/srv/bbs/d/SF/sfwhoson.dat"}, "(/srv/bbs/d/SF/sfwhoson.dat changed)"},
        {{Kind::fileChanged, ""}, "(a watched file changed)"},
        {{Kind::interval, ""}, "(interval)"},
        {{Kind::newWatches, ""}, "(new files watched)"},
        {{Kind::reload, ""}, "(reload)"},
    };
    RebuildReport report = failingNodes({}, 1);
    for (const auto& [reason, why] : cases) {
        WatchLog log({"D:\\WHO.CFG", "inotify", 60, "", "", true, {}});
        log.rebuilt({report, {Kind::start, ""}, false, 0}, WatchLog::TimePoint{}, "");
        std::vector<LogLine> lines =
            log.rebuilt({report, reason, false, 0.04}, WatchLog::TimePoint{}, "");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, std::string("rebuilt 1 node in 0.0 ms ") + why);
    }
}

TEST(WatchLog, EachKindOfLineHasItsLevelOnTheJournalAndItsTimeElsewhere) {
    const std::string_view time = "2026-12-22 10:00:00 +0000";
    const std::string stamped = std::string(time) + " text";
    const struct {
        LineKind kind;
        JournalStreams journal;
        std::string_view localTime;
        std::string line;
    } cases[] = {
        {LineKind::failure, {true, true}, time, "<3>text"},
        {LineKind::fallback, {true, true}, time, "<4>text"},
        {LineKind::report, {true, true}, time, "<6>text"},
        {LineKind::report, {}, time, stamped},
        {LineKind::fallback, {}, time, stamped},
        // Each stream is the journal or not on its own: failures go to standard error.
        {LineKind::failure, {true, false}, time, stamped},
        {LineKind::fallback, {true, false}, time, "<4>text"},
        {LineKind::report, {false, true}, time, stamped},
        {LineKind::failure, {false, true}, time, "<3>text"},
        // A program's diagnostic has no time of its own, but its level on the journal.
        {LineKind::failure, {}, "", "text"},
        {LineKind::failure, {true, true}, "", "<3>text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formLine(c.kind, "text", c.journal, c.localTime), c.line)
            << static_cast<int>(c.kind) << " " << c.journal.log << c.journal.error;
    }
}

TEST(WatchLog, AConfigurationUnreadAtStartIsOneLine) {
    WatchLog log({"D:\\WHO.CFG", "inotify", 60, "", "", true, {}});
    RebuildReport unread;
    unread.configurationError = "nodalyx-watch: error 53 (file not found): opening D:\\WHO.CFG";
    std::vector<LogLine> lines =
        log.rebuilt({unread, {}, true, 0}, WatchLog::TimePoint{}, "2026-12-22 10:00:00 +0000");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LineKind::failure);
    EXPECT_EQ(lines[0].text, unread.configurationError);
}

/// Counts the operations that have a default in FileSystem, which a wrapper could forget.
struct CountingFileSystem : MemoryFileSystem {
    int forgotten = 0;
    int tidied = 0;
    void forgetListings() override { ++forgotten; }
    void removeStaleTemporaries(std::span<const std::string>,
                                std::span<const std::string>) override {
        ++tidied;
    }
};

TEST(DisplayDigest, PassesEverythingOnAndTellsAChangedDisplay) {
    CountingFileSystem fs;
    fs.addDirectory("C:\\SF");
    DisplayDigest digest(fs);
    digest.forgetListings();
    digest.removeStaleTemporaries({}, {});
    EXPECT_EQ(fs.forgotten, 1);
    EXPECT_EQ(fs.tidied, 1);
    // A rebuild: the display files written (a failing node writes none), then the web status.
    auto round = [&](std::vector<FileContents> display, std::string json) {
        std::vector<FileContents> web = {{"/www/who.json", std::move(json)}};
        if (!display.empty()) digest.replaceFiles(display);
        digest.replaceHostFiles(web);
        return digest.takeChanged();
    };
    const FileContents one = {"C:\\SF\\sfnod1.bbs", "table"};
    const FileContents two = {"C:\\SF\\sfnod2.bbs", "table"};
    EXPECT_TRUE(round({one, two}, "at 10:00"));
    EXPECT_FALSE(round({one, two}, "at 10:01"));  // the web status's time does not count
    EXPECT_FALSE(round({two}, "at 10:02"));       // node 1 failed and kept its file
    EXPECT_FALSE(round({one, two}, "at 10:03"));  // and is back with the same bytes
    EXPECT_TRUE(round({{one.path, "table!"}, two}, "at 10:04"));
    EXPECT_TRUE(round({{"C:\\SF\\sfnod3.bbs", "table"}}, "at 10:05"));  // a new node
    EXPECT_EQ(fs.file("C:\\SF\\sfnod1.bbs")->bytes, "table!");
    EXPECT_EQ(*fs.hostFile("/www/who.json"), "at 10:05");
}

}  // namespace
}  // namespace nodalyx
