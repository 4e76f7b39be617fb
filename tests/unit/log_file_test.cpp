/*
 * Checks the log file on a real temporary folder: appending, rolling over at a size limit,
 * reopening after a move, and escaping what would break a line. The size that counts is that of
 * the file now open, including what it held before, and a line is written whole into one file.
 * Failures to open surface as a RunError.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/run_error.h"
#include "host/log_file.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(LogFile, AppendsAndRollsOverOnceAtItsLimit) {
    TempDir dir;
    std::string path = dir.write("watch.log", "earlier start\n");  // 14 bytes
    {
        auto log = openLogFile(path, 40);
        log->write("first rebuild");   // 28 bytes: still room
        log->write("second rebuild");  // would make 43: rolled over first
        log->write("third rebuild");
    }
    EXPECT_EQ(readFile(path), "second rebuild\nthird rebuild\n");
    EXPECT_EQ(readFile(path + ".1"), "earlier start\nfirst rebuild\n");
    {
        // The 29 bytes already there count: 28 more would pass 40, so the file rolls over before
        // this line.
        auto log = openLogFile(path, 40);
        log->write("fourth rebuild, long enough");  // the older file is replaced, not added to
    }
    EXPECT_EQ(readFile(path), "fourth rebuild, long enough\n");
    EXPECT_EQ(readFile(path + ".1"), "second rebuild\nthird rebuild\n");
}

// The line takes 29 bytes against a limit of 8, so not even an empty file has room for it.
TEST(LogFile, ALineLongerThanTheLimitIsStillWritten) {
    TempDir dir;
    auto log = openLogFile(dir / "watch.log", 8);
    log->write("a line longer than the limit");
    EXPECT_EQ(readFile(dir / "watch.log"), "a line longer than the limit\n");
}

TEST(LogFile, ReopenedAfterBeingMovedAwayItWritesANewFile) {
    TempDir dir;
    const std::string path = dir / "watch.log";
    auto log = openLogFile(path, 20);
    log->write("0123456789");                            // 11 bytes
    std::filesystem::rename(path, dir / "watch.log.0");  // what logrotate does
    // The open file follows the rename, so this line still lands in the moved one.
    log->write("moved");
    log->reopen();
    // Had the 17 bytes of the moved file still counted, these 11 would pass the limit of 20.
    log->write("0123456789");  // counted in the new file: no roll-over
    EXPECT_EQ(readFile(dir / "watch.log.0"), "0123456789\nmoved\n");
    EXPECT_EQ(readFile(path), "0123456789\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));

    // A log that cannot be opened again keeps the file it has.
    std::filesystem::rename(path, dir / "watch.log.00");
    // A folder under the log's name makes opening it for writing fail.
    std::filesystem::create_directory(path);
    try {
        log->reopen();
        FAIL() << "reopened";
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), errc::pathFileAccessError);
        EXPECT_NE(error.detail().find(path), std::string::npos) << error.detail();
    }
    log->write("kept");
    EXPECT_EQ(readFile(dir / "watch.log.00"), "0123456789\nkept\n");
}

TEST(LogFile, EveryLineStaysOneLineWithoutControls) {
    TempDir dir;
    auto log = openLogFile(dir / "watch.log");
    log->write("nodalyx-watch 1.2 watching /srv/bbs/WHO\n2026-12-22 forged\x1b[2J\x07\x82.CFG");
    EXPECT_EQ(
        readFile(dir / "watch.log"),
        "nodalyx-watch 1.2 watching /srv/bbs/WHO\\x0A2026-12-22 forged\\x1B[2J\\x07\\x82.CFG\n");
}

// The folder is not created on demand; opening throws at once, before anything is written.
TEST(LogFile, AFolderThatIsNotThereIsAnAccessFailure) {
    TempDir dir;
    try {
        openLogFile(dir / "missing/watch.log");
        FAIL() << "opened";
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), errc::pathFileAccessError);
        EXPECT_NE(error.detail().find("missing/watch.log"), std::string::npos) << error.detail();
    }
}

}  // namespace
}  // namespace nodalyx
