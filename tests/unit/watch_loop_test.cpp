// The watcher's timing rules, driven by a script of change events against a clock that moves
// only when the loop waits or a rebuild takes time: when each rebuild starts, that new
// watches are set before a rebuild is told of, and what a reload does in between.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "watch/watch_loop.h"

namespace nodalyx {
namespace {

using namespace testing;
using Ms = std::chrono::milliseconds;
using Event = ChangeWatcher::Event;

const char* const configPath = "C:\\WHO.CFG";

class FakeClock : public Clock {
public:
    TimePoint now() override { return TimePoint(elapsed); }
    std::string localTimeText() override { return "2026-12-22 10:00:00 +0000"; }
    std::string localTimeIso8601() override { return "2026-12-22T10:00:00+00:00"; }
    Ms elapsed{0};
};

/// What the loop did, in order, with the time: "rebuild 50", "watch 50: 6 files", "log 50",
/// "tidy 50: C:\SF\sfnod1.bbs" (leftover temporary files removed beside that file).
using Trace = std::vector<std::string>;

std::string at(const FakeClock& clock, const std::string& what) {
    return what + " " + std::to_string(clock.elapsed.count());
}

/// The board's file system, telling the trace when a rebuild starts (it reads the
/// configuration) and letting each rebuild take `rebuildTime` on the clock.
class TimedBoard : public FileSystem {
public:
    TimedBoard(MemoryFileSystem& fs, FakeClock& clock, Trace& trace, Ms rebuildTime)
        : fs_(fs), clock_(clock), trace_(trace), rebuildTime_(rebuildTime) {}
    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override {
        return fs_.findOrdinaryFile(path, whyNot);
    }
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override {
        if (path == configPath) {
            trace_.push_back(at(clock_, "rebuild"));
            clock_.elapsed += rebuildTime_;
        }
        return fs_.openTextFile(path);
    }
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override {
        return fs_.openRecordFile(path);
    }
    void replaceFiles(std::span<const FileContents> files) override { fs_.replaceFiles(files); }
    void replaceHostFiles(std::span<const FileContents> files) override {
        fs_.replaceHostFiles(files);
    }
    std::string hostPathOf(std::string_view path) override { return fs_.hostPathOf(path); }
    void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                std::span<const std::string>) override {
        for (const std::string& path : dosPaths)
            trace_.push_back(at(clock_, "tidy") + ": " + path);
    }

private:
    MemoryFileSystem& fs_;
    FakeClock& clock_;
    Trace& trace_;
    Ms rebuildTime_;
};

/// What the BBS (or the sysop) does at a time.
enum class Act {
    none,
    raiseNodeCount,  ///< NUMNODES from 2 to 3: one more DOOR.SYS to watch
    askToStop,       ///< a stop arrives, seen by the rebuild this change starts
};

struct ScriptEvent {
    int atMs;
    Event event;
    Act act = Act::none;
};

/// Plays the script: wait() moves the clock to the next event, or by the whole timeout when
/// none comes within it, and gives a stop at `stopAtMs`.
class ScriptedChanges : public ChangeWatcher {
public:
    ScriptedChanges(FakeClock& clock, Trace& trace, MemoryFileSystem& fs,
                    std::vector<ScriptEvent> script, int stopAtMs)
        : clock_(clock), trace_(trace), fs_(fs), script_(script.begin(), script.end()) {
        script_.push_back({stopAtMs, Event::stop});
    }
    void watch(const std::vector<std::string>& hostFiles) override {
        trace_.push_back(at(clock_, "watch") + ": " + std::to_string(hostFiles.size()) + " files");
    }
    Event wait(Ms timeout) override {
        if (stopAsked_) return Event::stop;
        const ScriptEvent next = script_.front();
        if (Ms(next.atMs) > clock_.elapsed + timeout) {
            clock_.elapsed += timeout;
            return Event::timeout;
        }
        script_.pop_front();
        clock_.elapsed = std::max(clock_.elapsed, Ms(next.atMs));
        if (next.act == Act::raiseNodeCount) fs_.file(configPath)->bytes += "NUMNODES=3\r\n";
        if (next.act == Act::askToStop) stopAsked_ = true;
        return next.event;
    }
    bool stopRequested() override { return stopAsked_; }

private:
    FakeClock& clock_;
    Trace& trace_;
    MemoryFileSystem& fs_;
    std::deque<ScriptEvent> script_;
    bool stopAsked_ = false;
};

/// Two nodes, each with a DOOR.SYS: five files to watch.
MemoryFileSystem twoNodes() {
    MemoryFileSystem fs;
    fs.addFile(configPath,
               crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF", "NUMNODES=2", "NODPAT01=C:\\SF\\N1",
                          "NODPAT02=C:\\SF\\N2", "NODPAT03=C:\\SF\\N3"}));
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\SFUSERS.DAT", userRecord("Ann", "Town", 10, 1));
    for (const char* node : {"N1", "N2", "N3"})
        fs.addFile(std::string("C:\\SF\\") + node + "\\DOOR.SYS",
                   doorSys("9600", "A", "B", "1", "1"));
    return fs;
}

