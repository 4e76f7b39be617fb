/*
 * Checks how a node's who's-online entry becomes the texts shown in its row. The functions that
 * choose a node's case and format single columns are tested with tables, and a fixture then runs
 * whole passes over a board held in memory. There the who's-online entries have to be read before
 * the first pass, which looks up the user records they point to, and the rows are finished last.
 * Settings that the fixture's board helper also writes must be changed after calling it, or the
 * change is lost.
 */
#include "nodes/node_passes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/run_error.h"
#include "boardfiles/user_file.h"
#include "nodes/node_case.h"
#include "support/board_bytes.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

// An entry of 0 or more is a caller, hidden if it equals the hidden index h and visible otherwise,
// even on the command node. A negative entry means nobody, except on the command node: there the
// caller is logging on, unless the entry equals h. With h at -1, entry -1 is therefore counted as
// hidden while -2 is logging on.
TEST(NodeCase, SortsNodesByEntryHiddenIndexAndCommandNode) {
    struct Case {
        std::int16_t w;
        int n;
        float commandNode;
        double h;
        NodeCase expected;
    };
    const Case cases[] = {
        {4, 1, 2, -1, NodeCase::visibleCaller},
        {0, 1, 1, -1, NodeCase::visibleCaller},
        {3, 1, 1, 3, NodeCase::hiddenCaller},
        {3, 2, 1, 3, NodeCase::hiddenCaller},
        {0, 2, 1, 1.5, NodeCase::visibleCaller},
        {-1, 2, 1, -1, NodeCase::noCaller},
        {-1, 1, 1, -1, NodeCase::noCallerCountedAsHidden},
        {-2, 1, 1, -1, NodeCase::callerLoggingOn},
        {-1, 1, 1, 0, NodeCase::callerLoggingOn},
        {-1, 2, 2.5f, 0, NodeCase::noCaller},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nodeCaseOf(c.w, c.n, c.commandNode, c.h), c.expected)
            << c.w << " " << c.n << " " << c.commandNode << " " << c.h;
    }
}

// The mode is chosen by a text of exactly one letter, in either case; "Speed" and " C" fall back
// to level. The hidden index is the number in HIDENUMB less one, so "4" gives 3, and empty or
// unreadable text counts as 0 and gives -1. That is also a possible entry for an empty node, which
// is why the two can match.
TEST(NodeCase, OperModeAndHiddenIndex) {
    const std::pair<const char*, ColumnMode> modes[] = {
        {"s", ColumnMode::level},     {"S", ColumnMode::level},  {"c", ColumnMode::speed},
        {"C", ColumnMode::speed},     {"m", ColumnMode::member}, {"M", ColumnMode::member},
        {"Speed", ColumnMode::level}, {" C", ColumnMode::level}, {"X", ColumnMode::level},
        {"", ColumnMode::level},
    };
    for (auto [text, mode] : modes)
        EXPECT_EQ(columnModeOf(text), mode) << text;
    const std::pair<const char*, double> hidden[] = {
        {"", -1}, {"0", -1}, {"x", -1}, {"4", 3}, {"2.5", 1.5}};
    for (auto [text, index] : hidden) {
        Settings s;
        s.HIDENUMB = text;
        EXPECT_EQ(hiddenIndexOf(s), index) << text;
    }
}

// The columns are five characters wide. A level is right-aligned, and one that needs six, such as
// -10000, turns into asterisks.
TEST(LastColumn, LevelSpeedAndMemberTexts) {
    const std::pair<std::int16_t, const char*> levels[] = {
        {0, "    0"},     {9, "    9"},      {10, "   10"},     {999, "  999"},   {1000, " 1000"},
        {9999, " 9999"},  {-5, "   -5"},     {-9999, "-9999"},  {10000, "10000"}, {12000, "12000"},
        {32767, "32767"}, {-10000, "*****"}, {-32768, "*****"},
    };
    for (auto [level, text] : levels)
        EXPECT_EQ(levelText(level), text) << level;
    // The length decides, not the number: three to five characters are kept and padded on the
    // left, so "9600 " stays as it is. "28800 " has six characters and becomes Local, as does "12"
    // with two.
    const std::pair<const char*, const char*> rates[] = {
        {"28800", "28800"}, {"9600", " 9600"},   {"300", "  300"}, {" 9600", " 9600"},
        {"9600 ", "9600 "}, {"28800 ", "Local"}, {"0", "Local"},   {"", "Local"},
        {"12", "Local"},    {"115200", "Local"},
    };
    for (auto [rate, text] : rates)
        EXPECT_EQ(speedText(rate), text) << rate;
    // The level comes first, the level needed second, and equal is enough. The needed level may
    // have a fraction: 50 does not reach 50.5, but 51 does.
    EXPECT_EQ(memberText(50, 50), "  Yes");
    EXPECT_EQ(memberText(50, 50.5), "   No");
    EXPECT_EQ(memberText(51, 50.5), "  Yes");
    EXPECT_EQ(memberText(0, 0), "  Yes");
    EXPECT_EQ(memberText(-1, 0), "   No");
}

