// Test helper: changes a board's file from inside Windows, as the BBS does, so that the
// system's change notices are the ones a BBS's own writes cause.
//   change_file.exe write PATH OFFSET HEX [SECONDS]
//                                           writes the bytes HEX (two digits each) at OFFSET,
//                                           in place, sharing as a DOS program does; with
//                                           SECONDS, then sets the file's last write time to
//                                           that second since 1970, as a share keeping whole
//                                           seconds would
//   change_file.exe replace PATH FROM       renames FROM over PATH
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

int writeInPlace(const char* path, const char* offset, const std::string& hex,
                 const char* seconds) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    LONG at = std::atol(offset);
    DWORD written = 0;
    bool ok = SetFilePointer(h, at, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && seconds != nullptr) {
        // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
        unsigned long long ticks =
            (std::strtoull(seconds, nullptr, 10) + 11644473600ULL) * 10000000ULL;
        FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ok = SetFileTime(h, nullptr, nullptr, &time) != 0;
    }
    CloseHandle(h);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && (argc == 5 || argc == 6))
        return writeInPlace(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    if (mode == "replace" && argc == 4) {
        return MoveFileExA(argv[3], argv[2], MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
    }
    return 2;
}
