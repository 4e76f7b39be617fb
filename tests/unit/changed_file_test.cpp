#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "host/change_watching.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

/// Both change sources say which of the watched files changed, as it was given to watch().
TEST(ChangeSources, SayWhichWatchedFileChanged) {
    for (bool polling : {false, true}) {
        TempDir dir;
        std::string whoson = dir.write("SF/sfwhoson.dat", "a");
        std::string users = dir.write("SF/sfusers.dat", "b");
        std::string door = dir.write("SF/NODE1/DOOR.SYS", "c");
        std::unique_ptr<ChangeWatcher> changes =
            polling ? makePollingWatcher(10ms) : makeNotifyingWatcher();
        changes->watch({whoson, users, door});
        EXPECT_EQ(changes->method(), polling ? "polling every 10 ms" : "inotify");
        EXPECT_EQ(changes->wait(30ms), ChangeWatcher::Event::timeout) << polling;
        std::ofstream(users, std::ios::app) << "more";
        EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed) << polling;
        EXPECT_EQ(changes->changedFile(), users) << polling;
        std::filesystem::remove(door);
        EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed) << polling;
        EXPECT_EQ(changes->changedFile(), door) << polling;
    }
}

}  // namespace
}  // namespace nodalyx
