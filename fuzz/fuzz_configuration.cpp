// The configuration reader on any file.
#include "base/run_error.h"
#include "config/configuration_file.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", std::string(reinterpret_cast<const char*>(data), size));
    try {
        Configuration c = readConfiguration(fs, "C:\\WHO.CFG");
        checkNodeCount(c.settings);
        for (const NodeSettings& node : c.nodes) {
            if (node.nodeMessage.view().size() != 29) __builtin_trap();
        }
    } catch (const RunError& error) {
        int code = error.code();
        if (code != 5 && code != 9 && code != 62) __builtin_trap();
    }
    return 0;
}
