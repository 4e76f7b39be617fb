#include <windows.h>

#include "platform/host_process.h"

// Of the process functions, Windows needs only the standard handles: its command line, console
// and file system are in host_windows.cpp, and the watcher is not built there.

namespace nodalyx {

namespace {

void writeAll(DWORD which, std::string_view bytes) {
    HANDLE h = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
            return;
        }
        bytes.remove_prefix(n);
    }
}

}  // namespace

void writeStandardOutput(std::string_view bytes) {
    writeAll(STD_OUTPUT_HANDLE, bytes);
}
void writeStandardError(std::string_view bytes) {
    writeAll(STD_ERROR_HANDLE, bytes);
}

}  // namespace nodalyx
