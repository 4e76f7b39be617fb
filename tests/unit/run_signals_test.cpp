// Signals during a run, in a child process each: every signal that would end the run by its
// default action removes the run's temporary files and ends the process by that signal, also
// when a timer or the CPU-time limit sends it; one that comes while the files are put in place
// waits until both are; one ignored or handled when the run starts keeps its action; a file
// over the size limit is "disk full", not SIGXFSZ.

#include "host/run_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>

#include "base/run_error.h"
#include "host/file_system_posix.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::readFile;
using testing::TempDir;

/// The signals whose default action ends a run and that the run ends cleanly on.
std::vector<int> runEndingSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT};
#ifdef __linux__
    signals.insert(signals.end(), {SIGPOLL, SIGPWR, SIGSTKFLT});
#endif
    signals.insert(signals.end(), {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX});
    return signals;
}

/// Keeps a child that ends by a signal whose default action dumps core from leaving a core
/// file in the folder the tests run in.
void noCoreFile() {
    struct rlimit none {};
    ::setrlimit(RLIMIT_CORE, &none);
}

/// Runs until a signal ends the process, or until the process has used five seconds of CPU
/// time and then exits with status 99; the time spent here is the process's own (user) time,
/// which a busy machine slows but does not take away.
[[noreturn]] void spinUntilASignalEnds() {
    volatile unsigned long turns = 0;
    while (std::clock() < 5 * CLOCKS_PER_SEC) {
        for (int i = 0; i < 100000; ++i)
            turns = turns + 1;
    }
    ::_exit(99);
}

class RunSignalsTest : public ::testing::Test {
protected:
    RunSignalsTest() {
        dir.write("DISPLAY/sfnod1.bbs", "old plain");
        dir.write("DISPLAY/sfnod1.clr", "old colour");
    }
    /// Replaces both display files in this process, raising `signal` before the system call
    /// `when` (counted from 1 among calls of that name).
    void replaceRaising(int signal, std::string_view when, int count) {
        replaceCalling([signal] { ::raise(signal); }, when, count);
    }
    /// Replaces both display files in this process, calling `act` before the system call
    /// `when` (counted from 1 among calls of that name).
    void replaceCalling(const std::function<void()>& act, std::string_view when, int count) {
        PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path().string()}}));
        int seen = 0;
        fs.systemCalls().setFaultInjector([&](std::string_view call) {
            if (call == when && ++seen == count) act();
            return 0;
        });
        fs.replaceFiles(files);
    }
    /// The temporary files left in the display folder, removed so that the next case in a
    /// table starts without them.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "DISPLAY")) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(".nodalyx-")) found.push_back(name);
        }
        for (const std::string& name : found)
            std::filesystem::remove(dir / ("DISPLAY/" + name));
        return found;
    }
    TempDir dir;
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new plain"},
                                       {"D:\\DISPLAY\\sfnod1.clr", "new colour"}};
};

TEST_F(RunSignalsTest, ASignalEndingTheRunRemovesTheTemporariesAndEndsByThatSignal) {
    for (int signal : runEndingSignals()) {
        EXPECT_EXIT(
            {
                noCoreFile();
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

TEST_F(RunSignalsTest, ATimerOrTheCpuTimeLimitEndsTheRunCleanly) {
    // Whoever starts a run may leave it an alarm or a CPU-time limit (ulimit -t, LimitCPU=):
    // both are kept across exec. Each fires here while the second file is being written.
    struct Source {
        int signal;
        std::function<void()> start;
    };
    auto timer = [](int which) {
        return [which] {
            struct itimerval soon {};
            soon.it_value.tv_usec = 1000;
            ::setitimer(which, &soon, nullptr);
        };
    };
    const Source sources[] = {
        {SIGALRM, timer(ITIMER_REAL)},
        {SIGVTALRM, timer(ITIMER_VIRTUAL)},
        {SIGPROF, timer(ITIMER_PROF)},
        {SIGXCPU,
         [] {
             struct rlimit limit {};
             ::getrlimit(RLIMIT_CPU, &limit);
             limit.rlim_cur = 1;  // a second of CPU time; the hard limit stays
             ::setrlimit(RLIMIT_CPU, &limit);
         }},
    };
    for (const Source& source : sources) {
        EXPECT_EXIT(
            {
                noCoreFile();
                endRunCleanlyOnTerminationSignals();
                replaceCalling(
                    [&] {
                        source.start();
                        spinUntilASignalEnds();
                    },
                    "write", 2);
                ::_exit(0);
            },
            ::testing::KilledBySignal(source.signal), "")
            << source.signal;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << source.signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "old plain") << source.signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.clr"), "old colour") << source.signal;
    }
}

TEST_F(RunSignalsTest, ASignalWhileTheFilesGoInPlaceWaitsUntilBothAre) {
    for (int signal : {SIGTERM, SIGALRM, SIGXCPU, static_cast<int>(SIGRTMIN)}) {
        dir.write("DISPLAY/sfnod1.bbs", "old plain");
        dir.write("DISPLAY/sfnod1.clr", "old colour");
        EXPECT_EXIT(
            {
                noCoreFile();
                endRunCleanlyOnTerminationSignals();
                replaceRaising(signal, "exchange", 1);
                ::_exit(0);
            },
            ::testing::KilledBySignal(signal), "")
            << signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "new plain") << signal;
        EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.clr"), "new colour") << signal;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << signal;  // nor the old contents
    }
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

std::atomic<int> profilerTicks{0};

void countProfilerTick(int) {
    profilerTicks = profilerTicks + 1;
}

TEST_F(RunSignalsTest, ASignalHandledWhenTheRunStartsKeepsItsHandler) {
    // A profiler linked into the program samples on SIGPROF from before the run starts; its
    // ticks go on reaching it, and the run goes on.
    EXPECT_EXIT(
        {
            ::signal(SIGPROF, countProfilerTick);
            endRunCleanlyOnTerminationSignals();
            replaceRaising(SIGPROF, "write", 2);
            ::_exit(profilerTicks == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "new plain");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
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
