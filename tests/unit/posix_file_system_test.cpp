/*
 * Exercises PosixFileSystem against real files in a temporary folder: DOS paths are matched to
 * host names, opened, read as lines or records, replaced, and swept for stale temporaries. Tests
 * of the fixture share a folder mapped as drive D: and a file system on it, while those on drive
 * roots and host paths map their own. Each test builds its files first, calls the file system by
 * DOS or host path, then checks the bytes, names and run-time error codes that result. Held locks
 * and injected faults stand in for other programs and failing devices.
 */
#include "host/file_system_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "base/line_reader.h"
#include "base/run_error.h"
#include "support/held_lock.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::HeldLock;
using testing::readFile;
using testing::TempDir;

// Fixture that gives each test a fresh folder as drive D:, with helpers that turn thrown run
// errors into codes that can be compared.
class PosixFileSystemTest : public ::testing::Test {
protected:
    // Declared before fs, whose initializer reads its path: members are built in this order and
    // destroyed in reverse.
    TempDir dir;
    PosixFileSystem fs{DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir.path().string()}})};

    // Runs the operation and returns the code of the RunError it throws, or 0 when it returns
    // normally. Any other exception passes through and fails the test. The detail is copied
    // because the error object ends with the handler; after a success, lastDetail still holds the
    // text of the previous failure.
    int codeOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const RunError& error) {
            lastDetail = std::string(error.detail());
            return error.code();
        }
        return 0;
    }
    // Opens the file anew on each call, so names are looked up and locks met each time rather than
    // carried over from an earlier reader.
    std::string firstLine(const std::string& dosPath) {
        return LineReader(fs.openTextFile(dosPath)).readLine();
    }
    std::string lastDetail;
};

TEST_F(PosixFileSystemTest, MatchesNamesWithoutRegardToCase) {
    dir.write("SF/NODE1/DOOR.SYS", "COM1:\r\n");
    EXPECT_EQ(firstLine("D:\\sf\\node1\\door.sys"), "COM1:");
    // A lower-case drive letter, forward slashes and a doubled slash must all lead to the same
    // file.
    EXPECT_EQ(firstLine("d:/SF//Node1/DOOR.SYS"), "COM1:");

    dir.write("CFG/WHO.CFG", "upper\r\n");
    dir.write("CFG/Who.cfg", "mixed\r\n");
    EXPECT_EQ(firstLine("D:\\CFG\\Who.cfg"), "mixed");  // the exact match wins
    // Neither stored name equals who.cfg. WHO.CFG sorts before Who.cfg because 'H' (0x48) is less
    // than 'h' (0x68).
    EXPECT_EQ(firstLine("D:\\CFG\\who.cfg"), "upper");  // else the first in byte order
    // Nothing is created here. The folder takes its stored spelling, CFG, while a last name with
    // no match keeps the spelling it was written with.
    EXPECT_EQ(fs.hostPathOf("D:\\cfg\\new.bbs", "writing"), dir / "CFG/new.bbs");
}

// A read-only file still counts as found; a folder, a dot file, a missing name and an unmapped
// drive do not. The reason for a refusal comes back through why instead of an exception.
TEST_F(PosixFileSystemTest, FindsOnlyOrdinaryVisibleFiles) {
    dir.write("WHO.CFG", "x");
    dir.write(".HIDDEN.CFG", "x");
    std::string readOnly = dir.write("RO.CFG", "x");
    ::chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(dir / "ADIR");
    std::string why;
    EXPECT_TRUE(fs.findOrdinaryFile("D:\\who.cfg", &why));
    EXPECT_TRUE(fs.findOrdinaryFile("D:\\RO.CFG", &why));
    EXPECT_FALSE(fs.findOrdinaryFile("D:\\ADIR", &why));
    EXPECT_FALSE(fs.findOrdinaryFile("D:\\.hidden.cfg", &why));
    EXPECT_NE(why.find("hidden"), std::string::npos);
    EXPECT_FALSE(fs.findOrdinaryFile("D:\\NONE.CFG", &why));
    EXPECT_FALSE(fs.findOrdinaryFile("Q:\\WHO.CFG", &why));
    // The reason must name the variable to set, so that a user can map the drive from the message
    // alone.
    EXPECT_NE(why.find("set NODALYX_DRIVE_Q"), std::string::npos);
    EXPECT_FALSE(fs.findOrdinaryFile("D:\\W?O.CFG", &why));  // no wildcards
}