struct LoopCase {
    const char* name;
    double settleMs;
    double intervalSeconds;
    int rebuildMs;  ///< how long each rebuild takes
    std::vector<ScriptEvent> script;
    int stopAtMs;
    std::vector<int> rebuildsAt;  ///< when each rebuild starts
    /// When the display folder is rid of leftover temporary files: at the first rebuild and
    /// at every interval one, never for a change.
    std::vector<int> tidiedAt = {0};
};

const LoopCase loopCases[] = {
    // The first rebuild sets the watches and so is followed by one more at once, for a change
    // made while they were being set.
    {"nothing happens", 50, 60, 0, {}, 5000, {0, 0}},
    {"a finished change is rebuilt at once, the next one a settle window after",
     50,
     60,
     0,
     {{1000, Event::completed}, {1010, Event::completed}, {1200, Event::completed}},
     5000,
     {0, 0, 1000, 1050, 1200}},
    {"changes within one settle window make one rebuild",
     50,
     60,
     0,
     {{1000, Event::completed}, {1010, Event::completed}, {1020, Event::completed}},
     5000,
     {0, 0, 1000, 1050}},
    {"a file being written waits until it has been quiet for the settle time",
     50,
     60,
     0,
     {{1000, Event::inProgress}, {1030, Event::inProgress}, {1060, Event::inProgress}},
     5000,
     {0, 0, 1110}},
    {"a write finished while another is quiet goes at once",
     50,
     60,
     0,
     {{1000, Event::inProgress}, {1020, Event::completed}},
     5000,
     {0, 0, 1020}},
    {"the settle window counts from the end of a rebuild",
     50,
     60,
     30,
     {{1000, Event::completed}, {1040, Event::completed}},
     5000,
     {0, 30, 1000, 1080},
     {30}},
    {"no settle window",
     0,
     60,
     0,
     {{1000, Event::completed}, {1000, Event::completed}},
     5000,
     {0, 0, 1000, 1000}},
    {"a full rebuild every interval",
     50,
     1,
     0,
     {},
     3500,
     {0, 0, 1000, 2000, 3000},
     {0, 1000, 2000, 3000}},
    {"a rebuild for a change starts the interval again",
     50,
     1,
     0,
     {{600, Event::completed}},
     2700,
     {0, 0, 600, 1600, 2600},
     {0, 1600, 2600}},
    {"a timeout alone does not rebuild before it is due",
     50,
     60,
     0,
     {{1000, Event::timeout}, {2000, Event::timeout}},
     5000,
     {0, 0}},
    {"a changed configuration is watched again, then rebuilt once more at once",
     50,
     60,
     0,
     {{1000, Event::completed, Act::raiseNodeCount}},
     5000,
     {0, 0, 1000, 1000}},
    {"a stop during a rebuild ends it before it reads anything",
     50,
     60,
     0,
     {{1000, Event::completed, Act::askToStop}},
     5000,
     {0, 0}},
};

