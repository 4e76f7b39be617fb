#include <windows.h>

#include <cstdio>

#include "platform/host_process.h"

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

std::string commandLineFromArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return line;
}

std::map<std::string, std::string> environmentVariables(std::string_view) {
    return {};
}

bool standardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool localeUsesUtf8() {
    return GetConsoleOutputCP() == CP_UTF8;
}

std::string localTimeText() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::string localTimeIso8601() {
    std::string text = localTimeText();
    text[10] = 'T';
    return text;
}

void writeStandardOutput(std::string_view bytes) {
    writeAll(STD_OUTPUT_HANDLE, bytes);
}
void writeStandardError(std::string_view bytes) {
    writeAll(STD_ERROR_HANDLE, bytes);
}

}  // namespace nodalyx