// The code depends on where the path fails: 53 when only the last name is missing, 76 when a
// folder on the way is missing or is a file, or the drive is not mapped, and 75 when the last name
// is a folder.
TEST_F(PosixFileSystemTest, MapsRealFailuresToRunTimeErrorCodes) {
    dir.write("SF/sfusers.dat", "");
    std::filesystem::create_directory(dir / "SF/NODE1");
    EXPECT_EQ(codeOf([&] { fs.openTextFile("D:\\SF\\NODE1\\DOOR.SYS"); }), 53);
    EXPECT_EQ(codeOf([&] { fs.openTextFile("D:\\NOPE\\DOOR.SYS"); }), 76);
    EXPECT_EQ(codeOf([&] { fs.openTextFile("D:\\SF\\sfusers.dat\\DOOR.SYS"); }), 76);
    EXPECT_EQ(codeOf([&] { fs.openTextFile("D:\\SF\\NODE1"); }), 75);
    EXPECT_EQ(codeOf([&] { fs.openRecordFile("D:\\NOPE\\sfwhoson.dat"); }), 76);
    EXPECT_EQ(codeOf([&] { fs.openRecordFile("D:\\SF\\NODE1"); }), 75);
    EXPECT_EQ(codeOf([&] { fs.openTextFile("Z:\\SF\\WHO.CFG"); }), 76);
    EXPECT_EQ(lastDetail,
              "opening Z:\\SF\\WHO.CFG: drive Z: is not mapped; set NODALYX_DRIVE_Z to the host "
              "directory that holds drive Z:");
    // Repeated because lastDetail holds only the latest failure, which by now is the one for drive
    // Z:.
    EXPECT_EQ(codeOf([&] { fs.openTextFile("D:\\SF\\NODE1\\DOOR.SYS"); }), 53);
    EXPECT_EQ(lastDetail, "opening D:\\SF\\NODE1\\DOOR.SYS (host path " +
                              (dir / "SF/NODE1/DOOR.SYS") + "): No such file or directory");
}

