// The configuration reader on any file, and the configuration check on the same file: the
// check reads exactly the settings a run reads, and lists each problem on one line.
#include "base/run_error.h"
#include "check/board_check.h"
#include "check/check_listing.h"
#include "check/configuration_check.h"
#include "config/configuration_file.h"
#include "support/memory_file_system.h"

namespace {

bool sameSettings(const nodalyx::Configuration& a, const nodalyx::Configuration& b) {
    const nodalyx::Settings& x = a.settings;
    const nodalyx::Settings& y = b.settings;
    // NUMNODES needs the extra test because NaN never equals itself: without it, two readings that
    // both gave NaN would count as different and trap on matching results.
    bool same =
        x.BOARDNAM == y.BOARDNAM && x.WORKPATH == y.WORKPATH &&
        (x.NUMNODES == y.NUMNODES || (x.NUMNODES != x.NUMNODES && y.NUMNODES != y.NUMNODES)) &&
        x.DISPPATH == y.DISPPATH && x.TITCLR01 == y.TITCLR01 && x.TITCLR02 == y.TITCLR02 &&
        x.TXTCLR01 == y.TXTCLR01 && x.BORDRCLR == y.BORDRCLR && x.ALTDISPL == y.ALTDISPL &&
        x.OPERMODE == y.OPERMODE && x.HIDENUMB == y.HIDENUMB && x.MEMBLEVL == y.MEMBLEVL;
    // The node counts themselves are not compared. The count in a bounds the loop, so b must hold
    // at least as many nodes.
    for (std::size_t n = 0; same && n < a.nodes.size(); ++n) {
        same = a.nodes[n].nodeMessage.view() == b.nodes[n].nodeMessage.view() &&
               a.nodes[n].nodePath == b.nodes[n].nodePath;
    }
    return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", bytes);
    // Stays outside the try: the check has to report problems in its result, so a RunError thrown
    // here would escape and end the fuzzer as a crash.
    ConfigurationReading checked = checkConfigurationText(bytes);
    try {
        Configuration c = readConfiguration(fs, "C:\\WHO.CFG");
        if (!checked.readable || !sameSettings(c, checked.configuration)) __builtin_trap();
        checkNodeCount(c.settings);
        for (const NodeSettings& node : c.nodes) {
            if (node.nodeMessage.view().size() != 29) __builtin_trap();
        }
    } catch (const RunError& error) {
        int code = error.code();
        if (code != 5 && code != 9 && code != 62) __builtin_trap();
        // Code 62 must go with an unreadable result from the check, while 5 and 9 are accepted
        // with either.
        if (code == 62 && checked.readable) __builtin_trap();
    }
    std::string listing = formatFindings("C:\\WHO.CFG", checked.findings);
    for (std::size_t i = 0; i < listing.size(); ++i) {
        // Unsigned, because where char is signed a byte such as 0xE9 would be -23, fall below 0x20
        // and trap, although only control bytes are barred.
        auto byte = static_cast<unsigned char>(listing[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) __builtin_trap();
    }
    return 0;
}