// The stored count leaves out the present call, so 41 shows as 42, and a negative count shows as
// N/A. The sum must not be made in 16 bits: 32767 has to give 32768.
TEST(CallsAndActivity, CallsTextIsOneMoreRightAligned) {
    const std::pair<std::int16_t, const char*> cases[] = {
        {-1, "  N/A"},  {-32768, "  N/A"}, {0, "    1"},    {41, "   42"},    {99, "  100"},
        {999, " 1000"}, {9998, " 9999"},   {9999, "10000"}, {32767, "32768"},
    };
    for (auto [count, text] : cases)
        EXPECT_EQ(callsTextFor(count), text) << count;
}

// The codes are case-sensitive: D is a door, d is unknown. N and W share one text, and a zero byte
// means available for chat.
TEST(CallsAndActivity, ActivityTableIsExactByteForByte) {
    const std::pair<char, const char*> cases[] = {
        {'\0', "Available For Chat"}, {'D', "Operating A Door"},     {'T', "Transmitting A File"},
        {'R', "Using Message Area"},  {'N', "In A Node Chat"},       {'W', "In A Node Chat"},
        {'C', "In Chat With Sysop"},  {'U', "Unavailable For Chat"}, {'M', "BBS Maintenance"},
        {'d', "Unknown Activity"},    {'X', "Unknown Activity"},
    };
    for (auto [code, text] : cases)
        EXPECT_EQ(activityTextFor(code), text) << int(code);
}

/// A board in memory with its who's-online and user files, and a run state to pass over it.
class NodePassTest : public ::testing::Test {
protected:
    MemoryFileSystem fs;
    RunState state;

    // Also called from within tests that replace the state halfway, since a new RunState has lost
    // the WORKPATH.
    void SetUp() override {
        state.settings.WORKPATH = "D:\\SF";
        fs.addDirectory("D:\\SF");
    }
    // Lays out one who's-online record per node, in node order from node 1, and three user records
    // numbered from 0, so entry 1 means Second User. NUMNODES is set to the number of records
    // given, and the command node is overwritten as well.
    void board(std::initializer_list<std::string> whosOnline, float commandNode) {
        std::string bytes;
        for (const std::string& record : whosOnline)
            bytes += record;
        fs.addFile("D:\\SF\\SFWHOSON.DAT", bytes);
        std::string users;
        users += userRecord("First User", "Alpha", 5, 0);
        users += userRecord("Second User", "Beta", 20, 41);
        users += userRecord("Third User", "Gamma", 12000, 9999);
        fs.addFile("D:\\SF\\SFUSERS.DAT", users);
        state.settings.NUMNODES = static_cast<float>(whosOnline.size());
        state.commandNode = commandNode;
    }
    // The order matters: the entries read first decide what the first pass looks up, and finishing
    // a row works on the state alone, without the file system. Nodes are numbered from 1.
    void bothPasses() {
        readWhosOnline(fs, state);
        firstNodePass(fs, state);
        for (int n = 1; n <= state.settings.NUMNODES; ++n)
            finishNodeRow(state, n);
    }
    const NodeRow& row(int n) { return state.nodes.row(n); }
};

TEST_F(NodePassTest, VisibleCallersGetTheirUserRecordAndLevel) {
    // Entry 1 is Second User, whose 41 earlier calls show as 42; entry 2 is Third User, with level
    // 12000 and 9999 calls. Node 3 has a valid entry too, but as the command node it shows Logging
    // On in place of the text for its code T.
    board({whosOnlineRecord(1, 'D'), whosOnlineRecord(2, 'x'), whosOnlineRecord(0, 'T')}, 3);
    bothPasses();
    EXPECT_EQ(row(1).callerName.view(), "Second User" + std::string(19, ' '));
    EXPECT_EQ(row(1).callerLocation.view(), "Beta" + std::string(26, ' '));
    EXPECT_EQ(row(1).activityText.view(), "Operating A Door    ");
    EXPECT_EQ(row(1).callsText.view(), "   42");
    EXPECT_EQ(row(1).modeText.view(), "   20");
    EXPECT_EQ(row(2).activityText.view(), "Unknown Activity    ");
    EXPECT_EQ(row(2).modeText.view(), "12000");
    EXPECT_EQ(row(2).callsText.view(), "10000");
    EXPECT_EQ(row(3).activityText.view(), "Logging On          ");  // the command-line node
}