TEST_F(PosixFileSystemTest, CreatesAMissingRecordFileEmptyAndReadsZerosPastTheEnd) {
    std::filesystem::create_directory(dir / "SF");
    auto file = fs.openRecordFile("D:\\SF\\SFWHOSON.DAT");
    EXPECT_TRUE(std::filesystem::exists(dir / "SF/SFWHOSON.DAT"));
    std::array<unsigned char, 6> record{};
    // Filled with a value other than zero, so that a read which left the buffer alone could not
    // pass for one that returned zeros.
    record.fill(0xAA);
    file->read(0, record);
    EXPECT_EQ(record, (std::array<unsigned char, 6>{}));

    // The length is given because the second byte is zero: without it the string would end after
    // one byte. The file holds 4 bytes and the record 6, so the last two must read as zeros.
    dir.write("SF/sfusers.dat", std::string("\x05\x00\x44\x01", 4));
    auto users = fs.openRecordFile("D:\\SF\\SFUSERS.DAT");
    users->read(0, record);
    EXPECT_EQ(record, (std::array<unsigned char, 6>{5, 0, 0x44, 1, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(dir / "SF/SFUSERS.DAT"));  // found, not created
}

TEST_F(PosixFileSystemTest, EachNameIsMatchedInTheFolderTheNameBeforeItLeadsTo) {
    // "sf" matches the empty folder exactly, so the file is made there, not found in "SF".
    dir.write("SF/SFWHOSON.DAT", std::string(6, 'x'));
    std::filesystem::create_directory(dir / "sf");
    std::array<unsigned char, 6> record{};
    // The new file is empty, so the record reads as zeros; six 'x' bytes here would mean that SF
    // had been opened instead.
    fs.openRecordFile("D:\\sf\\sfwhoson.dat")->read(0, record);
    EXPECT_EQ(record, (std::array<unsigned char, 6>{}));
    EXPECT_TRUE(std::filesystem::exists(dir / "sf/sfwhoson.dat"));
    EXPECT_EQ(readFile(dir / "SF/SFWHOSON.DAT"), std::string(6, 'x'));

    // Names on the way found exactly, in upper case, or only by a listing (mixed case).
    dir.write("Work/Node1/Door.Sys", "COM1:\r\n");
    EXPECT_EQ(firstLine("D:\\WORK\\node1\\DOOR.SYS"), "COM1:");
    dir.write("UP/CASE/DOOR.SYS", "up\r\n");
    EXPECT_EQ(firstLine("D:\\up\\case\\door.sys"), "up");
    // A listing longer than one read of the folder.
    for (int i = 0; i < 600; ++i)
        dir.write("MANY/file-with-a-longer-name-" + std::to_string(i), "");
    dir.write("MANY/Zz.Cfg", "last\r\n");
    // zZ.cFG is neither the stored name nor its upper-case form ZZ.CFG, so only a complete listing
    // of the folder can find Zz.Cfg.
    EXPECT_EQ(firstLine("D:\\many\\zZ.cFG"), "last");
}

// Locks are judged by the bytes a read covers, not by the file as a whole. With two 6-byte records
// and a write lock on bytes 6 to 11, the read at 0 succeeds and the one at 6 gives 70.
TEST_F(PosixFileSystemTest, ConflictingLocksOverTheBytesReadAreSharingViolations) {
    std::string whoson = dir.write("SF/sfwhoson.dat", std::string(12, '\0'));
    std::array<unsigned char, 6> record{};
    {
        HeldLock writeLock(whoson, F_WRLCK, 6, 6);
        auto file = fs.openRecordFile("D:\\SF\\sfwhoson.dat");
        EXPECT_EQ(codeOf([&] { file->read(0, record); }), 0);  // other bytes are free
        EXPECT_EQ(codeOf([&] { file->read(6, record); }), 70);
    }
    {
        HeldLock readLock(whoson, F_RDLCK, 0, 12);  // readers do not exclude readers
        EXPECT_EQ(codeOf([&] { fs.openRecordFile("D:\\SF\\sfwhoson.dat")->read(0, record); }), 0);
    }
    {
        HeldLock marker(whoson, F_WRLCK, 0x7fff0000, 1);  // share-mode marker far past the end
        EXPECT_EQ(codeOf([&] { fs.openRecordFile("D:\\SF\\sfwhoson.dat")->read(0, record); }), 0);
    }
    std::string door = dir.write("SF/DOOR.SYS", "COM1:\r\n28800\r\n");
    HeldLock writeLock(door, F_WRLCK, 0, 3);
    EXPECT_EQ(codeOf([&] { firstLine("D:\\SF\\DOOR.SYS"); }), 70);
}

TEST_F(PosixFileSystemTest, LocksOnBytesReadAheadButNeverUsedDoNotCount) {
    // Lines 1 and 2 are all a Speed-mode run reads of a DOOR.SYS; line 5 is locked.
    std::string door = dir.write("SF/DOOR.SYS", "COM1:\r\n28800\r\n8\r\n1\r\nlocked\r\n");
    HeldLock lineFive(door, F_WRLCK, 20, 6);
    auto reader = [&] { return LineReader(fs.openTextFile("D:\\SF\\DOOR.SYS")); };
    EXPECT_EQ(codeOf([&] {
                  LineReader lines = reader();
                  lines.readLine();
                  lines.readLine();
              }),
              0);
    EXPECT_EQ(codeOf([&] {
                  LineReader lines = reader();
                  for (int n = 1; n <= 5; ++n)
                      lines.readLine();
              }),
              70);
    // Bytes after the Ctrl-Z that ends a configuration are never consumed.
    std::string config = dir.write("WHO.CFG", "NUMNODES=1\r\n\x1A" + std::string(100, ' '));
    // "NUMNODES=1" and its line end take bytes 0 to 11 and the Ctrl-Z is byte 12, so the lock
    // starts on the first byte after the end mark.
    HeldLock pastTheEnd(config, F_WRLCK, 13, 50);
    LineReader lines(fs.openTextFile("D:\\WHO.CFG"));
    EXPECT_EQ(codeOf([&] { lines.readLine(); }), 0);
    EXPECT_TRUE(lines.atEnd());
}

TEST_F(PosixFileSystemTest, RecordsReadAheadAnswerAsTheirOwnReadsWould) {
    // Ten 4-byte records, each its number four times; the last is cut short by two bytes.
    std::string bytes;
    // Each byte holds the number itself, not its digit: record 2 is four bytes of value 2.
    for (char r = 0; r < 10; ++r)
        bytes += std::string(4, r);
    // Cuts 40 bytes to 38, which leaves record 9, at offset 36, with two bytes of its own.
    bytes.resize(38);
    std::string users = dir.write("SF/sfusers.dat", bytes);
    HeldLock recordOne(users, F_WRLCK, 4, 4);
    HeldLock recordFive(users, F_WRLCK, 20, 4);
    int reads = 0;
    // Returning 0 injects no fault; the hook only counts the pread calls, which shows when a
    // record was served from what had been read ahead.
    fs.systemCalls().setFaultInjector([&](std::string_view call) {
        reads += call == "pread" ? 1 : 0;
        return 0;
    });
    auto file = fs.openRecordFile("D:\\SF\\sfusers.dat");
    // Out of order and with 8 given twice on purpose: the count of reads below must not depend on
    // the order or on duplicates.
    const std::uint64_t offsets[] = {36, 0, 8, 16, 32, 8};
    file->readAhead(offsets, 4);
    // Records 0 to 4 (one record apart at most), then records 8 and 9 and the end of the file.
    EXPECT_EQ(reads, 3);

    std::array<unsigned char, 4> record{};
    auto recordAt = [&](std::uint64_t offset) {
        record.fill(0xAA);
        file->read(offset, record);
        return record;
    };
    using Record = std::array<unsigned char, 4>;
    EXPECT_EQ(recordAt(0), (Record{0, 0, 0, 0}));  // record 1's lock is not on these bytes
    EXPECT_EQ(recordAt(8), (Record{2, 2, 2, 2}));
    EXPECT_EQ(recordAt(16), (Record{4, 4, 4, 4}));
    EXPECT_EQ(recordAt(36), (Record{9, 9, 0, 0}));  // past the end reads as zeros
    // Record 1 was never asked for but lies between records 0 and 2, so its bytes came with them.
    // Its lock must still refuse it, as a read of its own would, without another pread.
    EXPECT_EQ(codeOf([&] { recordAt(4); }), 70);    // read along, but locked
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(codeOf([&] { recordAt(20); }), 70);  // not read ahead: read on its own
    EXPECT_EQ(recordAt(24), (Record{6, 6, 6, 6}));
    // The reads at 20 and 24 went to the file, one pread each, taking the count from 3 to 5.
    EXPECT_EQ(reads, 5);

    // A read ahead that fails is the failure of each record's read; other records still read.
    fs.systemCalls().setFaultInjector(
        [&](std::string_view call) { return call == "pread" && reads++ == 5 ? EIO : 0; });
    // The count stands at 5, so the first pread through this file gets EIO and moves it to 6;
    // later ones pass. The failing readAhead must not throw, since it is called outside codeOf;
    // the error waits for the read at 0.
    auto failing = fs.openRecordFile("D:\\SF\\sfusers.dat");
    const std::uint64_t first[] = {0};
    failing->readAhead(first, 4);
    EXPECT_EQ(codeOf([&] { failing->read(0, record); }), 57);  // device I/O error
    EXPECT_EQ(codeOf([&] { failing->read(24, record); }), 0);
}

TEST_F(PosixFileSystemTest, ReplacesFilesWholeKeepingTheirNames) {
    // Longer than the new text, so old bytes left behind the new ones would show.
    dir.write("DISPLAY/SFNOD1.BBS", std::string(500, 'o'));
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new plain"},
                                       {"D:\\DISPLAY\\sfnod1.clr", "new colour"}};
    fs.replaceFiles(files);
    EXPECT_EQ(readFile(dir / "DISPLAY/SFNOD1.BBS"), "new plain");
    EXPECT_EQ(readFile(dir / "DISPLAY/sfnod1.clr"), "new colour");
    EXPECT_FALSE(std::filesystem::exists(dir / "DISPLAY/sfnod1.bbs"));
    // Two entries mean that no temporary file is left beside the results.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "DISPLAY"), {}), 2);
}

TEST_F(PosixFileSystemTest, RefusedReplacementLeavesEveryFileAsItWas) {
    std::string plain = dir.write("DISPLAY/sfnod1.bbs", "old plain");
    std::string colour = dir.write("DISPLAY/sfnod1.clr", "old colour");
    // The file that gets refused comes second, so a replacement done one file at a time would
    // already have changed the first.
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new"},
                                       {"D:\\DISPLAY\\sfnod1.clr", "new"}};
    auto unchanged = [&] {
        EXPECT_EQ(readFile(plain), "old plain");
        EXPECT_EQ(readFile(colour), "old colour");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "DISPLAY"), {}), 2);
    };
    ::chmod(colour.c_str(), 0444);
    EXPECT_EQ(codeOf([&] { fs.replaceFiles(files); }), 75);
    unchanged();
    ::chmod(colour.c_str(), 0644);
    {
        // Even a shared lock, which does not stop a reader, must stop a replacement.
        HeldLock reader(colour, F_RDLCK, 0, 4);
        EXPECT_EQ(codeOf([&] { fs.replaceFiles(files); }), 70);
        unchanged();
    }
    std::filesystem::remove(colour);
    std::filesystem::create_directory(colour);
    EXPECT_EQ(codeOf([&] { fs.replaceFiles(files); }), 75);
    // Only the plain file is compared, since colour is now a folder and unchanged() would try to
    // read it.
    EXPECT_EQ(readFile(plain), "old plain");
    std::vector<FileContents> missingDir = {{"D:\\NODISP\\sfnod1.bbs", "new"}};
    EXPECT_EQ(codeOf([&] { fs.replaceFiles(missingDir); }), 76);
}

