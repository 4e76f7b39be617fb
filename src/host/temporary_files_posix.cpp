#include "host/temporary_files_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

namespace nodalyx {

namespace {

constexpr std::string_view temporaryPrefix = ".nodalyx-";
/// Targets with names up to an 8.3 name's length get a fixed temporary name; it stays short
/// enough for the table of temporaries a signal removes.
constexpr std::size_t longestFixedTarget = 12;
constexpr time_t staleSeconds = time_t{10} * 60;
constexpr int mostRandomNames = 100;

/// A name for a temporary file: ".nodalyx-" and six letters or digits.
std::string randomTemporaryName() {
    static std::uint64_t state = 0;
    if (state == 0) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        state = static_cast<std::uint64_t>(now.tv_nsec) ^
                (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                (static_cast<std::uint64_t>(::getpid()) << 40) ^ 0x9E3779B97F4A7C15ull;
    }
    state += 0x9E3779B97F4A7C15ull;  // splitmix64
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(temporaryPrefix);
    for (int i = 0; i < 6; ++i, z /= 62)
        name += letters[z % 62];
    return name;
}

/// Whether the file `st` describes is a temporary of this user's that no run is writing.
bool isStale(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           st.st_mtime <= ::time(nullptr) - staleSeconds;
}

}  // namespace

bool isOwnTemporaryName(std::string_view name) {
    return name.size() > temporaryPrefix.size() && name.starts_with(temporaryPrefix);
}

FileDescriptor createTemporary(SystemCalls& sys, int folder, std::string_view target, mode_t mode,
                               std::string& name) {
    if (target.size() <= longestFixedTarget) {
        name = std::string(temporaryPrefix) + std::string(target);
        FileDescriptor fd(sys.createNew(folder, name.c_str(), mode));
        if (fd.get() >= 0 || errno != EEXIST) return fd;
        // Another run is writing it, or a killed one left it: one look tells which.
        struct stat st {};
        if (sys.lstatAt(folder, name.c_str(), &st) == 0 && isStale(st) &&
            sys.unlinkAt(folder, name.c_str()) == 0) {
            fd = FileDescriptor(sys.createNew(folder, name.c_str(), mode));
            if (fd.get() >= 0 || errno != EEXIST) return fd;
        }
    }
    for (int attempt = 0;; ++attempt) {
        name = randomTemporaryName();
        FileDescriptor fd(sys.createNew(folder, name.c_str(), mode));
        if (fd.get() >= 0 || errno != EEXIST || attempt == mostRandomNames) return fd;
    }
}

void removeStaleTemporaries(SystemCalls& sys, const Folder& folder) {
    std::vector<std::string> names;
    if (sys.listNames(folder.fd.get(), names) != 0) return;
    for (const std::string& name : names) {
        if (!isOwnTemporaryName(name)) continue;
        struct stat st {};
        if (sys.lstatAt(folder.fd.get(), name.c_str(), &st) != 0 || !isStale(st)) continue;
        (void)sys.unlinkAt(folder.fd.get(), name.c_str());
    }
}

}  // namespace nodalyx
