// The write probes of the POSIX file system, which the configuration check asks: each answers
// as the replacement or the creation it stands for does when tried afterwards on the same
// files, and changes nothing itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/run_error.h"
#include "host/file_system_posix.h"
#include "support/held_lock.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::HeldLock;
using testing::readFile;
using testing::TempDir;

/// "ok", or the failure as a run describes it.
std::string outcomeOf(const std::function<void()>& operation) {
    // Only RunError becomes text. Another exception type passes through and fails the test instead
    // of being compared.
    try {
        operation();
    } catch (const RunError& error) {
        // The whole description is compared later, so a probe has to fail with the same words as
        // the real operation, not merely fail too.
        return describe(error);
    }
    return "ok";
}

/// Every file below `dir` with its bytes and mode, to see that a probe changed nothing.
std::string treeOf(const TempDir& dir) {
    std::string tree;
    // Without skip_permission_denied the walk would throw on a folder that cannot be listed. Such
    // a folder still contributes its own path and mode, but nothing below it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             dir.path(), std::filesystem::directory_options::skip_permission_denied)) {
        // lstat does not follow links, so a symbolic link is recorded as a link. Its target shows
        // up under its own path if it lies below the folder.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // Only regular files are read: opening a pipe that has no writer would block the test.
        tree += entry.path().string() + " " + std::to_string(st.st_mode) + " " +
                (S_ISREG(st.st_mode) ? readFile(entry.path().string()) : "") + "\n";
    }
    return tree;
}

// One row of a table: make prepares an empty temporary folder and returns the lock that must stay
// held during the attempt, or null where the case needs none.
struct Situation {
    const char* what;
    const char* path;  ///< on drive D:, mapped to the temporary folder
    std::function<std::unique_ptr<HeldLock>(const TempDir&)> make;
    bool onlyUnprivileged = false;  ///< root passes every permission check
};

// Leaves the temporary folder empty, so the folder named in the path does not exist.
std::unique_ptr<HeldLock> none(const TempDir&) {
    return nullptr;
}

const Situation replacements[] = {
    {"an ordinary file", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         d.write("DISP/sfnod1.bbs", "old");
         return nullptr;
     }},
    {"a new file", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "DISP");
         return nullptr;
     }},
    {"a file in upper case", "D:\\disp\\sfnod1.bbs",
     [](const TempDir& d) {
         // On disk both names are upper case while the path asks in lower case, so the file is
         // found only by a lookup that ignores case.
         d.write("DISP/SFNOD1.BBS", "old");
         return nullptr;
     }},
    {"a read-only file", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         std::filesystem::permissions(d.write("DISP/sfnod1.bbs", "old"),
                                      std::filesystem::perms::owner_read);
         return nullptr;
     }},
    {"a directory of its name", "D:\\DISP\\sfnod1.clr",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "DISP" / "SFNOD1.CLR");
         return nullptr;
     }},
    {"a pipe of its name", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "DISP");
         ::mkfifo((d / "DISP/sfnod1.bbs").c_str(), 0666);
         return nullptr;
     }},
    {"a missing folder", "D:\\NONE\\sfnod1.bbs", none},
    {"the user's own link to a file", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         d.write("REAL/target", "old");
         std::filesystem::create_directories(d.path() / "DISP");
         // The link text is resolved from DISP, where the link lies, so it leads to the
         // REAL/target written above.
         std::filesystem::create_symlink("../REAL/target", d.path() / "DISP" / "sfnod1.bbs");
         return nullptr;
     }},
    {"another's write lock over its bytes", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         // The lock starts at byte 0 and is 3 long, covering all of "old".
         return std::make_unique<HeldLock>(d.write("DISP/sfnod1.bbs", "old"), F_WRLCK, 0, 3);
     }},
    {"another's read lock over its bytes", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         return std::make_unique<HeldLock>(d.write("DISP/sfnod1.bbs", "old"), F_RDLCK, 1, 1);
     }},
    {"a lock past its end that the new bytes reach", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         // The old file ends after byte 2, so byte 4 is outside it, but six new bytes fill 0 to 5
         // and reach the lock.
         return std::make_unique<HeldLock>(d.write("DISP/sfnod1.bbs", "old"), F_WRLCK, 4, 1);
     }},
    {"a share-mode marker far past its end", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         // This offset lies beyond both the three old bytes and the six new ones.
         return std::make_unique<HeldLock>(d.write("DISP/sfnod1.bbs", "old"), F_WRLCK, 0x7fff0000,
                                           1);
     }},
    {"a folder this user may not write", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         d.write("DISP/sfnod1.bbs", "old");
         // Read and execute without write: names in the folder can be looked up, but none can be
         // added, renamed or removed.
         std::filesystem::permissions(d.path() / "DISP", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
         return nullptr;
     },
     true},
    {"a folder that can be entered but not listed", "D:\\DISP\\sfnod1.bbs",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "DISP");
         // Write and execute without read: a name known exactly can be opened or created, but the
         // folder's names cannot be listed to search for another spelling.
         std::filesystem::permissions(d.path() / "DISP", std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::owner_exec);
         return nullptr;
     },
     true},
};