// The new text must reach the target while the link stays a link; putting a new file over the
// link's own name would leave the target old.
TEST_F(PosixFileSystemTest, ADisplayFileThatIsALinkIsReplacedWhereItPoints) {
    std::string real = dir.write("ELSEWHERE/who.bbs", "old");
    std::filesystem::create_directory(dir / "DISPLAY");
    std::filesystem::create_symlink(real, dir / "DISPLAY/sfnod1.bbs");
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new"}};
    fs.replaceFiles(files);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "DISPLAY/sfnod1.bbs"));
    EXPECT_EQ(readFile(real), "new");
}

TEST_F(PosixFileSystemTest, NewFilesAndReplacedFilesKeepSensiblePermissions) {
    std::string plain = dir.write("DISPLAY/sfnod1.bbs", "old");
    ::chmod(plain.c_str(), 0640);
    std::vector<FileContents> files = {{"D:\\DISPLAY\\sfnod1.bbs", "new"},
                                       {"D:\\DISPLAY\\sfnod1.clr", "new"}};
    fs.replaceFiles(files);
    struct stat st {};
    ::stat(plain.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::stat((dir / "DISPLAY/sfnod1.clr").c_str(), &st);
    EXPECT_NE(st.st_mode & 0444, 0u);  // not the 0600 of a temporary file
}

// ".." at a drive's root stays there: no read, creation or replacement leaves the drive's
// host directory, whether the path is opened whole or walked name by name. The paths go one
// ".." past the drive at most, so that a fault writes only inside the test's folder.
TEST(PosixDriveRoot, DotDotNeverLeavesTheDrive) {
    TempDir dir;
    PosixFileSystem fs{DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", dir / "D"}})};
    dir.write("D/WHO.CFG", "inside\r\n");
    dir.write("WHO.CFG", "outside\r\n");
    std::filesystem::create_directories(dir / "D/SF/NODE1");
    // Lies beside the drive's folder, where an escaping ".." would find it. The drive has no
    // DISPLAY of its own, so the correct outcome is error 76.
    std::filesystem::create_directory(dir / "DISPLAY");
    EXPECT_EQ(LineReader(fs.openTextFile("D:\\..\\WHO.CFG")).readLine(), "inside");
    // Two of the three ".." climb from sf\node1 to the root; the third has nowhere to go and stays
    // there.
    EXPECT_EQ(LineReader(fs.openTextFile("D:sf\\node1\\..\\..\\..\\who.cfg")).readLine(), "inside");
    fs.openRecordFile("D:\\SF\\..\\..\\sfwhoson.dat");  // one ".." past D: still in `dir`
    EXPECT_TRUE(std::filesystem::exists(dir / "D/sfwhoson.dat"));
    const std::vector<FileContents> display = {{"D:\\..\\DISPLAY\\sfnod1.bbs", "x"}};
    try {
        fs.replaceFiles(display);
        ADD_FAILURE() << "D:\\DISPLAY does not exist";
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), 76);
    }
    // The three are D, WHO.CFG and DISPLAY; a fourth would be something written outside the drive.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "DISPLAY"));
    EXPECT_EQ(fs.hostPathOf("D:\\..\\SF\\.\\x.bbs", "writing"), dir / "D/SF/x.bbs");
}

