// What the change sources compare: which watched file changed, and its content where its stamp
// cannot tell (whole-second times, late stamps on a share), by the rules of host/file_look.h.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

#include "host/change_watching.h"
#include "host/file_look.h"
#include "host/polled_files_posix.h"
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
        // A poll every 10 ms gives the 30 ms wait below time for several looks.
        std::unique_ptr<ChangeWatcher> changes =
            polling ? makePollingWatcher(10ms) : makeNotifyingWatcher();
        changes->watch({whoson, users, door});
        EXPECT_EQ(changes->method(), polling ? "polling every 10 ms" : "inotify");
        // Files already there when watch() is called are the baseline and count as no change.
        EXPECT_EQ(changes->wait(30ms), ChangeWatcher::Event::timeout) << polling;
        // The middle one of the three is changed, so an answer that simply names the first or the
        // last file fails.
        std::ofstream(users, std::ios::app) << "more";
        EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed) << polling;
        EXPECT_EQ(changes->changedFile(), users) << polling;
        // A removal is reported like a finished write, with the path of the file that is gone.
        std::filesystem::remove(door);
        EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed) << polling;
        EXPECT_EQ(changes->changedFile(), door) << polling;
    }
}

/// The BBS rewrites a who's-online record in place twice within one whole second, on a share
/// that keeps whole-second times (here the time is set back to that second after each write):
/// the poller sees both writes, and a third that writes the same bytes again is no change.
TEST(ChangeSources, PollingSeesTwoSameSizeWritesWithinOneSecond) {
    TempDir dir;
    // The length is given because the record holds NUL bytes, and "D" is a literal of its own
    // because it is a hex digit: "\x00D" would be read as one escape.
    std::string whoson = dir.write("SF/sfwhoson.dat", std::string("\x00\x00"
                                                                  "D",
                                                                  3));
    std::unique_ptr<ChangeWatcher> changes = makePollingWatcher(10ms);
    changes->watch({whoson});
    // Taken once and used for all three writes, so that their stamps cannot differ in time.
    timespec second{::time(nullptr), 0};
    // Opens without O_TRUNC and writes at offset 0, so the file keeps its size and its identity.
    // The lambda returns nothing, as ASSERT_* requires; a failed one leaves the lambda but not the
    // test.
    auto rewrite = [&](std::string_view record) {
        int fd = ::open(whoson.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, record.data(), record.size(), 0), ssize_t(record.size()));
        timespec times[2] = {second, second};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    };
    rewrite(
        std::string_view("\x01\x00"
                         "D",
                         3));
    EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed);
    EXPECT_EQ(changes->wait(50ms), ChangeWatcher::Event::timeout);
    // Size, identity and time are now those of the write before, and just the first byte goes from
    // 1 to 2: the poller can tell this change by content alone.
    rewrite(
        std::string_view("\x02\x00"
                         "D",
                         3));
    EXPECT_EQ(changes->wait(2s), ChangeWatcher::Event::completed);
    EXPECT_EQ(changes->wait(50ms), ChangeWatcher::Event::timeout);
    rewrite(
        std::string_view("\x02\x00"
                         "D",
                         3));
    // 200 ms is about twenty polls, enough for a false change to show.
    EXPECT_EQ(changes->wait(200ms), ChangeWatcher::Event::timeout);
}

constexpr Nanoseconds second = 1'000'000'000;
// In nanoseconds this is 1.7e18, well below the signed 64-bit limit of about 9.2e18, so the
// minutes and seconds added to it below cannot overflow.
constexpr Nanoseconds noon = 1'700'000'000 * second;  // a look's time, and a file's

// Stamps a file that is there; a default FileStamp{} stands for one that is not. The defaults give
// two stamps the same size and index, so a case differs just in what it passes.
FileStamp stamp(Nanoseconds modified, std::uint64_t size = 6, std::uint64_t index = 7) {
    return {true, modified, size, 1, index};
}

