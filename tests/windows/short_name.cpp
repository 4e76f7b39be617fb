// Test helper: prints the short 8.3 path the system gives a file, as a DOS program would see it.
//   short_name.exe PATH
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char path[MAX_PATH];
    DWORD n = GetShortPathNameA(argv[1], path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::printf("%s\n", path);
    return 0;
}
