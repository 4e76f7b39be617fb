// Test helper: holds a file open as another program on the board would, then lets go.
//   hold_file.exe PATH none|readwrite SECONDS READY_FILE
// "none" shares nothing (a sharing violation for everyone else); "readwrite" shares reading
// and writing but not deleting or renaming, as a DOS program's deny-none open does. Once the
// file is open, READY_FILE is created.
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    DWORD share = std::string(argv[2]) == "none" ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE h = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(ready);
    Sleep(static_cast<DWORD>(std::atof(argv[3]) * 1000));
    CloseHandle(h);
    return 0;
}
