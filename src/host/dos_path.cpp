#include "host/dos_path.h"

#include "base/ascii.h"

#include <algorithm>

namespace nodalyx {

namespace {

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

/// Hands each name of a DOS path's rest to `add` in turn; on a drive, leaves out "." and
/// calls `takeBack` for a ".." that takes away the name added last, and leaves out one that
/// finds none.
template <typename Add, typename TakeBack>
void forEachPathName(const PathRest& rest, Add add, TakeBack takeBack) {
    std::size_t names = 0;
    forEachName(rest, isSeparator, [&](std::string_view name) {
        if (rest.staysBelowStart && name == ".") return;
        if (rest.staysBelowStart && name == "..") {
            if (names > 0) {
                --names;
                takeBack();
            }
            return;
        }
        ++names;
        add(name);
    });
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

std::size_t joinNames(const PathRest& rest, char* const out) {
    std::size_t size = 0;
    forEachPathName(
        rest,
        [&](std::string_view name) {
            // A name after another has a separator before it in `rest` too: `out` never
            // outgrows `rest`.
            if (size > 0) out[size++] = '/';
            std::copy(name.begin(), name.end(), out + size);
            size += name.size();
        },
        [&] {
            while (size > 0 && out[size - 1] != '/')
                --size;
            if (size > 0) --size;  // the "/" before the name taken back
        });
    return size;
}

HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives) {
    HostPathStart start = startOfHostPath(dosPath, drives);
    HostPathPlan plan;
    plan.base = start.base;
    if (!start.mapped) plan.unmappedDrive = std::string{start.drive, ':'};
    plan.components.reserve(8);  // room for the paths of a board, which are short
    forEachPathName(
        start.rest, [&](std::string_view name) { plan.components.emplace_back(name); },
        [&] { plan.components.pop_back(); });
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
