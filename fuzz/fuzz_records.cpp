// The who's-online and user record readers through the first node pass, on any two files:
// the input is cut into the who's-online file and the user file.
#include "base/run_error.h"
#include "fuzz_board.h"
#include "nodes/node_passes.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    std::vector<std::string> parts = fuzzing::splitParts(data, size, 2);
    MemoryFileSystem fs;
    fs.addFile("C:\\SF\\SFWHOSON.DAT", parts[0]);
    fs.addFile("C:\\SF\\SFUSERS.DAT", parts[1]);
    RunState state;
    state.settings.WORKPATH = "C:\\SF";
    state.settings.NUMNODES = 99;
    state.settings.HIDENUMB = "2";
    state.commandNode = 200;  // no node logs on, so no DOOR.SYS is needed
    try {
        readWhosOnline(fs, state);
        firstNodePass(fs, state);
        for (int n = 1; n <= 99; ++n)
            finishNodeRow(state, n);
    } catch (const RunError& error) {
        if (error.code() != errc::badRecordNumber) __builtin_trap();
    }
    return 0;
}
