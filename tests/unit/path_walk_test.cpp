// The walk on the real file system: the folders and listings it keeps, the links it meets on
// the way and at the end, and the temporary files beside a replaced file.

#include "host/path_walk_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/line_reader.h"
#include "base/run_error.h"
#include "host/file_system_posix.h"
#include "support/held_lock.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::readFile;
using testing::TempDir;

int codeOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunError& error) {
        return error.code();
    }
    return 0;
}

FolderRef folderAt(const std::string& path) {
    auto folder = std::make_shared<Folder>();
    folder->fd = FileDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    folder->host = path;
    return folder;
}

TEST(FolderCache, KeepsFoldersByTheirWayAndListingsWhileTheirFolderIsUnchanged) {
    TempDir dir;
    FolderCache cache;
    FolderRef sf = folderAt(dir.path().string());
    cache.keep("/base", "SF/NODE1", true, sf);
    EXPECT_EQ(cache.folder("/base", "SF/NODE1", true), sf);
    // Another start, other names, or names matched only exactly lead elsewhere.
    EXPECT_EQ(cache.folder("/other", "SF/NODE1", true), nullptr);
    EXPECT_EQ(cache.folder("/base", "SF/NODE", true), nullptr);
    EXPECT_EQ(cache.folder("/base", "SF", true), nullptr);
    EXPECT_EQ(cache.folder("/base", "SF/NODE1", false), nullptr);
    EXPECT_EQ(cache.folder("/base/SF", "NODE1", true), nullptr);

    struct stat st {};
    ASSERT_EQ(::fstat(sf->fd.get(), &st), 0);
    cache.keepListing(st, Listing({"who.cfg", "Who.Cfg", "WHO.CFG", "wHO.cfg", "users.dat"}));
    const Listing* listing = cache.listing(st);
    ASSERT_NE(listing, nullptr);
    ASSERT_NE(listing->matching("WHO.CFG"), nullptr);
    EXPECT_EQ(*listing->matching("WHO.CFG"), "WHO.CFG");  // first in byte order
    EXPECT_EQ(*listing->matching("USERS.DAT"), "users.dat");
    EXPECT_EQ(listing->matching("USERS.DA"), nullptr);
    EXPECT_EQ(listing->matching("WHO.CFGX"), nullptr);
    struct stat changed = st;
    changed.st_mtim.tv_nsec += 1;
    EXPECT_EQ(cache.listing(changed), nullptr);
    struct stat another = st;
    another.st_ino += 1;
    EXPECT_EQ(cache.listing(another), nullptr);

    cache.forget();
    EXPECT_EQ(cache.folder("/base", "SF/NODE1", true), nullptr);
    EXPECT_EQ(cache.listing(st), nullptr);
}

class WalkTest : public ::testing::Test {
protected:
    TempDir dir;
    PosixFileSystem fs{DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path().string()}})};
    std::string firstLine(const std::string& dosPath) {
        return LineReader(fs.openTextFile(dosPath)).readLine();
    }
};

TEST_F(WalkTest, NamesMatchExactlyThenInUpperCaseThenFirstInByteOrder) {
    struct Case {
        std::vector<const char*> names;  // in the folder, each holding its own name
        const char* written;
        const char* found;
    };
    const Case cases[] = {
        {{"who.cfg", "WHO.CFG", "Who.Cfg"}, "who.cfg", "who.cfg"},
        {{"WHO.CFG", "Who.Cfg", "wHO.cfg"}, "who.cfg", "WHO.CFG"},
        {{"wHo.cfg", "Who.Cfg", "wHO.cfg"}, "who.cfg", "Who.Cfg"},
        {{"wHo.cfg", "wHO.cfg"}, "WHO.CFG", "wHO.cfg"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "C" + std::to_string(n++);
        for (const char* name : c.names)
            dir.write(folder + "/" + name, std::string(name) + "\r\n");
        EXPECT_EQ(firstLine("D:\\" + folder + "\\" + c.written), c.found) << folder;
        // A folder on the way is matched by the same rule.
        for (const char* name : c.names)
            dir.write(folder + "/" + name + ".d/DOOR.SYS", std::string(name) + "\r\n");
        EXPECT_EQ(firstLine("D:\\" + folder + "\\" + c.written + ".d\\DOOR.SYS"), c.found)
            << folder;
    }
}

TEST_F(WalkTest, AQuickOpenInUpperCaseNeverPassesOverANameAsWritten) {
    // Names found in upper case in SF make the next open there try upper case first.
    dir.write("SF/SFWHOSON.DAT", "");
    dir.write("SF/SFUSERS.DAT", "");
    fs.openRecordFile("D:\\SF\\sfwhoson.dat");
    fs.openRecordFile("D:\\SF\\sfusers.dat");
    dir.write("SF/NODE1/DOOR.SYS", "upper\r\n");
    dir.write("SF/node1/DOOR.SYS", "as written\r\n");
    dir.write("SF/NODE2/DOOR.SYS", "upper\r\n");
    EXPECT_EQ(firstLine("D:\\SF\\node1\\DOOR.SYS"), "as written");
    EXPECT_EQ(firstLine("D:\\SF\\node2\\DOOR.SYS"), "upper");
    EXPECT_EQ(firstLine("D:\\SF\\NODE1\\DOOR.SYS"), "upper");
}

TEST_F(WalkTest, LinksAndFilesOnTheWayToAFile) {
    dir.write("REAL/NODE1/DOOR.SYS", "real\r\n");
    dir.write("FILE", "not a folder");
    std::filesystem::create_directory_symlink("REAL", dir / "LINKED");
    std::filesystem::create_directory_symlink("LINKED/NODE1", dir / "CHAIN");
    std::filesystem::create_symlink("FILE", dir / "TOFILE");
    std::filesystem::create_symlink("LOOP", dir / "LOOP");
    EXPECT_EQ(firstLine("D:\\linked\\node1\\door.sys"), "real");
    EXPECT_EQ(firstLine("D:\\CHAIN\\DOOR.SYS"), "real");
    EXPECT_EQ(codeOf([&] { firstLine("D:\\FILE\\DOOR.SYS"); }), 76);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\TOFILE\\DOOR.SYS"); }), 76);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\LOOP\\DOOR.SYS"); }), 76);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\LOOP"); }), 76);
}

