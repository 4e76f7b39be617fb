// The host's change source never goes blind: directories removed, renamed away or not there
// yet are watched again when they appear, and watching made impossible falls back to polling,
// said once. SIGHUP asks it for a reload, the other signals for a stop.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/change_watching.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using Event = ChangeWatcher::Event;

/// Takes every event queued now, so that the next one is about what the test does next.
void drain(ChangeWatcher& changes) {
    // The loop ends at the first 150 ms without an event; the bound of 100 keeps a source that
    // reports without end from hanging the test.
    for (int i = 0; i < 100 && changes.wait(150ms) != Event::timeout; ++i) {
    }
}

void append(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file is closed before the caller waits.
    std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
}

TEST(ChangeWatching, DirectoriesThatComeBackAreWatchedAgain) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> shake;  ///< what happens to the work folder
    };
    const Case cases[] = {
        {"removed and made again",
         [](const TempDir& dir) {
             std::filesystem::remove_all(dir / "SF");
             dir.write("SF/sfwhoson.dat", "again");
             dir.write("SF/NODE1/DOOR.SYS", "again");
         }},
        {"renamed away and a new one made",
         [](const TempDir& dir) {
             std::filesystem::rename(dir / "SF", dir / "SF.OLD");
             dir.write("SF/sfwhoson.dat", "new");
             dir.write("SF/NODE1/DOOR.SYS", "new");
         }},
        {"removed, then made again later",
         [](const TempDir& dir) {
             std::filesystem::remove_all(dir / "SF");
             // The folder is gone for 200 ms and then stands empty for as long, so its files come
             // well after the folder itself, unlike in the cases above.
             std::this_thread::sleep_for(200ms);
             std::filesystem::create_directory(dir / "SF");
             std::this_thread::sleep_for(200ms);
             dir.write("SF/NODE1/DOOR.SYS", "later");
             dir.write("SF/sfwhoson.dat", "later");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string whoson = dir.write("SF/sfwhoson.dat", "a");
        std::string door = dir.write("SF/NODE1/DOOR.SYS", "b");
        std::unique_ptr<ChangeWatcher> changes = makeNotifyingWatcher();
        // watch() is called once, before the shake, so the events expected below need watches that
        // the source has set again by itself.
        changes->watch({whoson, door});
        c.shake(dir);
        // The shake's own events must be taken first, or one of them could answer the wait meant
        // for the append.
        drain(*changes);
        auto started = std::chrono::steady_clock::now();
        append(whoson, "changed");
        EXPECT_EQ(changes->wait(1s), Event::completed) << c.what;
        EXPECT_EQ(changes->changedFile(), whoson) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << c.what;
        drain(*changes);
        // DOOR.SYS lies one folder deeper than the first file, so this shows that NODE1 is watched
        // again as well as SF.
        append(door, "changed");
        EXPECT_EQ(changes->wait(1s), Event::completed) << c.what;
        EXPECT_EQ(changes->changedFile(), door) << c.what;
    }
}

TEST(ChangeWatching, ADirectoryNotThereYetIsWatchedWhenItAppears) {
    TempDir dir;
    std::string door = dir / "SF/NODE2/DOOR.SYS";
    std::unique_ptr<ChangeWatcher> changes = makeNotifyingWatcher();
    changes->watch({door});
    EXPECT_EQ(changes->wait(50ms), Event::timeout);
    // Folders and file are made in one go, so the file may be there before its folder can be
    // watched; the event is due even then.
    dir.write("SF/NODE2/DOOR.SYS", "new caller");
    EXPECT_EQ(changes->wait(1s), Event::completed);
    drain(*changes);
    // The first event may come from the file's appearing; a second write shows that later changes
    // are seen too.
    append(door, "more");
    EXPECT_EQ(changes->wait(1s), Event::completed);
    EXPECT_EQ(changes->changedFile(), door);
}

TEST(ChangeWatching, WatchingMadeImpossibleIsSaidOnceAndPolled) {
    for (const char* call : {"inotify_init1", "inotify_add_watch"}) {
        TempDir dir;
        std::string whoson = dir.write("SF/sfwhoson.dat", "a");
        std::vector<std::string> notices;
        // The first callback collects the notices; the second is asked about a system call by its
        // name and returns the errno it is to fail with, or 0 to let it through.
        std::unique_ptr<ChangeWatcher> changes = makeNotifyingWatcher(
            [&](std::string_view line) { notices.emplace_back(line); },
            [&](std::string_view made) {
                if (made != call) return 0;
                return made == "inotify_init1" ? EMFILE : ENOSPC;  // instances, watches used up
            });
        changes->watch({whoson});
        // A second watch() on the same file must not add a second notice.
        changes->watch({whoson});
        ASSERT_EQ(notices.size(), 1u) << call;
        EXPECT_NE(notices[0].find(call), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("polling"), std::string::npos) << notices[0];
        EXPECT_EQ(changes->wait(50ms), Event::timeout) << call;
        append(whoson, "changed");
        // The limit is longer than in the tests above, since a poll finds the change at its next
        // look and not as it happens.
        EXPECT_EQ(changes->wait(2500ms), Event::completed) << call;
        EXPECT_EQ(changes->changedFile(), whoson) << call;
    }
}

TEST(ChangeWatching, SighupAsksForAReloadAndTheOtherSignalsForAStop) {
    // In a child each: the signals stay held there.
    for (bool polling : {false, true}) {
        // EXPECT_EXIT runs the block in a child process, and the exit code tells which step
        // failed. The signals must be held before the first raise(), as SIGHUP would by default
        // end the child.
        EXPECT_EXIT(
            {
                holdStopSignals();
                std::unique_ptr<ChangeWatcher> changes =
                    polling ? makePollingWatcher(1s) : makeNotifyingWatcher();
                ::raise(SIGHUP);
                // A reload waits for the rebuild in progress: it is no stop.
                if (changes->stopRequested()) ::_exit(10);
                if (changes->wait(1s) != Event::reload) ::_exit(11);
                if (changes->wait(50ms) != Event::timeout) ::_exit(12);  // taken once
                for (int stop : {SIGINT, SIGTERM}) {
                    ::raise(stop);
                    // Asking whether a stop is due must not take it: the wait() on the next line
                    // still has to return it.
                    if (!changes->stopRequested()) ::_exit(13);
                    if (changes->wait(1s) != Event::stop) ::_exit(14);
                }
                ::_exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << (polling ? "polling" : "notices");
    }
}

}  // namespace
}  // namespace nodalyx
