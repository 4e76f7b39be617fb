// The line reader with the numeric value of every line, on any bytes.
#include <cstring>

#include "base/line_reader.h"
#include "base/numeric_value.h"
#include "base/run_error.h"
#include "boardfiles/caller_text.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    MemoryFileSystem fs;
    fs.addFile("C:\\F.TXT", std::string(reinterpret_cast<const char*>(data), size));
    LineReader reader(fs.openTextFile("C:\\F.TXT"));
    std::size_t total = 0;
    try {
        // The read comes before the end test, so an empty file also reaches readLine, which may
        // answer with inputPastEndOfFile.
        do {
            std::string line = reader.readLine();
            total += line.size();
            if (line.find('\0') != std::string::npos) __builtin_trap();  // NULs are dropped
            (void)numericValue(line);
            if (callerText(line).size() != line.size()) __builtin_trap();
        } while (!reader.atEnd());
    } catch (const RunError& error) {
        if (error.code() != errc::inputPastEndOfFile) __builtin_trap();
    }
    // Reading may drop bytes but must not add any: the three bytes A, NUL, B can give at most 2.
    // This also covers lines read before an error, since total lives outside the try.
    if (total > size) __builtin_trap();
    return 0;
}