TEST(WatchLoop, RebuildTimesFollowTheScript) {
    for (const LoopCase& c : loopCases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs = twoNodes();
        FakeClock clock;
        Trace trace;
        TimedBoard board(fs, clock, trace, Ms(c.rebuildMs));
        ScriptedChanges changes(clock, trace, fs, c.script, c.stopAtMs);
        WatchOptions options;
        options.configPath = configPath;
        options.settleMilliseconds = c.settleMs;
        options.intervalSeconds = c.intervalSeconds;
        options.verbose = true;
        auto logged = [&](std::string_view) { trace.push_back(at(clock, "log")); };
        WatchOutput output{logged, logged, {}};
        EXPECT_EQ(watchBoard(options, board, fs, changes, clock, output), 0);

        std::vector<int> rebuilds;
        std::vector<int> tidied;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].starts_with("rebuild ")) rebuilds.push_back(std::stoi(trace[i].substr(8)));
            if (!trace[i].starts_with("tidy ")) continue;
            tidied.push_back(std::stoi(trace[i].substr(5)));
            EXPECT_TRUE(trace[i].ends_with(": C:\\SF\\sfnod1.bbs")) << trace[i];
            // Before the rebuild writes any display file.
            EXPECT_TRUE(trace[i - 1].starts_with("rebuild ")) << trace[i];
        }
        EXPECT_EQ(rebuilds, c.rebuildsAt);
        EXPECT_EQ(tidied, c.tidiedAt);

        // Each rebuild that finds files to watch sets the watches before it is told of.
        std::vector<std::string> watches;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (!trace[i].starts_with("watch ")) continue;
            watches.push_back(trace[i]);
            ASSERT_GT(i, 1u);
            EXPECT_TRUE(trace[i - 1].starts_with("rebuild ") ||
                        (trace[i - 1].starts_with("tidy ") && trace[i - 2].starts_with("rebuild ")))
                << trace[i];
            ASSERT_LT(i + 1, trace.size());
            EXPECT_TRUE(trace[i + 1].starts_with("log ")) << trace[i];
        }
        std::vector<std::string> expected = {"watch " + std::to_string(c.rebuildMs) + ": 5 files"};
        if (c.script.size() == 1 && c.script[0].act == Act::raiseNodeCount) {
            expected.push_back("watch 1000: 6 files");
        }
        EXPECT_EQ(watches, expected);
    }
}

TEST(WatchLoop, AReloadRebuildsEveryNodeBetweenReloadingAndReady) {
    const Trace started = {"rebuild 0",
                           "tidy 0: C:\\SF\\sfnod1.bbs",
                           "watch 0: 5 files",
                           "log 0",
                           "log 0",
                           "ready 0",
                           "rebuild 0",
                           "log 0"};
    const struct {
        const char* name;
        std::vector<ScriptEvent> script;
        Trace afterStart;
    } cases[] = {
        {"a configuration changed unseen is read again and its new files watched",
         {{1000, Event::reload, Act::raiseNodeCount}},
         {"reloading 1000", "rebuild 1000", "tidy 1000: C:\\SF\\sfnod1.bbs", "watch 1000: 6 files",
          "log 1000", "ready 1000", "rebuild 1000", "log 1000"}},
        {"a change waiting to settle is taken by the reload",
         {{1000, Event::inProgress}, {1020, Event::reload}},
         {"reloading 1020", "rebuild 1020", "tidy 1020: C:\\SF\\sfnod1.bbs", "log 1020",
          "ready 1020"}},
        {"a stop during the reload's rebuild ends the watcher, not ready again",
         {{1000, Event::reload, Act::askToStop}},
         {"reloading 1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs = twoNodes();
        FakeClock clock;
        Trace trace;
        TimedBoard board(fs, clock, trace, Ms(0));
        ScriptedChanges changes(clock, trace, fs, c.script, 5000);
        WatchOptions options;
        options.configPath = configPath;
        options.verbose = true;
        auto logged = [&](std::string_view) { trace.push_back(at(clock, "log")); };
        WatchOutput output{logged, logged, [&] { trace.push_back(at(clock, "ready")); }};
        output.reloading = [&] { trace.push_back(at(clock, "reloading")); };
        EXPECT_EQ(watchBoard(options, board, fs, changes, clock, output), 0);
        Trace expected = started;
        expected.insert(expected.end(), c.afterStart.begin(), c.afterStart.end());
        EXPECT_EQ(trace, expected);
    }
}

}  // namespace
}  // namespace nodalyx
