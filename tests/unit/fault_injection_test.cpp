// Every file operation of a realistic run is made to fail in turn, with each error the host
// can give: the run must end on the screen of that error's code, exit 1, leave both display
// files exactly as they were, and leave no temporary file behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "console/error_trap.h"
#include "host/file_system_posix.h"
#include "run/run.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace testing;

const std::string configuration =
    crlfLines({"BOARDNAM=Fault Line BBS", "WORKPATH=D:\\SF", "DISPPATH=D:\\SF\\DISPLAY",
               "NUMNODES=3", "OPERMODE=C", "HIDENUMB=7", "NODPAT01=D:\\SF\\NODE1",
               "NODPAT02=D:\\SF\\NODE2", "NODPAT03=D:\\SF\\NODE3", "MESSAG03=Back soon"});
const std::string whosOnline =
    whosOnlineRecord(0, 'D') + whosOnlineRecord(-1) + whosOnlineRecord(1, 'T');
const std::string users =
    userRecord("Ann Example", "Lakeside", 20, 41) + userRecord("Bob Sample", "Harbour", 30, 9);
const std::string door = doorSys("28800", "Carol Newcomer", "Ferry Road", "10", "0");
const std::string oldPlain = "old plain display file\r\n";
const std::string oldColour = "old colour display file\r\n";

std::string_view screenFor(int code) {
    return runErrorScreen(code).title;
}

class RealBoard {
public:
    RealBoard() {
        dir.write("SF/WHO.CFG", configuration);
        dir.write("SF/SFWHOSON.DAT", whosOnline);
        dir.write("SF/SFUSERS.DAT", users);
        for (const char* node : {"SF/NODE1/DOOR.SYS", "SF/NODE2/DOOR.SYS", "SF/NODE3/DOOR.SYS"}) {
            dir.write(node, door);
        }
        resetDisplayFiles();
    }
    void resetDisplayFiles() {
        dir.write("SF/DISPLAY/sfnod2.bbs", oldPlain);
        dir.write("SF/DISPLAY/sfnod2.clr", oldColour);
    }
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with(".nodalyx-")) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }
    TempDir dir;
};

TEST(FaultInjection, EveryFailingSystemCallLeavesTheDisplayFilesAsTheyWere) {
    RealBoard board;
    PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir.path().string()}}));
    int calls = 0;
    fs.systemCalls().setFaultInjector([&](std::string_view) {
        ++calls;
        return 0;
    });
    Console console;
    ASSERT_EQ(run("D:\\SF\\WHO.CFG 2", fs, console).exitStatus, 0);
    ASSERT_GT(calls, 15);

    const std::pair<int, int> errors[] = {{ENOENT, 53},  {EAGAIN, 70}, {EACCES, 75},
                                          {ENOTDIR, 76}, {ENOSPC, 61}, {EMFILE, 67}};
    for (int k = 1; k <= calls; ++k) {
        for (auto [error, code] : errors) {
            board.resetDisplayFiles();
            int seen = 0;
            std::string failedCall;
            fs.systemCalls().setFaultInjector([&](std::string_view call) {
                if (++seen != k) return 0;
                failedCall = call;
                return error;
            });
            Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
            std::string what = "call " + std::to_string(k) + " (" + failedCall + ") failing with " +
                               std::to_string(error);
            EXPECT_EQ(outcome.exitStatus, 1) << what;
            // Running out of directory room while creating a file is "too many files" (67),
            // which shows the same screen as "disk full".
            EXPECT_EQ(outcome.screenTitle, screenFor(code)) << what << ": " << outcome.diagnostic;
            EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.bbs"), oldPlain) << what;
            EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.clr"), oldColour) << what;
            EXPECT_EQ(board.temporaries(), std::vector<std::string>{}) << what;
        }
    }
}

