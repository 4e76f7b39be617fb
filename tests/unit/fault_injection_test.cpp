// Every system call of a realistic run is made to fail in turn, with each error that call can
// give: the run must go on where the error only sends the search another way, and otherwise
// end on the screen of the error's code, exit 1, leave both display files exactly as they
// were, and leave no temporary file behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

/// How a board lies on the disk: as DOS writes it, or as one that makes a run take its other
/// ways: a folder found only in its listing, the display folder a link, no display files yet.
enum class Layout { asDosWrites, otherWays };

class RealBoard {
public:
    explicit RealBoard(Layout layout = Layout::asDosWrites) : layout_(layout) { writeFiles(); }
    /// The board as it was made: a failed run may have created files, as the BBS would see.
    void reset() {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(entry.path());
        writeFiles();
    }
    void resetDisplayFiles() {
        dir.write("SF/DISPLAY/sfnod2.bbs", oldPlain);
        dir.write("SF/DISPLAY/sfnod2.clr", oldColour);
    }
    /// Both display files, "" for one that is not there.
    std::pair<std::string, std::string> displayFiles() const {
        return {readFile(dir / "SF/DISPLAY/sfnod2.bbs"), readFile(dir / "SF/DISPLAY/sfnod2.clr")};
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

private:
    void writeFiles() {
        const bool other = layout_ == Layout::otherWays;
        dir.write("SF/WHO.CFG", configuration);
        dir.write("SF/SFWHOSON.DAT", whosOnline);
        dir.write("SF/SFUSERS.DAT", users);
        for (const char* node :
             {"SF/NODE1/DOOR.SYS", other ? "SF/NoDe2/DOOR.SYS" : "SF/NODE2/DOOR.SYS",
              "SF/NODE3/DOOR.SYS"}) {
            dir.write(node, door);
        }
        if (other) {
            std::filesystem::create_directory(dir / "SF/SHOWN");
            std::filesystem::create_directory_symlink("SHOWN", dir / "SF/DISPLAY");
        } else {
            resetDisplayFiles();
        }
    }
    Layout layout_;
};

/// The errors each system call of the host layer can really give, and what each must lead to:
/// the run goes on (a failure that only sends the search another way, or that the system
/// retries), or it ends on the screen of the code given, the display files as they were.
struct CallFaults {
    std::string_view call;
    std::vector<std::pair<int, int>> errors;  ///< errno, and the code it ends on (0: goes on)
};

constexpr int goesOn = 0;
constexpr int missing = -1;  ///< 53 for a file, 76 for a folder, or found another way
/// The code of a call that a quick open also makes, to see that a name is not there as
/// written: failing there, it only sends the walk name by name, which may still find the file.
constexpr int orWalked(int code) {
    return -100 - code;
}

const CallFaults faultsOfEachCall[] = {
    // The one-call open only sends the search name by name.
    {"openWhole",
     {{ENOENT, goesOn},
      {ELOOP, goesOn},
      {EXDEV, goesOn},
      {ENOSYS, goesOn},
      {EACCES, goesOn},
      {EINTR, goesOn}}},
    {"open",
     {{EINTR, goesOn},
      {ENOENT, missing},
      {EACCES, 75},
      {EMFILE, 67},
      {ENFILE, 67},
      {ENAMETOOLONG, 76},
      {EAGAIN, 70},
      {EIO, 57},
      {ENOSPC, 67}}},
    {"fstat", {{EINTR, goesOn}, {EIO, 57}, {EOVERFLOW, 75}}},
    // After a swap: the file swapped out cannot be seen to be the one judged.
    {"fstatat", {{EINTR, goesOn}, {ENOENT, orWalked(70)}, {EACCES, orWalked(70)}}},
    {"list", {{EACCES, 75}, {EMFILE, 67}, {EIO, 75}}},
    {"readlink", {{EINTR, goesOn}, {EIO, 57}, {EACCES, 75}}},
    // A lock query the system cannot answer counts as no lock.
    {"lock", {{EINVAL, goesOn}, {ENOLCK, goesOn}, {EINTR, goesOn}}},
    {"pread", {{EINTR, goesOn}, {EIO, 57}, {EISDIR, 75}}},
    {"write", {{EINTR, goesOn}, {ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61}, {EIO, 57}}},
    {"create", {{EINTR, goesOn}, {ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 75}, {EMFILE, 67}}},
    // Owner and permission bits are kept where the system allows.
    {"fchown", {{EPERM, goesOn}, {EINTR, goesOn}}},
    {"fchmod", {{EPERM, goesOn}, {EINTR, goesOn}}},
    // Some file systems report a failed write only at close.
    {"close", {{EIO, 57}, {ENOSPC, 61}, {EDQUOT, 61}}},
    {"exchange", {{EINTR, goesOn}, {EINVAL, goesOn}, {ENOSYS, goesOn}, {EACCES, 75}, {EIO, 57}}},
    {"rename", {{EINTR, goesOn}, {EACCES, 75}, {ENOSPC, 61}, {EIO, 57}}},
    // A temporary that cannot be removed is left for the watcher's sweep.
    {"unlink", {{EINTR, goesOn}, {EACCES, goesOn}, {EBUSY, goesOn}}},
};

const CallFaults* faultsOf(std::string_view call) {
    for (const CallFaults& faults : faultsOfEachCall) {
        if (faults.call == call) return &faults;
    }
    return nullptr;
}

/// The calls of one run, in order.
std::vector<std::string> callsOfARun(const std::filesystem::path& board) {
    PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.string()}}));
    std::vector<std::string> calls;
    fs.systemCalls().setFaultInjector([&](std::string_view call) {
        calls.emplace_back(call);
        return 0;
    });
    Console console;
    EXPECT_EQ(run("D:\\SF\\WHO.CFG 2", fs, console).exitStatus, 0);
    return calls;
}

