#include "run/preview.h"

#include <gtest/gtest.h>

#include "support/board_bytes.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

/// A board with a caller in a door on node 1, a caller logging on at node 2, and no user
/// file yet: a run would create it.
MemoryFileSystem boardWithoutUserFile() {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG",
               crlfLines({"BOARDNAM=The Preview BBS", "WORKPATH=C:\\SF", "DISPPATH=C:\\SF\\DISPLAY",
                          "NUMNODES=2", "HIDENUMB=9", "BORDRCLR=0;34", "NODPAT02=C:\\SF\\NODE2"}));
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(-1));
    fs.addFile("C:\\SF\\NODE2\\DOOR.SYS", doorSys("28800", "New Caller", "Far", "10", "0"));
    fs.addDirectory("C:\\SF\\DISPLAY");
    return fs;
}

TEST(Preview, TheColourFileARunWritesAndNothingChanged) {
    MemoryFileSystem ran = boardWithoutUserFile();
    Console runConsole;
    ASSERT_EQ(runNode("C:\\WHO.CFG", 2, ran, runConsole).exitStatus, Outcome::written);
    const MemoryFileSystem::File* written = ran.file("C:\\SF\\DISPLAY\\sfnod2.clr");
    ASSERT_NE(written, nullptr);

    MemoryFileSystem previewed = boardWithoutUserFile();
    Console console;
    Preview preview = previewNode("C:\\WHO.CFG", 2, previewed, console);
    EXPECT_EQ(preview.outcome.exitStatus, Outcome::written) << preview.outcome.diagnostic;
    EXPECT_EQ(preview.colourFile, written->bytes);
    EXPECT_NE(preview.colourFile.find("New Caller"), std::string::npos);
    EXPECT_TRUE(previewed.createdFiles().empty()) << previewed.createdFiles()[0];
    EXPECT_EQ(previewed.file("C:\\SF\\SFUSERS.DAT"), nullptr) << "the user file was created";
    EXPECT_EQ(previewed.file("C:\\SF\\DISPLAY\\sfnod2.clr"), nullptr);
    EXPECT_EQ(previewed.file("C:\\SF\\DISPLAY\\sfnod2.bbs"), nullptr);
}

TEST(Preview, FailuresShowTheRunsScreen) {
    struct Case {
        const char* configLine;
        float node;
        int exitStatus;
        const char* title;
    };
    const Case cases[] = {
        {"NUMNODES=100", 2, Outcome::runTimeError, " Undefined Error "},
        {"WORKPATH=C:\\NOWHERE", 2, Outcome::runTimeError, " Undefined Error "},
        {"NODPAT02=C:\\SF", 2, Outcome::runTimeError, " Unable To Find Or Create File "},
        {"", 0, Outcome::startUpRefused, " Number Of Nodes Improperly Defined "},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs = boardWithoutUserFile();
        fs.file("C:\\WHO.CFG")->bytes += crlfLines({c.configLine});
        Console console;
        Preview preview = previewNode("C:\\WHO.CFG", c.node, fs, console);
        EXPECT_EQ(preview.outcome.exitStatus, c.exitStatus) << c.configLine;
        EXPECT_EQ(preview.outcome.screenTitle, c.title) << c.configLine;
        EXPECT_NE(console.rowText(13).find(c.title), std::string::npos) << c.configLine;
        EXPECT_TRUE(preview.colourFile.empty());
        EXPECT_TRUE(fs.createdFiles().empty()) << c.configLine;
    }
}

TEST(Preview, ATerminalGetsNoControlButTheFilesLineEndsAndColours) {
    struct Case {
        std::string_view file;
        std::string_view utf8;
        std::string_view ascii;
    };
    const Case cases[] = {
        // The file's own colours, line ends and frames; the bytes that begin and end it.
        {"\x1b[0;1m\x10\x0c\x03\r\n", "\x1b[0;1m►♀♥\r\n", "\x1b[0;1m>??\r\n"},
        {"\x1b[0;34m\xC9\xCD\xBB\r\n-=\xF0 x\x10\x1b[0m\r\n", "\x1b[0;34m╔═╗\r\n-=≡ x►\x1b[0m\r\n",
         "\x1b[0;34m+=+\r\n-== x>\x1b[0m\r\n"},
        {"\x1b[m\x1b[1;;40m", "\x1b[m\x1b[1;;40m", "\x1b[m\x1b[1;;40m"},
        // A caller's name with C1 controls: a screen clear and a device-status query.
        {"\x9b"
         "2J\x9b"
         "6n M\x81ller",
         "¢2J¢6n Müller", "c2Jc6n Muller"},
        // An ESC from a setting that begins no colour sequence, and one cut short.
        {"\x1b[2J\x1b]0;t\x07\x1b[0;3", "←[2J←]0;t•←[0;3", "<[2J<]0;t*<[0;3"},
        {"\x1b[0;34", "←[0;34", "<[0;34"},
        // A lone CR or LF, DEL and NUL.
        {std::string_view("a\rb\nc\x7f\x00", 7), "a♪b◙c⌂ ", "a?b?c? "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourFileForTerminal(c.file, Charset::utf8), c.utf8);
        EXPECT_EQ(colourFileForTerminal(c.file, Charset::ascii), c.ascii);
    }
    // A console that shows code page 437 gets its bytes, with the controls among them shown.
    EXPECT_EQ(colourFileForTerminal("\xC9\x82\x9b\x1b[1m\x1b\x07", Charset::cp437),
              "\xC9\x82\x9b\x1b[1m<*");
}

}  // namespace
}  // namespace nodalyx
