// A rebuild asked to stop ends at once, between two files or two reads of one file: nothing
// more is read or written, and every node keeps a whole pair of display files, old or new.

#include <gtest/gtest.h>

#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "watch/rebuild.h"

namespace nodalyx {
namespace {

using namespace testing;

const char* const configPath = "C:\\WHO.CFG";

/// Three nodes in Speed mode, each with a visible caller; node 3's DOOR.SYS holds one line of
/// `doorLine` characters and no line end.
MemoryFileSystem speedBoard(std::size_t doorLine) {
    MemoryFileSystem fs;
    fs.addFile(configPath,
               crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF\\DISPLAY", "NUMNODES=3", "OPERMODE=C",
                          "NODPAT01=C:\\SF\\N1", "NODPAT02=C:\\SF\\N2", "NODPAT03=C:\\SF\\N3"}));
    fs.addFile("C:\\SF\\SFWHOSON.DAT",
               whosOnlineRecord(0) + whosOnlineRecord(1) + whosOnlineRecord(0));
    fs.addFile("C:\\SF\\SFUSERS.DAT",
               userRecord("Ann", "Town", 1, 1) + userRecord("Bo", "X", 2, 2));
    fs.addFile("C:\\SF\\N1\\DOOR.SYS", doorSys("9600", "Ann", "Town", "1", "1"));
    fs.addFile("C:\\SF\\N2\\DOOR.SYS", doorSys("14400", "Bo", "X", "2", "2"));
    fs.addFile("C:\\SF\\N3\\DOOR.SYS", doorLine == 0 ? doorSys("2400", "Ann", "Town", "1", "1")
                                                     : std::string(doorLine, 'x'));
    for (int n = 1; n <= 3; ++n) {
        for (const char* kind : {".bbs", ".clr"})
            fs.addFile("C:\\SF\\DISPLAY\\sfnod" + std::to_string(n) + kind, "old");
    }
    return fs;
}

std::string displayFile(const MemoryFileSystem& fs, int node, const char* kind) {
    return fs.file("C:\\SF\\DISPLAY\\sfnod" + std::to_string(node) + kind)->bytes;
}

TEST(RebuildStop, EndsAtTheNextFileOrReadWithEveryPairWhole) {
    MemoryFileSystem whole = speedBoard(0);
    int questions = 0;
    RebuildReport full = rebuildAllNodes(whole, configPath, nullptr, [&] {
        ++questions;
        return false;
    });
    ASSERT_FALSE(full.stopped);
    ASSERT_FALSE(full.failed());
    ASSERT_GT(questions, 10);  // before every node, every opening, reading and replacement

    for (int k = 1; k <= questions; ++k) {
        SCOPED_TRACE("stop at question " + std::to_string(k));
        MemoryFileSystem fs = speedBoard(0);
        int asked = 0;
        int operationsAtStop = -1;
        RebuildReport report = rebuildAllNodes(fs, configPath, nullptr, [&] {
            if (++asked < k) return false;
            if (operationsAtStop < 0) operationsAtStop = fs.operationCount();
            return true;
        });
        EXPECT_TRUE(report.stopped);
        EXPECT_EQ(fs.operationCount(), operationsAtStop) << "nothing after the stop";
        for (int n = 1; n <= 3; ++n) {
            std::string plain = displayFile(fs, n, ".bbs");
            std::string colour = displayFile(fs, n, ".clr");
            bool old = plain == "old" && colour == "old";
            bool rebuilt =
                plain == displayFile(whole, n, ".bbs") && colour == displayFile(whole, n, ".clr");
            EXPECT_TRUE(old || rebuilt) << "node " << n;
        }
    }
}

TEST(RebuildStop, StopsWithinAHugeDoorSys) {
    // 8 MB in one line: reading it whole takes thousands of reads.
    MemoryFileSystem fs = speedBoard(8 << 20);
    RebuildReport report =
        rebuildAllNodes(fs, configPath, nullptr, [&] { return fs.operationCount() > 20; });
    EXPECT_TRUE(report.stopped);
    EXPECT_LE(fs.operationCount(), 21);
    EXPECT_EQ(displayFile(fs, 1, ".bbs"), "old");
}

}  // namespace
}  // namespace nodalyx
