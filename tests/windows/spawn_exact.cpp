// Test helper: starts a program with exactly the command line given, trailing spaces
// included, as a DOS batch file can, and returns its exit status.
//   spawn_exact.exe TRAILING_SPACES PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string line = argv[2];
    for (int i = 3; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line.append(static_cast<std::size_t>(std::atoi(argv[1])), ' ');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
