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

template <typename Separates>
std::vector<std::string> splitComponents(std::string_view path, Separates separates) {
    std::vector<std::string> components;
    components.reserve(8);  // room for the paths of a board, which are short
    forEachName(path, separates, [&](std::string_view name) { components.emplace_back(name); });
    return components;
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
        start.rest = dosPath.substr(2);
        auto drive = drives.drives.find(start.drive);
        start.mapped = drive != drives.drives.end();
        if (start.mapped) start.base = drive->second;
        return start;
    }
    start.rest = dosPath;
    if (!dosPath.empty() && isSeparator(dosPath[0])) {
        auto current = drives.drives.find(drives.currentDrive);
        start.base = current == drives.drives.end() ? std::string_view("/")
                                                    : std::string_view(current->second);
    }
    return start;
}

std::size_t joinNames(std::string_view rest, char* const out) {
    const std::size_t n = rest.size();
    // Every separator as "/"; most paths have no empty name, and are then done.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = isSeparator(rest[i]) ? '/' : rest[i];
    bool doubled = false;
    for (std::size_t i = 1; i < n; ++i)
        doubled |= out[i] == '/' && out[i - 1] == '/';
    if (n == 0 || (!doubled && out[0] != '/' && out[n - 1] != '/')) return n;
    // Else the separators that begin, end or repeat are left out.
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (out[i] == '/' && (size == 0 || out[size - 1] == '/')) continue;
        out[size++] = out[i];
    }
    return size > 0 && out[size - 1] == '/' ? size - 1 : size;
}

HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives) {
    HostPathStart start = startOfHostPath(dosPath, drives);
    HostPathPlan plan;
    plan.base = start.base;
    if (!start.mapped) plan.unmappedDrive = std::string{start.drive, ':'};
    plan.components = splitComponents(start.rest, isSeparator);
    return plan;
}

HostPathPlan planHostFilePath(std::string_view hostPath) {
    HostPathPlan plan;
    plan.components = splitComponents(hostPath, [](char c) { return c == '/'; });
    if (hostPath.starts_with('/')) plan.base = "/";
    return plan;
}

}  // namespace nodalyx
