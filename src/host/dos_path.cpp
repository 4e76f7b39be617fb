#include "host/dos_path.h"

#include "base/ascii.h"

#include <string>
#include <vector>

namespace nodalyx {

namespace {

/// The rest of a DOS path below its start, separators as written, and whether it stays below
/// that start (on a drive, or rooted).
struct PathRest : std::string_view {
    bool staysBelowStart = false;  ///< true on a drive: ".." never goes above the start
};

/// Where a DOS path starts on the host: the host directory to start from and the rest below.
struct HostPathStart {
    std::string_view base;  ///< "/", a drive's host directory, or "" (working dir)
    PathRest rest;          ///< the path after its drive
    char drive = 0;         ///< the drive letter the path names, in upper case; 0 for none
    bool mapped = true;     ///< false when that drive has no host directory
};

constexpr bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

/// Hands each name between separators (`separates` says which characters are) to `take`,
/// empty ones left out.
template <typename Separates, typename Take>
void forEachName(std::string_view path, Separates separates, Take take) {
    const char* const end = path.data() + path.size();
    for (const char* from = path.data(); from < end;) {
        const char* at = from;
        while (at < end && !separates(*at))
            ++at;
        if (at > from) take(std::string_view(from, static_cast<std::size_t>(at - from)));
        from = at + 1;
    }
}

/// The names of a DOS path's rest; on a drive, "." left out and ".." taking away the name
/// before it, or nothing when there is none.
std::vector<std::string> namesOfRest(const PathRest& rest) {
    std::vector<std::string> names;
    names.reserve(8);  // room for the paths of a board, which are short
    forEachName(rest, isSeparator, [&](std::string_view name) {
        if (rest.staysBelowStart && name == ".") return;
        if (rest.staysBelowStart && name == "..") {
            if (!names.empty()) names.pop_back();
            return;
        }
        names.emplace_back(name);
    });
    return names;
}

/// The start of a DOS path, by the rules of planHostPath.
HostPathStart startOfHostPath(std::string_view dosPath, const DriveMap& drives) {
    HostPathStart start;
    if (dosPath.size() >= 2 && isAsciiLetter(dosPath[0]) && dosPath[1] == ':') {
        start.drive = asciiUpper(dosPath[0]);
        start.rest = {dosPath.substr(2), true};
        auto drive = drives.drives.find(start.drive);
        start.mapped = drive != drives.drives.end();
        if (start.mapped) start.base = drive->second;
        return start;
    }
    const bool rooted = !dosPath.empty() && isSeparator(dosPath[0]);
    start.rest = {dosPath, rooted};
    if (rooted) {
        auto current = drives.drives.find(drives.currentDrive);
        start.base = current == drives.drives.end() ? std::string_view("/")
                                                    : std::string_view(current->second);
    }
    return start;
}

}  // namespace

DriveMap DriveMap::fromEnvironment(const std::map<std::string, std::string>& variables) {
    DriveMap map;
    const std::string prefix = "NODALYX_DRIVE_";
    for (const auto& [name, value] : variables) {
        if (name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
            isAsciiLetter(name.back()) && !value.empty()) {
            map.drives[asciiUpper(name.back())] = value;
        }
    }
    // One letter, optionally followed by ':'; any other value leaves the default.
    auto current = variables.find("NODALYX_CURRENT_DRIVE");
    if (current != variables.end()) {
        const std::string& value = current->second;
        bool letter = !value.empty() && isAsciiLetter(value[0]);
        if (letter && (value.size() == 1 || (value.size() == 2 && value[1] == ':'))) {
            map.currentDrive = asciiUpper(value[0]);
        }
    }
    return map;
}

HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives) {
    HostPathStart start = startOfHostPath(dosPath, drives);
    HostPathPlan plan;
    plan.base = start.base;
    if (!start.mapped) plan.unmappedDrive = std::string{start.drive, ':'};
    plan.components = namesOfRest(start.rest);
    return plan;
}

HostPathPlan planHostFilePath(std::string_view hostPath) {
    HostPathPlan plan;
    forEachName(
        hostPath, [](char c) { return c == '/'; },
        [&](std::string_view name) { plan.components.emplace_back(name); });
    if (hostPath.starts_with('/')) plan.base = "/";
    return plan;
}

}  // namespace nodalyx