/// The calls made while the start-up looks for the configuration file.
std::size_t callsOfTheSearch(const std::filesystem::path& board) {
    PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.string()}}));
    std::size_t calls = 0;
    fs.systemCalls().setFaultInjector([&](std::string_view) {
        ++calls;
        return 0;
    });
    EXPECT_TRUE(fs.findOrdinaryFile("D:\\SF\\WHO.CFG", nullptr));
    return calls;
}

TEST(FaultInjection, EachFailingSystemCallEndsAsItsErrorSays) {
    for (Layout layout : {Layout::asDosWrites, Layout::otherWays}) {
        RealBoard board(layout);
        const auto before = board.displayFiles();
        const std::vector<std::string> calls = callsOfARun(board.dir.path());
        const std::size_t search = callsOfTheSearch(board.dir.path());
        const auto after = board.displayFiles();
        ASSERT_NE(before, after);
        std::set<std::string> made(calls.begin(), calls.end());
        for (std::size_t k = 0; k < calls.size(); ++k) {
            const CallFaults* faults = faultsOf(calls[k]);
            ASSERT_NE(faults, nullptr) << "no errors listed for the call " << calls[k];
            for (const auto& fault : faults->errors) {
                const int error = fault.first;
                const int code = fault.second;
                board.reset();
                PosixFileSystem fs(
                    DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir.path().string()}}));
                std::size_t seen = 0;
                fs.systemCalls().setFaultInjector(
                    [&](std::string_view) { return seen++ == k ? error : 0; });
                Console console;
                const Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
                const std::string what = "call " + std::to_string(k + 1) + " (" + calls[k] +
                                         ") failing with " + std::to_string(error) + ": " +
                                         outcome.diagnostic;
                const auto now = board.displayFiles();
                if (calls[k] != "unlink") {
                    EXPECT_EQ(board.temporaries(), std::vector<std::string>{}) << what;
                }
                if (code == goesOn) {
                    EXPECT_EQ(outcome.exitStatus, 0) << what;
                    EXPECT_EQ(now, after) << what;
                    continue;
                }
                // A failed call while the configuration file is looked for means it is not
                // found, or leaves it to the open to say why it cannot be read.
                if (k < search && outcome.exitStatus != 1) {
                    EXPECT_EQ(now, outcome.exitStatus == 0 ? after : before) << what;
                    continue;
                }
                // A name not found in one spelling may be found in another.
                if ((code == missing || code <= orWalked(0)) && outcome.exitStatus == 0) {
                    EXPECT_EQ(now, after) << what;
                    continue;
                }
                EXPECT_EQ(outcome.exitStatus, 1) << what;
                EXPECT_EQ(now, before) << what;
                if (code == missing) {
                    EXPECT_TRUE(outcome.screenTitle == screenFor(53) ||
                                outcome.screenTitle == screenFor(76))
                        << what;
                } else {
                    const int shown = code <= orWalked(0) ? orWalked(0) - code : code;
                    EXPECT_EQ(outcome.screenTitle, screenFor(shown)) << what;
                }
            }
        }
        // The two layouts between them make every call of the table.
        if (layout == Layout::otherWays) {
            for (const char* call : {"list", "readlink", "rename"})
                EXPECT_TRUE(made.count(call) > 0) << call;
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