TEST_F(NodePassTest, HiddenAndMissingCallersShowTheNodeWithoutACaller) {
    state.settings.HIDENUMB = "2";
    // Three states of a message: set on node 1, set to nothing on node 3, and never set on node 2.
    // Only the last shows the default text; the empty one stays blank.
    state.nodes.row(1).nodeMessage.store("Back online at 6 pm");
    state.nodes.row(3).nodeMessage.store("");
    // HIDENUMB 2 gives the hidden index 1, so node 1 is hidden. Nodes 2 and 3 have nobody, and
    // since the command node is 9, neither counts as logging on.
    board({whosOnlineRecord(1), whosOnlineRecord(-1), whosOnlineRecord(-2)}, 9);
    bothPasses();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(row(n).callerName.view(), "No Caller On This Node        ") << n;
        EXPECT_EQ(row(n).activityText.view(), "None" + std::string(16, ' '));
        EXPECT_EQ(row(n).callsText.view(), "  N/A");
        EXPECT_EQ(row(n).modeText.view(), "  N/A");
    }
    EXPECT_EQ(row(1).callerLocation.view(), "Back online at 6 pm" + std::string(11, ' '));
    EXPECT_EQ(row(2).callerLocation.view(), "No Message In Config File     ");
    EXPECT_EQ(row(3).callerLocation.view(), std::string(30, ' '));
    EXPECT_EQ(row(1).securityLevel, 0);  // the hidden user's record is never read
}

TEST_F(NodePassTest, CommandLineNodeWithNobodyOnIt) {
    struct Case {
        std::int16_t entry;
        const char* hideNumber;
        bool readsDoorSys;
    };
    // The hidden index is -1 for both "" and "0", so entry -1 matches it and DOOR.SYS is left
    // alone. Entry -2 does not match, and "1" moves the index to 0, so in both of these the caller
    // is read from DOOR.SYS.
    const Case cases[] = {{-1, "", false}, {-1, "0", false}, {-2, "", true}, {-1, "1", true}};
    for (const Case& c : cases) {
        MemoryFileSystem fresh;
        // Files, settings and rows all start afresh for each case, or a caller filled in by one
        // would still stand in the next. SetUp has to follow, because it puts back the WORKPATH
        // and its folder.
        fs = fresh;
        state = RunState{};
        SetUp();
        state.settings.HIDENUMB = c.hideNumber;
        state.nodes.row(1).nodePath = "D:\\SF\\NODE1";
        fs.addFile("D:\\SF\\NODE1\\DOOR.SYS",
                   doorSys("9600", "Caller Logging On", "Dock", "110", "7"));
        board({whosOnlineRecord(c.entry)}, 1);
        bothPasses();
        if (c.readsDoorSys) {
            EXPECT_EQ(row(1).callerName.view(), "Caller Logging On" + std::string(13, ' '));
            EXPECT_EQ(row(1).callerLocation.view(), "Dock" + std::string(26, ' '));
            EXPECT_EQ(row(1).activityText.view(), "Logging On          ");
            // DOOR.SYS gives 7 calls, shown as one more, just as for a user record.
            EXPECT_EQ(row(1).callsText.view(), "    8");
            EXPECT_EQ(row(1).modeText.view(), "  110");
        } else {
            EXPECT_EQ(row(1).callerName.view(), "No Caller On This Node        ");
        }
    }
}