TEST(WriteProbe, AReplacementIsRefusedWhereTheProbeSaysAndOnlyThere) {
    const bool root = ::geteuid() == 0;
    for (const Situation& s : replacements) {
        if (s.onlyUnprivileged && root) continue;
        TempDir dir;
        // Declared after dir, so the lock is released before the folder object is destroyed, and
        // it is held through both the probe and the write.
        std::unique_ptr<HeldLock> lock = s.make(dir);
        const std::string before = treeOf(dir);
        const DriveMap drives = DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path()}});
        PosixFileSystem probing(drives);
        // The 6 is the length of "sixbyt" written below. The two must agree, or the probe would
        // judge a different byte range than the write touches.
        const std::string probed = outcomeOf([&] { probing.probeReplacement(s.path, 6); });
        // This has to be checked before the real replacement, which may change the tree itself.
        EXPECT_EQ(treeOf(dir), before) << s.what << ": the probe changed the folder";
        // A second file system object keeps state held in the probing one from influencing the
        // write.
        PosixFileSystem writing(drives);
        const FileContents file{s.path, "sixbyt"};
        // The table names no expected result: "ok" and a refusal both pass, provided probe and
        // write agree.
        EXPECT_EQ(probed, outcomeOf([&] { writing.replaceFiles({&file, 1}); })) << s.what;
    }
}

const Situation creations[] = {
    {"a missing file", "D:\\WORK\\sfusers.dat",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "WORK");
         return nullptr;
     }},
    {"a file there", "D:\\work\\SFUSERS.DAT",
     [](const TempDir& d) {
         // The file exists, empty, under a name that differs from the path only in case.
         d.write("WORK/sfusers.dat", "");
         return nullptr;
     }},
    {"a missing folder", "D:\\NONE\\sfusers.dat", none},
    {"a folder this user may not write", "D:\\WORK\\sfusers.dat",
     [](const TempDir& d) {
         std::filesystem::create_directories(d.path() / "WORK");
         std::filesystem::permissions(d.path() / "WORK", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
         return nullptr;
     },
     true},
};

TEST(WriteProbe, ACreationIsRefusedWhereTheProbeSaysAndOnlyThere) {
    const bool root = ::geteuid() == 0;
    for (const Situation& s : creations) {
        if (s.onlyUnprivileged && root) continue;
        TempDir dir;
        // The returned pointer is dropped, so a lock made here would be released at once; no row
        // of this table returns one.
        s.make(dir);
        const std::string before = treeOf(dir);
        const DriveMap drives = DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path()}});
        PosixFileSystem probing(drives);
        const std::string probed = outcomeOf([&] { probing.probeCreation(s.path); });
        EXPECT_EQ(treeOf(dir), before) << s.what << ": the probe changed the folder";
        PosixFileSystem opening(drives);
        // Runs last because opening may create the file, which would alter both the tree and what
        // the probe sees.
        EXPECT_EQ(probed, outcomeOf([&] { opening.openRecordFile(s.path); })) << s.what;
    }
}

}  // namespace
}  // namespace nodalyx
