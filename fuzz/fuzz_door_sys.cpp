// The DOOR.SYS readers on any file.
#include "base/run_error.h"
#include "boardfiles/door_sys.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    MemoryFileSystem fs;
    fs.addFile("C:\\NODE1\\DOOR.SYS", std::string(reinterpret_cast<const char*>(data), size));
    // Both readers share one try, so an input whose rate cannot be read ends the case before the
    // caller is tried.
    try {
        std::string rate = readDoorRate(fs, "C:\\NODE1");
        for (char c : rate) {
            if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
        }
        DoorSysCaller caller = readDoorCaller(fs, "C:\\NODE1");
        // The name has to come back 30 characters wide, whatever the length of the text in the
        // file.
        if (caller.callerName.view().size() != 30) __builtin_trap();
    } catch (const RunError& error) {
        if (error.code() != errc::inputPastEndOfFile) __builtin_trap();
    }
    return 0;
}