TEST_F(NodePassTest, SpeedAndMemberColumns) {
    state.settings.OPERMODE = "c";
    for (int n = 1; n <= 2; ++n)
        state.nodes.row(n).nodePath = "D:\\N" + std::to_string(n);
    // The rate is the second line, and this file ends right after it: a visible caller's speed
    // needs nothing further from DOOR.SYS.
    fs.addFile("D:\\N1\\DOOR.SYS", crlfLines({"COM1:", "2400"}));
    fs.addFile("D:\\N2\\DOOR.SYS", doorSys("28800", "Logging", "In", "1", "1"));
    board({whosOnlineRecord(0), whosOnlineRecord(-1)}, 2);
    // Moves the hidden index to 2. Left at -1 it would equal node 2's entry, and the caller
    // logging on there would be counted as hidden.
    state.settings.HIDENUMB = "3";
    bothPasses();
    EXPECT_EQ(row(1).modeText.view(), " 2400");
    EXPECT_EQ(row(2).modeText.view(), "28800");

    // The state starts over, but the files stay, so node 3 can use the DOOR.SYS of the first half.
    state = RunState{};
    SetUp();
    state.settings.OPERMODE = "M";
    state.settings.MEMBLEVL = "20";
    state.settings.HIDENUMB = "9";
    state.nodes.row(3).nodePath = "D:\\N2";
    // Entry 0 is a user of level 5, below the 20 needed, and entry 1 has exactly 20.
    board({whosOnlineRecord(0), whosOnlineRecord(1), whosOnlineRecord(-5)}, 3);
    bothPasses();
    EXPECT_EQ(row(1).modeText.view(), "   No");
    EXPECT_EQ(row(2).modeText.view(), "  Yes");
    EXPECT_EQ(row(3).modeText.view(), "   No");  // logging on: never a member yet
}

TEST_F(NodePassTest, RecordsPastTheEndReadAsZeros) {
    // Entry 500 lies far past the three user records. Its record reads as zeros, so the name is
    // blank and the calls show as 0 + 1.
    board({whosOnlineRecord(500)}, 2);
    fs.file("D:\\SF\\SFWHOSON.DAT")->bytes += std::string("\x01", 1);  // node 2 cut short
    // Raised after the board was laid out, so node 3 has no record at all. It reads as entry 0,
    // which is a valid index and brings up First User.
    state.settings.NUMNODES = 3;
    state.nodes.row(2).nodePath = "D:\\SF";
    bothPasses();
    EXPECT_EQ(row(1).callerName.view(), std::string(30, ' '));
    EXPECT_EQ(row(1).callsText.view(), "    1");
    // The low byte of the entry comes first in the file, so a lone 0x01 makes it 1.
    EXPECT_EQ(row(2).userIndex, 1);  // the byte present, 0 for the rest
    EXPECT_EQ(row(3).userIndex, 0);
    EXPECT_EQ(row(3).callerName.view(), "First User" + std::string(20, ' '));
    EXPECT_EQ(row(3).activityText.view(), "Available For Chat  ");
}

// The records of nodes 1 to NUMNODES in one read; a lock on the record after them, or on
// bytes no record needs, does not count; one on a needed record is File Access Denied.
TEST_F(NodePassTest, WhosOnlineRecordsAreReadAtOnceAndOnlyThoseLocksCount) {
    board({whosOnlineRecord(0, 'D'), whosOnlineRecord(1, 'D'), whosOnlineRecord(2, 'D')}, 9);
    // Lowered after three records were laid out; node 3's record stays in the file but is no
    // longer needed.
    state.settings.NUMNODES = 2;
    // Records are 6 bytes long, so node 3's begins at 2 * 6 = 12.
    fs.file("D:\\SF\\SFWHOSON.DAT")->lockedBytes = {{12, 6}};
    int before = fs.operationCount();
    readWhosOnline(fs, state);
    EXPECT_EQ(fs.operationCount() - before, 2);  // the open and one read
    EXPECT_EQ(row(2).userIndex, 1);
    // The same lock now covers a record that is needed, and the whole read fails with error 70.
    state.settings.NUMNODES = 3;
    try {
        readWhosOnline(fs, state);
        ADD_FAILURE() << "a lock over node 3's record went unseen";
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), 70);
    }
}

TEST_F(NodePassTest, MissingRecordFilesAreCreatedEmpty) {
    // Set by hand, as board() would also write the files that have to be missing here.
    state.settings.NUMNODES = 2;
    state.commandNode = 5;
    bothPasses();
    EXPECT_EQ(fs.createdFiles(),
              (std::vector<std::string>{"D:\\SF\\SFWHOSON.DAT", "D:\\SF\\SFUSERS.DAT"}));
    // A new file is empty, so entry and user record both read as zeros: a visible caller with a
    // blank name, not a node without a caller.
    EXPECT_EQ(row(2).callerName.view(), std::string(30, ' '));
    // Only the files are created. A missing folder is error 76, raised when the who's-online file
    // is opened.
    state.settings.WORKPATH = "D:\\NOWHERE";
    try {
        readWhosOnline(fs, state);
        FAIL();
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), 76);
    }
}

