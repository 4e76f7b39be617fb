// Whole runs on the host's own file system: the display file names a node number gives, the
// configuration paths that name no ordinary file, and the values of NODALYX_CURRENT_DRIVE.

#include <gtest/gtest.h>

#include <filesystem>

#include "host/file_system_posix.h"
#include "run/run.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using testing::TempDir;

// Each row runs the program once against a temporary D: drive of its own. The first rows fix how
// the node number is spelled in the display file's name, the next that a configuration path ending
// in a separator is not found, and the last which current-drive values stand for D:.
TEST(HostRun, NodeTextsConfigurationPathsAndTheCurrentDrive) {
    struct Case {
        const char* currentDrive;  ///< NODALYX_CURRENT_DRIVE, nullptr for unset
        const char* commandLine;
        int exitStatus;
        const char* written;  ///< the plain display file the run writes, "" for none
    };
    // The file name carries the node's value as a plain decimal and not the text typed: 1E-7 gives
    // sfnod0.0000001.bbs. A current drive is accepted as a single letter of either case with an
    // optional colon; a space, a second letter or a backslash makes it unusable, as does a digit.
    const Case cases[] = {
        {nullptr, "D:\\CFG.TXT 7", 0, "sfnod7.bbs"},
        {nullptr, "D:\\CFG.TXT 100000", 0, "sfnod100000.bbs"},
        {nullptr, "D:\\CFG.TXT 1000000", 0, "sfnod1000000.bbs"},
        {nullptr, "D:\\CFG.TXT 10000000000", 0, "sfnod10000000000.bbs"},
        {nullptr, "D:\\CFG.TXT 0.0001", 0, "sfnod0.0001.bbs"},
        {nullptr, "D:\\CFG.TXT 0.5", 0, "sfnod0.5.bbs"},
        {nullptr, "D:\\CFG.TXT -2.5", 0, "sfnod-2.5.bbs"},
        {nullptr, "D:\\CFG.TXT 1E-7", 0, "sfnod0.0000001.bbs"},
        {nullptr, "D:\\CFG.TXT\\ 1", 2, ""},
        {nullptr, "D:\\CFG.TXT/ 1", 2, ""},
        {nullptr, "D:\\CFG.TXT\\\\ 1", 2, ""},
        {"D", "\\CFG.TXT 1", 0, "sfnod1.bbs"},
        {"d", "\\CFG.TXT 1", 0, "sfnod1.bbs"},
        {"D:", "\\CFG.TXT 1", 0, "sfnod1.bbs"},
        {"d:", "\\CFG.TXT 1", 0, "sfnod1.bbs"},
        {" D", "\\CFG.TXT 1", 2, ""},
        {"D ", "\\CFG.TXT 1", 2, ""},
        {"D: ", "\\CFG.TXT 1", 2, ""},
        {"DD", "\\CFG.TXT 1", 2, ""},
        {"D:\\", "\\CFG.TXT 1", 2, ""},
        {"1", "\\CFG.TXT 1", 2, ""},
        {"", "\\CFG.TXT 1", 2, ""},
    };
    for (const Case& c : cases) {
        // A fresh folder for every row, or a display file left by an earlier row would be counted
        // again.
        TempDir dir;
        dir.write("d/CFG.TXT", "WORKPATH=D:\\SF\r\nDISPPATH=D:\\OUT\r\nNUMNODES=1\r\n");
        // Six zero bytes make one who's-online record, whose user index 0 leads to the first user
        // record.
        dir.write("d/SF/sfwhoson.dat", std::string(6, '\0'));
        dir.write("d/SF/sfusers.dat", std::string(315, '\0'));
        std::filesystem::create_directories(dir.path() / "d/OUT");
        std::filesystem::create_directories(dir.path() / "c");  // the default drive, empty
        std::map<std::string, std::string> environment = {{"NODALYX_DRIVE_C", dir / "c"},
                                                          {"NODALYX_DRIVE_D", dir / "d"}};
        // An unset variable is left out of the map, while the empty text goes in as a value of its
        // own.
        if (c.currentDrive != nullptr) environment["NODALYX_CURRENT_DRIVE"] = c.currentDrive;
        PosixFileSystem fs(DriveMap::fromEnvironment(environment));
        Console console;
        Outcome outcome = run(c.commandLine, fs, console);
        std::string label = std::string(c.commandLine) + " with NODALYX_CURRENT_DRIVE=" +
                            (c.currentDrive != nullptr ? c.currentDrive : "(unset)");
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << label << ": " << outcome.diagnostic;
        if (c.exitStatus == 2) {
            EXPECT_EQ(outcome.screenTitle, " Configuration File Not Found ") << label;
        }
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "d/OUT")) {
            if (entry.path().extension() == ".bbs") written.push_back(entry.path().filename());
        }
        // Comparing whole lists catches a surplus display file as well as a missing one; a row
        // that exits with 2 must leave none.
        std::vector<std::string> expected;
        if (*c.written != '\0') expected.push_back(c.written);
        EXPECT_EQ(written, expected) << label;
    }
}

}  // namespace
}  // namespace nodalyx
