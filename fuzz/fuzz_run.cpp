// The whole program on an in-memory board made from the input: the command line, the
// configuration, sfwhoson.dat, sfusers.dat and a DOOR.SYS, cut apart at "\n#####\n".
#include "fuzz_board.h"
#include "run/run.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    std::vector<std::string> parts = fuzzing::splitParts(data, size, 5);
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", parts[1]);
    fs.addFile("C:\\SF\\SFWHOSON.DAT", parts[2]);
    fs.addFile("C:\\SF\\SFUSERS.DAT", parts[3]);
    fs.addFile("C:\\SF\\NODE\\DOOR.SYS", parts[4]);
    fs.addDirectory("C:\\SF\\DISPLAY");
    Console console;
    Outcome outcome = run(parts[0], fs, console);
    if (outcome.exitStatus < 0 || outcome.exitStatus > 2) __builtin_trap();
    if ((outcome.exitStatus == 0) != outcome.diagnostic.empty()) __builtin_trap();
    if (console.cursorRow() < 1 || console.cursorRow() > Console::rows) __builtin_trap();
    return 0;
}