TEST(PosixHostFiles, HostPathsAreNeverMappedAsDosPaths) {
    // With drive C mapped and current, a rooted DOS path lands under drive C's folder; a host
    // path (the web outputs) is taken as written, name case included.
    TempDir dir;
    PosixFileSystem fs{DriveMap::fromEnvironment({{"NODALYX_DRIVE_C", dir / "C"}})};
    // A decoy at the place where the host path would land if it were mapped to drive C.
    // relative_path() drops the leading slash, since joining an absolute path would discard the
    // part before it.
    std::filesystem::create_directories(dir / "C" / dir.path().relative_path() / "www");
    std::string web = dir.write("www/WHO.JSON", "old");
    std::vector<FileContents> files = {{dir / "www/who.json", "new json"},
                                       {dir / "www/who.html", "new html"}};
    fs.replaceHostFiles(files);
    EXPECT_EQ(readFile(dir / "www/who.json"), "new json");
    EXPECT_EQ(readFile(dir / "www/who.html"), "new html");
    EXPECT_EQ(readFile(web), "old");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "C" / dir.path().relative_path() / "www"));

    // The first file could be written and the second could not, so the first must keep its earlier
    // text.
    std::vector<FileContents> missing = {{dir / "www/who.json", "newer"},
                                         {dir / "nowhere/who.html", "x"}};
    try {
        fs.replaceHostFiles(missing);
        ADD_FAILURE() << "a missing folder was not refused";
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), 76);
    }
    EXPECT_EQ(readFile(dir / "www/who.json"), "new json");  // all or none
}

}  // namespace
}  // namespace nodalyx

