/*
 * Gives the rest of the program its view of the running process through POSIX calls: arguments,
 * environment, standard streams, locale and time. Both stream writers go through one loop that
 * copes with partial writes, and both journal checks through one comparison of device and inode.
 * The environment and the locale are read afresh at each call, and nothing is kept between calls.
 * The clock takes its time points from the steady clock but its texts from the system's local
 * time.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "host/process.h"

extern char** environ;

namespace nodalyx {

namespace {

// A pipe or terminal may take only part of the bytes, so the part taken is cut from the front and
// the rest offered again. An interrupted write is repeated; any other failure ends the loop
// without telling the caller.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Dashes are dropped and letters lowered before the search, so "en_US.UTF-8" becomes "en_us.utf8"
// and matches, as "utf8" does.
bool mentionsUtf8(const char* value) {
    if (value == nullptr) return false;
    std::string lower;
    for (const char* p = value; *p != '\0'; ++p) {
        char c = *p;
        if (c != '-') lower += asciiLower(c);
    }
    return lower.find("utf8") != std::string::npos;
}

/// Whether an environment entry begins with `prefix`, read no further than that: most of the
/// environment is other programs' variables, told apart by their first characters.
bool beginsWith(const char* entry, std::string_view prefix) {
    for (char c : prefix) {
        // An entry shorter than the prefix stops here at its closing NUL, before the pointer can
        // pass its end.
        if (*entry++ != c) return false;
    }
    return true;
}

/// Reads all of `text` as a decimal number.
bool wholeDecimal(std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first non-digit, so the end is checked too: "12x" is refused, as are an
    // empty text and a number too large for the type.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

/// Whether `fd` is the stream JOURNAL_STREAM names, by the device and inode systemd gives
/// there in decimal, the same test systemd's own programs make.
bool isJournalStream(int fd) {
    const char* variable = std::getenv("JOURNAL_STREAM");
    if (variable == nullptr) return false;
    std::string_view text = variable;
    std::size_t colon = text.find(':');
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos || !wholeDecimal(text.substr(0, colon), device) ||
        !wholeDecimal(text.substr(colon + 1), inode)) {
        return false;
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device &&
           static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace

std::string hostCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::vector<std::string> hostArguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::map<std::string, std::string> environmentVariables(std::string_view prefix) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!beginsWith(*entry, prefix)) continue;
        std::string_view text = *entry;
        // Cut at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool standardOutputIsJournal() {
    return isJournalStream(STDOUT_FILENO);
}
bool standardErrorIsJournal() {
    return isJournalStream(STDERR_FILENO);
}

bool localeUsesUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides alone: LC_ALL=C gives false even
        // when LANG names UTF-8.
        if (value != nullptr && *value != '\0') return mentionsUtf8(value);
    }
    return false;
}

namespace {

std::string formatLocalTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

class HostClock : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    std::string localTimeText() override { return formatLocalTime("%Y-%m-%d %H:%M:%S %z"); }
    std::string localTimeIso8601() override {
        std::string iso = formatLocalTime("%Y-%m-%dT%H:%M:%S%z");
        // The length check keeps the subtraction from wrapping round when strftime returned an
        // empty text.
        if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");  // +0100 -> +01:00
        return iso;
    }
};

}  // namespace

std::unique_ptr<Clock> makeHostClock() {
    return std::make_unique<HostClock>();
}

void writeStandardOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes);
}
void writeStandardError(std::string_view bytes) {
    writeAll(STDERR_FILENO, bytes);
}

}  // namespace nodalyx
