// Signals during a run, in a child process each: a termination signal removes the run's
// temporary files and ends the process by that signal; one that comes while the files are put
// in place waits until both are; one ignored when the run starts stays ignored; a file over
// the size limit is "disk full", not SIGXFSZ.

#include "host/run_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "base/run_error.h"
#include "host/file_system_posix.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::readFile;
using testing::TempDir;

class RunSignalsTest : public ::testing::Test {
protected:
    RunSignalsTest() {
        dir.write("DISPLAY/sfnod1.bbs", "old plain");
        dir.write("DISPLAY/sfnod1.clr", "old colour");
    }
    /// Replaces both display files in this process, raising `signal` before the system call
    /// `when` (counted from 1 among calls of that name).
    void replaceRaising(int signal, std::string_view when, int count) {
        PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path().string()}}));
        int seen = 0;
        fs.systemCalls().setFaultInjector([&](std::string_view call) {
            if (call == when && ++seen == count) ::raise(signal);
            return 0;
        });
        fs.replaceFiles(files);
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "DISPLAY")) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(".nodalyx-")) found.push_back(name);
        }
        return found;
    }
    TempDir dir;
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new plain"},
                                       {"D:\\DISPLAY\\sfnod1.clr", "new colour"}};
};

TEST_F(RunSignalsTest, ATerminationSignalRemovesTheTemporariesAndEndsByThatSignal) {
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
        EXPECT_EXIT(
            {
                endRunCleanlyOnTerminationSignals();
                replaceRaising(signal, "write", 2);  // the first file written, the second begun
                ::_exit(0);
            },
            ::testing::KilledBySignal(signal), "")
            << signal;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "old plain") << signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.clr"), "old colour") << signal;
    }
}

TEST_F(RunSignalsTest, ASignalWhileTheFilesGoInPlaceWaitsUntilBothAre) {
    EXPECT_EXIT(
        {
            endRunCleanlyOnTerminationSignals();
            replaceRaising(SIGTERM, "exchange", 1);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "new plain");
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.clr"), "new colour");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});  // nor the old contents swapped out
}

TEST_F(RunSignalsTest, ASignalIgnoredWhenTheRunStartsStaysIgnored) {
    // Started under nohup: SIGHUP ignored; the other termination signals still end the run.
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            endRunCleanlyOnTerminationSignals();
            ::raise(SIGHUP);
            replaceRaising(SIGTERM, "write", 2);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "old plain");
}

TEST_F(RunSignalsTest, AFileOverTheSizeLimitIsDiskFull) {
    EXPECT_EXIT(
        {
            ignoreWriteSignals();
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 4;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                replaceRaising(0, "", 0);
            } catch (const RunError& error) {
                ::_exit(error.code());
            }
            ::_exit(0);
        },
        ::testing::ExitedWithCode(errc::diskFull), "");
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "old plain");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace nodalyx