/// A memory file system whose user file notes the records announced and the records read.
class ReadAheadFileSystem : public MemoryFileSystem {
public:
    std::vector<std::uint64_t> announced, read;
    int announcements = 0;
    // The number of reads already made when the announcement came; 0 means it came in time.
    std::size_t readsBeforeAnnouncement = 0;

    // Wraps the user file alone; reads of the who's-online file must not mix into the lists. Both
    // paths are normalised first, so another spelling of the same path still matches.
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override {
        auto file = MemoryFileSystem::openRecordFile(path);
        if (normalise(path) != normalise("D:\\SF\\SFUSERS.DAT")) return file;
        return std::make_unique<Noting>(std::move(file), *this);
    }

private:
    // Owns the real file and passes reads on to it, but holds only a reference to the file system,
    // which must outlive it.
    class Noting : public RecordFile {
    public:
        Noting(std::unique_ptr<RecordFile> file, ReadAheadFileSystem& fs)
            : file_(std::move(file)), fs_(fs) {}
        void read(std::uint64_t offset, std::span<unsigned char> out) override {
            fs_.read.push_back(offset);
            file_->read(offset, out);
        }
        // Notes the offsets without passing the hint on, as nothing read depends on it. They are
        // copied, since the span is only a view of the caller's list. A second call would replace
        // the list, but the counter would show it.
        void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) override {
            ++fs_.announcements;
            fs_.readsBeforeAnnouncement = fs_.read.size();
            EXPECT_EQ(length, userFile::recordLength);
            fs_.announced.assign(offsets.begin(), offsets.end());
        }

    private:
        std::unique_ptr<RecordFile> file_;
        ReadAheadFileSystem& fs_;
    };
};

// The first pass announces, once and before reading any, exactly the user records it reads:
// a record announced and never read costs a read, one read and not announced a read of its own.
TEST_F(NodePassTest, UserRecordsReadAheadAreTheOnesThePassReads) {
    ReadAheadFileSystem users;
    users.addDirectory("D:\\SF");
    std::string entries;
    // Visible, hidden (HIDENUMB 4), nobody, logging on (the command node), visible, past the end.
    for (std::int16_t index : {1, 3, -1, -1, 0, 500})
        entries += whosOnlineRecord(index);
    users.addFile("D:\\SF\\SFWHOSON.DAT", entries);
    users.addFile("D:\\SF\\SFUSERS.DAT", userRecord("First User", "Alpha", 5, 0) +
                                             userRecord("Second User", "Beta", 20, 41));
    state.settings.NUMNODES = 6;
    // Gives the hidden index 3, the entry of node 2. The -1 of command node 4 does not equal it,
    // so that node is logging on and takes its caller from DOOR.SYS, without a user record.
    state.settings.HIDENUMB = "4";
    state.commandNode = 4;
    state.nodes.row(4).nodePath = "D:\\SF\\NODE4";
    users.addFile("D:\\SF\\NODE4\\DOOR.SYS", doorSys("9600", "Logging On", "Dock", "1", "1"));
    readWhosOnline(users, state);
    firstNodePass(users, state);
    EXPECT_EQ(users.announcements, 1);
    EXPECT_EQ(users.readsBeforeAnnouncement, 0u);
    // The visible nodes 1, 5 and 6, in node order and not sorted by offset. Record 500 is past the
    // end of the file but is announced and read like the others.
    const std::vector<std::uint64_t> expected = {userRecordOffset(1), userRecordOffset(0),
                                                 userRecordOffset(500)};
    EXPECT_EQ(users.announced, expected);
    EXPECT_EQ(users.read, expected);
}

// Entry 500 merely reads as zeros, but 32767, the largest a 16-bit entry can hold, is refused with
// error 63. Reading the entry itself succeeds; the error comes from the first pass, when the user
// record is looked up.
TEST_F(NodePassTest, UserIndex32767IsABadRecordNumber) {
    board({whosOnlineRecord(32767)}, 2);
    readWhosOnline(fs, state);
    try {
        firstNodePass(fs, state);
        FAIL();
    } catch (const RunError& error) {
        EXPECT_EQ(error.code(), 63);
    }
}

}  // namespace
}  // namespace nodalyx