TEST(FaultInjection, SecondFileFailingPutsTheFirstBack) {
    RealBoard board;
    PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir.path().string()}}));
    bool plainSwapped = false;
    fs.systemCalls().setFaultInjector([&](std::string_view call) {
        if (call != "exchange") return 0;
        if (!plainSwapped) {
            plainSwapped = true;
            return 0;
        }
        return EIO;
    });
    Console console;
    Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.bbs"), oldPlain);
    EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.clr"), oldColour);
    EXPECT_EQ(board.temporaries(), std::vector<std::string>{});
}

// Another run puts its own plain file in place between this run's two replacements, and this
// run's second one fails: the undo must leave the other run's file, whether this run's first
// replacement was a swap with an old file or a rename onto a new name.
TEST(FaultInjection, UndoLeavesAFileAnotherRunPutInPlaceMeanwhile) {
    for (bool displayFilesExisted : {true, false}) {
        RealBoard board;
        if (!displayFilesExisted) {
            std::filesystem::remove(board.dir / "SF/DISPLAY/sfnod2.bbs");
            std::filesystem::remove(board.dir / "SF/DISPLAY/sfnod2.clr");
        }
        PosixFileSystem fs(
            DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir.path().string()}}));
        int placed = 0;
        fs.systemCalls().setFaultInjector([&](std::string_view call) {
            if (call != "exchange" && call != "rename") return 0;
            if (++placed == 1) return 0;
            std::string other = board.dir.write("SF/DISPLAY/other-run", "the other run's file");
            std::filesystem::rename(other, board.dir / "SF/DISPLAY/sfnod2.bbs");
            return EIO;
        });
        Console console;
        Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
        EXPECT_EQ(outcome.exitStatus, 1) << displayFilesExisted;
        EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.bbs"), "the other run's file")
            << displayFilesExisted;
        if (displayFilesExisted) {
            EXPECT_EQ(readFile(board.dir / "SF/DISPLAY/sfnod2.clr"), oldColour);
        } else {
            EXPECT_FALSE(std::filesystem::exists(board.dir / "SF/DISPLAY/sfnod2.clr"));
        }
        EXPECT_EQ(board.temporaries(), std::vector<std::string>{}) << displayFilesExisted;
    }
}

TEST(FaultInjection, EveryFailingOperationInMemory) {
    auto board = [] {
        MemoryFileSystem fs;
        fs.addFile("D:\\SF\\WHO.CFG", configuration);
        fs.addFile("D:\\SF\\SFWHOSON.DAT", whosOnline);
        fs.addFile("D:\\SF\\SFUSERS.DAT", users);
        for (const char* node :
             {"D:\\SF\\NODE1\\DOOR.SYS", "D:\\SF\\NODE2\\DOOR.SYS", "D:\\SF\\NODE3\\DOOR.SYS"}) {
            fs.addFile(node, door);
        }
        fs.addFile("D:\\SF\\DISPLAY\\sfnod2.bbs", oldPlain);
        fs.addFile("D:\\SF\\DISPLAY\\sfnod2.clr", oldColour);
        return fs;
    };
    MemoryFileSystem counting = board();
    Console console;
    ASSERT_EQ(run("D:\\SF\\WHO.CFG 2", counting, console).exitStatus, 0);
    for (int k = 1; k <= counting.operationCount(); ++k) {
        for (int code : {53, 70, 75, 76, 61, 67}) {
            MemoryFileSystem fs = board();
            fs.failOperation(k, code);
            Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
            EXPECT_EQ(outcome.exitStatus, 1) << k;
            EXPECT_EQ(outcome.screenTitle, screenFor(code)) << k;
            EXPECT_EQ(fs.file("D:\\SF\\DISPLAY\\sfnod2.bbs")->bytes, oldPlain) << k;
            EXPECT_EQ(fs.file("D:\\SF\\DISPLAY\\sfnod2.clr")->bytes, oldColour) << k;
        }
    }
}

}  // namespace
}  // namespace nodalyx
