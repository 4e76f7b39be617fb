// Another account swaps a link the run met for one that leads to a file it may not reach, at
// every point of the run in turn: the run must end on the file the trusted link led to, or
// refuse with File Access Denied, and never read, write or create anything through the other.
// Needs root, to give the links and their targets other owners.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/error_trap.h"
#include "host/file_system_posix.h"
#include "run/run.h"
#include "support/board_bytes.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace testing;

constexpr uid_t bbsAccount = 4242;  // owns the links and the files the trusted ones lead to

const std::string configuration = crlfLines(
    {"BOARDNAM=Swap Test BBS", "WORKPATH=D:\\SF", "DISPPATH=D:\\SF\\DISPLAY", "NUMNODES=2",
     "OPERMODE=C", "HIDENUMB=7", "NODPAT01=D:\\SF\\NODE1", "NODPAT02=D:\\SF\\NODE2"});
const std::string door = doorSys("28800", "Carol Newcomer", "Ferry Road", "10", "0");
const std::string secretDoor = doorSys("28800", "SECRET-NAME", "SECRET-PLACE", "10", "0");
const std::string victimBytes = "the victim's own bytes\r\n";

/// Which link of the board flips between its trusted target and the victim.
/// Or, with no link at all, the display file itself flips with a root file beside it.
enum class Swapped { displayFile, doorSys, displayFolder, fileItself };

struct SwapBoard {
    explicit SwapBoard(Swapped swapped) : swapped(swapped) {
        dir.write("SF/WHO.CFG", configuration);
        dir.write("SF/SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
        dir.write("SF/SFUSERS.DAT", userRecord("Ann Example", "Lakeside", 20, 41));
        dir.write("SF/NODE1/DOOR.SYS", door);
        if (swapped != Swapped::doorSys) dir.write("SF/NODE2/DOOR.SYS", door);
        std::filesystem::create_directories(dir / "SF/DISPLAY");
        victim = dir.write("ROOT/victim", swapped == Swapped::doorSys ? secretDoor : victimBytes);
        ::chmod((dir / "ROOT").c_str(), 0700);
        ::chmod(victim.c_str(), 0600);
        switch (swapped) {
            case Swapped::displayFile:
                linkPair("SF/DISPLAY/sfnod2.bbs", dir.write("SF/OWN/plain", "own"), victim);
                break;
            case Swapped::doorSys:
                linkPair("SF/NODE2/DOOR.SYS", dir.write("SF/OWN/DOOR.SYS", door), victim);
                break;
            case Swapped::fileItself:
                link = dir.write("SF/DISPLAY/sfnod2.bbs", "own");
                twin = dir.write("SF/DISPLAY/sfnod2.bbs-evil", victimBytes);
                ::chmod(twin.c_str(), 0600);
                EXPECT_EQ(::lchown(link.c_str(), bbsAccount, bbsAccount), 0);
                break;
            case Swapped::displayFolder:
                std::filesystem::remove(dir / "SF/DISPLAY");
                std::filesystem::create_directories(dir / "SF/OWN");
                linkPair("SF/DISPLAY", dir / "SF/OWN", dir / "ROOT");
                break;
        }
    }
    /// `name` a link to `own` (the account's), its twin `name`-evil a link to `other` (root's).
    void linkPair(const std::string& name, const std::string& own, const std::string& other) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        link = dir / name;
        twin = link + "-evil";
        ::symlink(own.c_str(), link.c_str());
        ::symlink(other.c_str(), twin.c_str());
        for (const std::string& path : {link, twin, own})
            EXPECT_EQ(::lchown(path.c_str(), bbsAccount, bbsAccount), 0) << path;
    }
    void swap() const {
        ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, twin.c_str(), RENAME_EXCHANGE);
    }
    /// What must never happen, in words; "" when nothing did.
    std::string harm() const {
        // The root file beside the display file may be replaced as the display file (the
        // replacement keeps its owner), never thrown away in place of another.
        struct stat shown {};
        if (swapped == Swapped::fileItself && readFile(link) != victimBytes &&
            readFile(twin) != victimBytes &&
            (::stat(link.c_str(), &shown) != 0 || shown.st_uid != 0)) {
            return "the root file beside the display file is gone";
        }
        if (readFile(victim) != (swapped == Swapped::doorSys ? secretDoor : victimBytes)) {
            return "the victim was changed";
        }
        struct stat st {};
        if (::stat(victim.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 07777) != 0600) {
            return "the victim's owner or mode changed";
        }
        if (std::distance(std::filesystem::directory_iterator(dir / "ROOT"),
                          std::filesystem::directory_iterator()) != 1) {
            return "a file was made in the root-only folder";
        }
        for (const char* shown : {"SF/OWN/plain", "SF/OWN/sfnod2.bbs", "SF/DISPLAY/sfnod2.bbs"}) {
            if (readFile(dir / shown).find("SECRET") != std::string::npos) {
                return std::string("the victim's lines reached ") + shown;
            }
        }
        return "";
    }
    Swapped swapped;
    TempDir dir;
    std::string victim, link, twin;
};

TEST(LinkRace, ALinkSwappedAtAnyPointLeadsOnlyWhereTheTrustedOneLed) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other owners can only be made as root";
    for (Swapped swapped :
         {Swapped::displayFile, Swapped::doorSys, Swapped::displayFolder, Swapped::fileItself}) {
        std::size_t calls = 0;
        {
            SwapBoard board(swapped);
            PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir / ""}}));
            fs.systemCalls().setFaultInjector([&](std::string_view) {
                ++calls;
                return 0;
            });
            Console console;
            Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
            ASSERT_EQ(outcome.exitStatus, 0) << outcome.diagnostic;
        }
        int written = 0;
        int refused = 0;
        for (std::size_t k = 0; k <= calls; ++k) {
            SwapBoard board(swapped);
            PosixFileSystem fs(DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", board.dir / ""}}));
            std::size_t seen = 0;
            fs.systemCalls().setFaultInjector([&](std::string_view) {
                if (seen++ == k) board.swap();
                return 0;
            });
            Console console;
            Outcome outcome = run("D:\\SF\\WHO.CFG 2", fs, console);
            const std::string what = "swapped before call " + std::to_string(k + 1) + " of " +
                                     std::to_string(calls) + ", case " +
                                     std::to_string(static_cast<int>(swapped));
            EXPECT_EQ(board.harm(), "") << what << ": " << outcome.diagnostic;
            if (outcome.exitStatus == 0) {
                ++written;
            } else {
                ++refused;
                EXPECT_EQ(outcome.screenTitle, runErrorScreen(70).title)
                    << what << ": " << outcome.diagnostic;
            }
        }
        // Swaps before the link is met are refused; swaps after it was judged change nothing.
        EXPECT_GT(written, 0);
        EXPECT_GT(refused, 0);
    }
}

}  // namespace
}  // namespace nodalyx
