/*
 * Checks how a board's files become typed values. Raw bytes are copied into fixed-size records and
 * decoded for the who's-online and user files, while DOOR.SYS is read as text lines through an
 * in-memory file system. Text that came from callers has its control bytes blanked on the way.
 * Failures surface as RunError codes, which the DOOR.SYS fixture turns into plain numbers to
 * compare.
 */
#include <gtest/gtest.h>

#include "base/run_error.h"
#include "boardfiles/caller_text.h"
#include "boardfiles/door_sys.h"
#include "boardfiles/user_file.h"
#include "boardfiles/whos_online_file.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

WhosOnlineEntry decodeWhosOnline(const std::string& bytes) {
    WhosOnlineRecordBytes record{};
    // The smaller size bounds the copy on both sides: a short string leaves the rest of the record
    // zero, and a long one is cut.
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return decodeWhosOnlineRecord(record);
}

UserRecord decodeUser(const std::string& bytes) {
    UserRecordBytes record{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return decodeUserRecord(record);
}

TEST(WhosOnlineFile, DecodesLittleEndianUserIndexAndRawStatus) {
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(decodeWhosOnline(std::string("\x05\x00\x44zzz", 6)).userIndex, 5);
    EXPECT_EQ(decodeWhosOnline(std::string("\x05\x00\x44zzz", 6)).statusCode, 'D');
    // The index is a signed 16-bit value, low byte first: FF FF is -1, 00 01 is 0 + 1 * 256 = 256,
    // and FF 7F is 255 + 127 * 256 = 32767.
    EXPECT_EQ(decodeWhosOnline(std::string("\xFF\xFF\x00", 3)).userIndex, -1);
    EXPECT_EQ(decodeWhosOnline(std::string("\xFE\xFF", 2)).userIndex, -2);
    EXPECT_EQ(decodeWhosOnline(std::string("\x00\x01", 2)).userIndex, 256);
    EXPECT_EQ(decodeWhosOnline(std::string("\xFF\x7F", 2)).userIndex, 32767);
    EXPECT_EQ(decodeWhosOnline(whosOnlineRecord(3, 'd')).statusCode, 'd');
    EXPECT_EQ(whosOnlinePath("D:\\SF"), "D:\\SF\\sfwhoson.dat");
    // The separator is added without looking at the folder's end, so an empty folder gives a
    // rooted path and a trailing backslash gives two, which planHostPath takes as one.
    EXPECT_EQ(whosOnlinePath(""), "\\sfwhoson.dat");
    EXPECT_EQ(whosOnlinePath("D:\\SF\\"), "D:\\SF\\\\sfwhoson.dat");
}

TEST(UserFile, TextsFollowTheirLengthBytes) {
    // A length byte above the 30-byte field is held to 30, so 40 and 255 read no further than 30
    // does. The byte is unsigned: 255 must not be taken as -1.
    const std::pair<int, std::string> cases[] = {
        {5, "ALICE"},
        {0, ""},
        {30, "ALICE" + std::string(25, 'x')},
        {40, "ALICE" + std::string(25, 'x')},
        {255, "ALICE" + std::string(25, 'x')},
    };
    for (const auto& [length, name] : cases) {
        EXPECT_EQ(decodeUser(userRecord("ALICE", "Town", 1, 1, length)).name, name) << length;
    }
    UserRecord r = decodeUser(userRecord("Pat Sample", "Lakeside, ON", 10, -1));
    EXPECT_EQ(r.location, "Lakeside, ON");
    EXPECT_EQ(r.securityLevel, 10);
    EXPECT_EQ(r.callCount, -1);
    EXPECT_EQ(decodeUser(std::string(62, '\0')).name, "");
    EXPECT_EQ(userFilePath("D:\\SF"), "D:\\SF\\sfusers.dat");
}

TEST(CallerText, ControlBytesBecomeSpacesAndNothingElseChanges) {
    // Each control byte becomes one space, so the length stays the same: the escape byte goes but
    // its "[2J" remains, and 0C and 7F leave two spaces. Bytes from 80 up are kept as letters and
    // line drawing.
    EXPECT_EQ(callerText("Pat\x1b[2J\x0c\x7f!"), "Pat [2J  !");
    EXPECT_EQ(callerText(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(callerText("M\x81ller \xC9\xCD"), "M\x81ller \xC9\xCD");
    EXPECT_EQ(decodeUser(userRecord("Evil\x1b[5m", "Far\x07", 1, 1)).name, "Evil [5m");
}

class DoorSysTest : public ::testing::Test {
protected:
    MemoryFileSystem fs;
    // Gives the code of the RunError that the read throws, or 0 when it finishes. Any other
    // exception passes through and fails the test.
    int codeOf(const std::function<void()>& read) {
        try {
            read();
        } catch (const RunError& error) {
            return error.code();
        }
        return 0;
    }
};

TEST_F(DoorSysTest, RateNeedsTwoLinesCallerSixteen) {
    // Two lines are enough for the rate, whose trailing space is kept, but the caller needs
    // sixteen and ends in code 62.
    fs.addFile("D:\\BBS\\NODE1\\DOOR.SYS", crlfLines({"COM1:", "28800 "}));
    EXPECT_EQ(readDoorRate(fs, "D:\\BBS\\NODE1"), "28800 ");
    EXPECT_EQ(codeOf([&] { readDoorCaller(fs, "D:\\BBS\\NODE1"); }), 62);

    fs.addFile("D:\\BBS\\NODE1\\DOOR.SYS", "COM1:\r\n");
    EXPECT_EQ(codeOf([&] { readDoorRate(fs, "D:\\BBS\\NODE1"); }), 62);

    std::string sixteen = doorSys("", "Pat Sample", "Lakeside", "110", "41");
    fs.addFile("D:\\BBS\\NODE1\\DOOR.SYS", sixteen.substr(0, sixteen.size() - 2));
    DoorSysCaller c = readDoorCaller(fs, "D:\\BBS\\NODE1");
    EXPECT_EQ(c.rateLine, "");
    EXPECT_EQ(c.callerName.view(), "Pat Sample" + std::string(20, ' '));
    EXPECT_EQ(c.callerLocation.view(), "Lakeside" + std::string(22, ' '));
    EXPECT_EQ(c.securityLevel, 110);
    EXPECT_EQ(c.callCount, 41);
}

TEST_F(DoorSysTest, CallerFieldsAreCutFilledRoundedAndClamped) {
    struct Case {
        std::string name, level, calls;
        std::string expectedName;
        std::int16_t expectedLevel, expectedCalls;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text that is no number
    // gives 0, and values beyond 16 bits stop at 32767 or -32768. Names are cut or filled to 30
    // characters.
    const Case cases[] = {
        {std::string(35, 'n'), "2.5", "3.5", std::string(30, 'n'), 2, 4},
        {"Twelve chars", "", "text", "Twelve chars" + std::string(18, ' '), 0, 0},
        {"Esc\x1b[1m", "40000", "-99999", "Esc [1m" + std::string(23, ' '), 32767, -32768},
    };
    for (const Case& c : cases) {
        fs.addFile("\\DOOR.SYS", doorSys("9600", c.name, "x", c.level, c.calls) + "line 17\r\n");
        DoorSysCaller caller = readDoorCaller(fs, "");
        EXPECT_EQ(caller.callerName.view(), c.expectedName);
        EXPECT_EQ(caller.securityLevel, c.expectedLevel);
        EXPECT_EQ(caller.callCount, c.expectedCalls);
    }
}

TEST_F(DoorSysTest, MissingFilesAndDirectories) {
    fs.addDirectory("D:\\BBS\\NODE2");
    // A folder that exists without the file gives 53; a folder that does not exist gives 76.
    EXPECT_EQ(codeOf([&] { readDoorRate(fs, "D:\\BBS\\NODE2"); }), 53);
    EXPECT_EQ(codeOf([&] { readDoorRate(fs, "D:\\BBS\\NODE9"); }), 76);
    EXPECT_EQ(doorSysPath("D:\\BBS\\NODE1\\"), "D:\\BBS\\NODE1\\\\DOOR.SYS");
    EXPECT_EQ(doorSysPath(""), "\\DOOR.SYS");
}

TEST_F(DoorSysTest, ReadsNoFurtherThanLineSixteen) {
    // A file whose bytes after line 16 cannot be read: reading them would fail the run.
    fs.addFile("D:\\N\\DOOR.SYS", doorSys("14400", "A", "B", "1", "2") + std::string(9000, 'z'));
    // The failure is set by operation number, so another file system call before the second block
    // would need a new number here.
    fs.failOperation(3, errc::permissionDenied);  // open, first 4 KiB, then the next 4 KiB
    EXPECT_EQ(codeOf([&] { readDoorCaller(fs, "D:\\N"); }), 0);
}

}  // namespace
}  // namespace nodalyx