TEST_F(WalkTest, ALinkThatLeadsNowhereIsCreatedThroughOnlyWhenRootOrTheUserOwnsIt) {
    std::filesystem::create_directories(dir / "SF/ELSEWHERE");
    std::filesystem::create_symlink(dir / "SF/ELSEWHERE/users.dat", dir / "SF/sfusers.dat");
    // The link is the exact match: the upper-case file beside it is not the one opened.
    dir.write("SF/SFUSERS.DAT", "upper");
    fs.openRecordFile("D:\\SF\\sfusers.dat");
    EXPECT_TRUE(std::filesystem::exists(dir / "SF/ELSEWHERE/users.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "SF/sfusers.dat"));
    if (::geteuid() != 0) GTEST_SKIP() << "links of other owners can only be made as root";
    std::filesystem::create_symlink(dir / "SF/ELSEWHERE/whoson.dat", dir / "SF/sfwhoson.dat");
    ASSERT_EQ(::lchown((dir / "SF/sfwhoson.dat").c_str(), 4242, 4242), 0);
    EXPECT_EQ(codeOf([&] { fs.openRecordFile("D:\\SF\\sfwhoson.dat"); }), 70);
    EXPECT_FALSE(std::filesystem::exists(dir / "SF/ELSEWHERE/whoson.dat"));
}

TEST_F(WalkTest, AChainOfLinksIsJudgedByWhatItFinallyLeadsTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other owners can only be made as root";
    // link (4242) -> middle (4343) -> file: followed when the file is 4242's, whoever owns
    // the middle link (it leads to a file of 4242's, which is not its owner's).
    dir.write("SF/target", "target\r\n");
    std::filesystem::create_symlink("middle", dir / "SF/link");
    std::filesystem::create_symlink("target", dir / "SF/middle");
    ASSERT_EQ(::lchown((dir / "SF/link").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::lchown((dir / "SF/middle").c_str(), 4343, 4343), 0);
    ASSERT_EQ(::chown((dir / "SF/target").c_str(), 4242, 4242), 0);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\SF\\link"); }), 70);  // the middle one is refused
    ASSERT_EQ(::lchown((dir / "SF/middle").c_str(), 4242, 4242), 0);
    EXPECT_EQ(firstLine("D:\\SF\\link"), "target");
    ASSERT_EQ(::chown((dir / "SF/target").c_str(), 0, 0), 0);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\SF\\link"); }), 70);
}

void makeOld(const std::string& path) {
    struct timespec times[2] = {{::time(nullptr) - 11 * 60, 0}, {::time(nullptr) - 11 * 60, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST_F(WalkTest, AReplacementWritesItsFixedTemporaryNameAndTakesBackAStaleOne) {
    dir.write("DISPLAY/sfnod1.bbs", "old");
    fs.systemCalls().setFaultInjector([&](std::string_view call) {
        if (call == "list") ADD_FAILURE() << "the display folder was listed";
        return 0;
    });
    auto replace = [&] {
        std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new"}};
        fs.replaceFiles(files);
    };
    // One this user left more than ten minutes ago is removed and its name used.
    std::string stale = dir.write("DISPLAY/.nodalyx-sfnod1.bbs", "stale");
    makeOld(stale);
    replace();
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.bbs"), "new");
    EXPECT_FALSE(std::filesystem::exists(stale));
    // One that another run is writing stays, and a random name is used instead.
    std::string fresh = dir.write("DISPLAY/.nodalyx-sfnod1.bbs", "another run's");
    fs.forgetListings();
    replace();
    EXPECT_EQ(readFile(fresh), "another run's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "DISPLAY"), {}), 2);
}

TEST_F(WalkTest, ALockInTheSecondBlockOnALineAcrossTheBlocksIsSeen) {
    // Line 1 fills the first 4 KiB block but for 3 bytes; line 2 starts there and ends in the
    // second block, where its bytes are locked.
    const std::string first(4093, 'a');
    std::string door = dir.write("SF/DOOR.SYS", first + "\r\nbbbbbbbb\r\nccc\r\n");
    testing::HeldLock held(door, F_WRLCK, 4100, 2);
    LineReader lines(fs.openTextFile("D:\\SF\\DOOR.SYS"));
    EXPECT_EQ(codeOf([&] { EXPECT_EQ(lines.readLine(), first); }), 0);
    EXPECT_EQ(codeOf([&] { lines.readLine(); }), 70);
}

}  // namespace
}  // namespace nodalyx
