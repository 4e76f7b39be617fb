/*
 * Answers questions about the running process with Windows calls: its command line, environment,
 * standard streams, locale and clock. The command line and the arguments are widened first and
 * then pass through oemFromWide, while environment values are returned in the ANSI form the system
 * gives. Output goes through one loop that both streams share. No function keeps state between
 * calls, so they can be called in any order.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/ascii.h"
#include "host/oem_text_windows.h"
#include "host/process.h"

namespace nodalyx {

namespace {

/// The text after the program's name, by the rule the system's own start-up code uses to
/// find where the name ends: a quoted name ends at the closing quote, else at a blank.
std::wstring textAfterProgramName(const wchar_t* line) {
    // The blank after the name stays in the result: `"C:\my dir\x.exe" /a` gives ` /a`. A quote
    // that is never closed runs to the end and gives an empty text.
    const wchar_t* p = line;
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"')
            ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t')
            ++p;
    }
    return p;
}

void writeAll(DWORD which, std::string_view bytes) {
    HANDLE h = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD n = 0;
        // One call may take just part of the bytes, so the loop goes on with the rest. An error or
        // a write of zero bytes ends it silently; without the zero test it could spin for ever.
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
            return;
        }
        bytes.remove_prefix(n);
    }
}

bool mentionsUtf8(const char* value) {
    std::string lower;
    for (const char* p = value; *p != '\0'; ++p) {
        // Dropping hyphens and case lets one search find both spellings: "en_US.UTF-8" becomes
        // "en_us.utf8".
        if (*p != '-') lower += asciiLower(*p);
    }
    return lower.find("utf8") != std::string::npos;
}

/// The local time and its offset from UTC in minutes, east positive.
SYSTEMTIME localTime(long& offsetMinutes) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone{};
    DWORD which = GetTimeZoneInformation(&zone);
    // Windows counts the bias from local time to UTC, hence the negation below. Central Europe in
    // summer has Bias -60 and DaylightBias -60, which gives an offset of +120.
    long bias = zone.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    offsetMinutes = -bias;
    return local;
}

std::string formatLocalTime(bool iso) {
    long offset = 0;
    SYSTEMTIME t = localTime(offset);
    // The sign is split off first because / and % on a negative offset would give negative parts.
    // An offset of -210 prints as "-03:30" in ISO form and as "-0330" otherwise.
    char sign = offset < 0 ? '-' : '+';
    long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text,
                  iso ? "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld:%02ld"
                      : "%04u-%02u-%02u %02u:%02u:%02u %c%02ld%02ld",
                  unsigned{t.wYear}, unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour},
                  unsigned{t.wMinute}, unsigned{t.wSecond}, sign, magnitude / 60, magnitude % 60);
    return text;
}

class HostClock : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    std::string localTimeText() override { return formatLocalTime(false); }
    std::string localTimeIso8601() override { return formatLocalTime(true); }
};

}  // namespace

std::string hostCommandLine(int, const char* const*) {
    return oemFromWide(textAfterProgramName(GetCommandLineW()));
}

std::vector<std::string> hostArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // The first call measures, terminating null included. If it fails, n is 0, the second call
        // writes nothing, and an empty argument is added, so later arguments keep their positions.
        int n = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, argv[i], -1, wide.data(), n);
        wide.resize(std::wcslen(wide.c_str()));
        arguments.push_back(oemFromWide(wide));
    }
    return arguments;
}

std::map<std::string, std::string> environmentVariables(std::string_view prefix) {
    std::map<std::string, std::string> variables;
    char* block = GetEnvironmentStringsA();
    if (block == nullptr) return variables;
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
        std::string_view text = entry;
        std::size_t equals = text.find('=', 1);  // "=C:=C:\x" entries begin with "="
        // The prefix is compared with its case as given, though Windows itself ignores case in
        // variable names.
        if (equals == std::string_view::npos || !text.starts_with(prefix)) continue;
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    FreeEnvironmentStringsA(block);
    return variables;
}

bool standardOutputIsTerminal() {
    DWORD mode = 0;
    // The call succeeds for a console handle alone; a pipe or a file makes it fail.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The journal is systemd's: nothing on Windows writes to it.
bool standardOutputIsJournal() {
    return false;
}
bool standardErrorIsJournal() {
    return false;
}

bool localeUsesUtf8() {
    // The first variable that is set and not empty decides: LC_ALL=C gives false even when LANG
    // names UTF-8.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return mentionsUtf8(value);
    }
    return false;
}

void writeStandardOutput(std::string_view bytes) {
    writeAll(STD_OUTPUT_HANDLE, bytes);
}
void writeStandardError(std::string_view bytes) {
    writeAll(STD_ERROR_HANDLE, bytes);
}

std::unique_ptr<Clock> makeHostClock() {
    return std::make_unique<HostClock>();
}

}  // namespace nodalyx
