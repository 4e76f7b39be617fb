// The line reader with the numeric value of every line, on any bytes.
#include <cstring>

#include "hostfiles/caller_text.h"
#include "platform/memory_file_system.h"
#include "platform/run_error.h"
#include "text/line_reader.h"
#include "text/numeric_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nodalyx;
    MemoryFileSystem fs;
    fs.addFile("C:\\F.TXT", std::string(reinterpret_cast<const char*>(data), size));
    LineReader reader(fs.openTextFile("C:\\F.TXT"), "C:\\F.TXT");
    std::size_t total = 0;
    try {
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
    if (total > size) __builtin_trap();
    return 0;
}