namespace nodalyx {
namespace {

// Sets access and modification times 11 minutes back, enough to count as stale in the test below;
// a link would be aged itself, not its target.
void makeOld(const std::string& path) {
    struct timespec times[2] = {{::time(nullptr) - 11 * 60, 0}, {::time(nullptr) - 11 * 60, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// To be removed, an entry must be an ordinary file of the effective user, be old, and have at
// least one character after ".nodalyx-". The cases and the entries added after them break one
// condition at a time.
TEST_F(PosixFileSystemTest, LeftoverTemporariesOfOurOwnNamingAreRemovedWhenStale) {
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".nodalyx-AbC123", true, true},     {".nodalyx-Fresh1", false, false},
        {".nodalyx-sfnod1.bbs", true, true}, {".nodalyx-sfnod2.clr", false, false},
        {".nodalyx-", true, false},          {"nodalyx-AbC123", true, false},
        {".nodalyx", true, false},           {"sfnod1.bbs", true, false},
    };
    for (const Case& c : cases) {
        std::string path = dir.write(std::string("DISPLAY/") + c.name, "x");
        // Aged after the write, which would otherwise set the time back to now.
        if (c.old) makeOld(path);
    }
    std::filesystem::create_directory(dir / "DISPLAY/.nodalyx-Dir123");
    makeOld(dir / "DISPLAY/.nodalyx-Dir123");
    std::string others = dir.write("DISPLAY/.nodalyx-NotMe1", "x");
    bool root = ::geteuid() == 0;
    // Only root can give a file away. In other runs this one is neither given away nor aged, and
    // stays because it is fresh.
    if (root) {
        ::chown(others.c_str(), 4242, 4242);
        makeOld(others);
    }
    std::string web = dir.write("WEB/.nodalyx-Web123", "x");
    makeOld(web);

    // These paths only say which folders to sweep: sfnod1.bbs itself stays, and status.json does
    // not exist.
    const std::string display[] = {"D:\\display\\sfnod1.bbs"};
    const std::string hostFiles[] = {dir / "WEB/status.json"};
    fs.removeStaleTemporaries(display, hostFiles);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir / (std::string("DISPLAY/") + c.name)), !c.removed)
            << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "DISPLAY/.nodalyx-Dir123"));
    EXPECT_TRUE(std::filesystem::exists(others));  // not the effective user's
    EXPECT_FALSE(std::filesystem::exists(web));
}

TEST_F(PosixFileSystemTest, WebOutputsAreHostPathsTakenAsWritten) {
    std::filesystem::create_directory(dir / "WEB");
    dir.write("WEB/STATUS.JSON", "upper");
    std::vector<FileContents> files = {{dir / "WEB/status.json", "{}"}};
    fs.replaceHostFiles(files);
    EXPECT_EQ(readFile(dir / "WEB/status.json"), "{}");
    EXPECT_EQ(readFile(dir / "WEB/STATUS.JSON"), "upper");
    // Differs from the existing folder WEB only in case. A DOS path would match it, but a host
    // path must not.
    std::vector<FileContents> missing = {{dir / "web/status.json", "{}"}};
    EXPECT_EQ(codeOf([&] { fs.replaceHostFiles(missing); }), 76);
}

}  // namespace
}  // namespace nodalyx