TEST(FileLooks, ContentIsReadWhereTheStampCannotTell) {
    struct Case {
        const char* what;
        FileLook last;
        FileStamp now;
        // The time of this look, against which the age of the file's modification time is weighed.
        Nanoseconds at;
        bool stampsLate;
        bool reads;
    };
    // oldLook saw a time 30 s old, so it needed no digest and gives no reason to read again.
    // recentLook saw a time just one second old and kept digest 42, which does call for another
    // read.
    const FileLook oldLook{stamp(noon - 60 * second), noon - 30 * second, std::nullopt};
    const FileLook recentLook{stamp(noon), noon + second, 42};
    // Content is read when this look, or the last one, came at most 2 s after the time it saw. At
    // noon a file of noon - 2 s is read, and one a nanosecond older is not. A last look at noon +
    // 1.9 s still calls for a read at noon + 2.9 s, though by then the time itself is old enough;
    // one at 2 s and a nanosecond does not. Late stamps add files up to smallFileBytes whatever
    // their age, and a file above largestReadFile is not read even when recent.
    const Case cases[] = {
        {"modified long before both looks", oldLook, stamp(noon - 60 * second), noon, false, false},
        {"modified just now (a baseline for the next look)", oldLook, stamp(noon), noon, false,
         true},
        {"modified 2 s before this look", oldLook, stamp(noon - 2 * second), noon, false, true},
        {"modified just over 2 s before this look", oldLook, stamp(noon - 2 * second - 1), noon,
         false, false},
        {"modified in the future (a server clock ahead)", oldLook, stamp(noon + 90 * second), noon,
         false, true},
        {"the last look was within 2 s of the time it saw", recentLook, stamp(noon),
         noon + 10 * second, false, true},
        {"a two-second time seen 1.9 s after it, looked at again",
         {stamp(noon), noon + 1900'000'000, 5},
         stamp(noon),
         noon + 2900'000'000,
         false,
         true},
        {"the last look was over 2 s after the time it saw",
         {stamp(noon), noon + 2 * second + 1, 42},
         stamp(noon),
         noon + 3 * second,
         false,
         false},
        {"a file not there", recentLook, FileStamp{}, noon, false, false},
        {"late stamps: a small file, modified long ago", oldLook, stamp(noon - 60 * second), noon,
         true, true},
        {"late stamps: a small file at the size limit", oldLook,
         stamp(noon - 60 * second, smallFileBytes), noon, true, true},
        {"late stamps: a larger file, modified long ago", oldLook,
         stamp(noon - 60 * second, smallFileBytes + 1), noon, true, false},
        {"late stamps: a larger file, modified just now", oldLook, stamp(noon, smallFileBytes + 1),
         noon, true, true},
        {"a file beyond the largest read, modified just now", oldLook,
         stamp(noon, largestReadFile + 1), noon, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readsContent(c.last, c.now, c.at, c.stampsLate), c.reads) << c.what;
}

TEST(FileLooks, ContentDecidesWhereBothLooksReadIt) {
    struct Case {
        const char* what;
        FileLook last;
        FileLook now;
        bool changed;
    };
    // With a digest on both sides the digests decide, and time and identity are ignored: 1 and 2
    // on equal stamps is a change, 1 and 1 on stamps a second apart is none. If either digest is
    // missing, the stamps are compared, so a difference in presence, time, size or identity counts
    // as a change.
    const Case cases[] = {
        {"same stamp, other content",
         {stamp(noon), noon, 1},
         {stamp(noon), noon + second, 2},
         true},
        {"same stamp, same content",
         {stamp(noon), noon, 1},
         {stamp(noon), noon + second, 1},
         false},
        {"a late stamp catching up, same content",
         {stamp(noon), noon, 1},
         {stamp(noon + second), noon + second, 1},
         false},
        {"renamed into place with the same content",
         {stamp(noon, 6, 7), noon, 1},
         {stamp(noon, 6, 8), noon + second, 1},
         false},
        {"only this look read it: the stamp decides",
         {stamp(noon), noon, std::nullopt},
         {stamp(noon), noon + second, 1},
         false},
        {"only the last look read it, other size",
         {stamp(noon), noon, 1},
         {stamp(noon, 9), noon + second, std::nullopt},
         true},
        {"neither read it, other time",
         {stamp(noon), noon, std::nullopt},
         {stamp(noon + 1), noon + second, std::nullopt},
         true},
        {"neither read it, other identity",
         {stamp(noon, 6, 7), noon, std::nullopt},
         {stamp(noon, 6, 8), noon + second, std::nullopt},
         true},
        {"neither read it, same stamp",
         {stamp(noon), noon, std::nullopt},
         {stamp(noon), noon + second, std::nullopt},
         false},
        {"removed", {stamp(noon), noon, 1}, {FileStamp{}, noon + second, std::nullopt}, true},
        {"made", {FileStamp{}, noon, std::nullopt}, {stamp(noon), noon + second, 1}, true},
        {"still not there",
         {FileStamp{}, noon, std::nullopt},
         {FileStamp{}, noon + second, std::nullopt},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changedBetween(c.last, c.now), c.changed) << c.what;
}

TEST(FileLooks, ADigestIsOfTheBytesHoweverTheyAreCut) {
    const std::string bytes(
        "\x05\x00"
        "D\xff\xff"
        "T\x00\x00"
        "W",
        9);  // three records
    // Adds the bytes in two pieces. A cut of 0 or of 9 makes one of them empty, so an empty piece
    // must leave the digest as it was.
    auto digestOf = [&](std::size_t cut) {
        ContentDigest digest;
        auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        digest.add({data, cut});
        digest.add({data + cut, bytes.size() - cut});
        return digest.value();
    };
    // Each cut from 1 to 9 is held against the cut at 0, which adds the bytes whole.
    for (std::size_t cut = 1; cut <= bytes.size(); ++cut)
        EXPECT_EQ(digestOf(cut), digestOf(0));
    ContentDigest other;
    other.add({reinterpret_cast<const unsigned char*>("\x05\x00"
                                                      "D\xff\xff"
                                                      "T\x00\x00"
                                                      "X"),
               9});
    EXPECT_NE(other.value(), digestOf(0));
    // The same nine bytes in another order: a digest that merely summed bytes or records would
    // miss this change.
    ContentDigest swapped;  // the callers of nodes 1 and 3 change places
    swapped.add({reinterpret_cast<const unsigned char*>("\x00\x00"
                                                        "W\xff\xff"
                                                        "T\x05\x00"
                                                        "D"),
                 9});
    EXPECT_NE(swapped.value(), digestOf(0));
    // A digest must also tell a file from its own beginning, here the first eight of the nine
    // bytes.
    ContentDigest shorter;
    shorter.add({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() - 1});
    EXPECT_NE(shorter.value(), digestOf(0));
}

// nanosecondsOf() multiplies a count by the length of its unit and adds a rest in nanoseconds. A
// result out of range is held at the nearest limit, since signed overflow would be undefined.
TEST(FileLooks, TimesOfAnyYearAreHeld) {
    constexpr Nanoseconds most = std::numeric_limits<Nanoseconds>::max();
    constexpr Nanoseconds least = std::numeric_limits<Nanoseconds>::min();
    EXPECT_EQ(nanosecondsOf(1'700'000'000, second, 5), noon + 5);
    // The rest is added forwards in time even before the epoch: one second back and 5 ns on is
    // -999,999,995.
    EXPECT_EQ(nanosecondsOf(-1, second, 5), -second + 5);
    // The rest must not be added to a result already held at the limit, or it would overflow after
    // all.
    EXPECT_EQ(nanosecondsOf(std::numeric_limits<std::int64_t>::max(), second, 999), most);
    // 9.3e9 seconds are 9.3e18 ns, just above the largest value of about 9.22e18.
    EXPECT_EQ(nanosecondsOf(9'300'000'000, second), most);    // the year 2264
    EXPECT_EQ(nanosecondsOf(-9'300'000'000, second), least);  // 1675
    // The product alone would be 9,223,372,036,854,775,800, which is 7 below the limit, yet a
    // count this large is already held at the maximum.
    EXPECT_EQ(nanosecondsOf(std::numeric_limits<std::int64_t>::max() / 100, 100), most);
    EXPECT_EQ(nanosecondsOf(17'000'000'000'000'000, 100), noon);  // Windows' 100 ns steps
}

TEST(FileLooks, RemoteAndUserSpaceFileSystemsAreNamed) {
    struct Case {
        // The file system type number, as Linux gives it in statfs().
        std::uint32_t type;
        const char* name;  ///< nullptr: this kernel's notices see every change
    };
    const Case cases[] = {
        {0x6969, "NFS"},
        {0xFF534D42, "SMB (cifs)"},
        {0xFE534D42, "SMB2 (smb3)"},
        {0x517B, "SMB (smbfs)"},
        {0x65735546, "a FUSE file system (sshfs, bindfs, virtiofs)"},
        {0x01021997, "9p"},
        {0x786F4256, "a VirtualBox shared folder (vboxsf)"},
        {0x00C36400, "Ceph"},
        {0x5346414F, "AFS"},
        {0x73757245, "Coda"},
        {0x7461636F, "OCFS2"},
        {0x01161970, "GFS2"},
        {0xEF53, nullptr},      // ext2, ext3, ext4
        {0x01021994, nullptr},  // tmpfs
        {0x58465342, nullptr},  // XFS
        {0x9123683E, nullptr},  // Btrfs
        {0x794C7630, nullptr},  // overlayfs
    };
    for (const Case& c : cases) {
        const char* name = shareKindName(c.type);
        // EXPECT_STREQ takes two null pointers as equal and a null pointer as different from any
        // string, so the one check serves both halves of the table.
        EXPECT_STREQ(name, c.name) << std::hex << c.type;
    }
}

}  // namespace
}  // namespace nodalyx
