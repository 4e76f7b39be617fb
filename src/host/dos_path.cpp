#include "host/dos_path.h"

#include "base/ascii.h"

namespace nodalyx {

namespace {

constexpr bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

/// The names between separators (`separates` says which characters are), empty ones left out.
template <typename Separates>
std::vector<std::string> splitComponents(std::string_view path, Separates separates) {
    std::vector<std::string> components;
    components.reserve(8);  // room for the paths of a board, which are short
    const char* const end = path.data() + path.size();
    for (const char* from = path.data(); from < end;) {
        const char* at = from;
        while (at < end && !separates(*at))
            ++at;
        if (at > from) components.emplace_back(from, at);
        from = at + 1;
    }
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

HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives) {
    HostPathPlan plan;
    if (dosPath.size() >= 2 && isAsciiLetter(dosPath[0]) && dosPath[1] == ':') {
        char letter = asciiUpper(dosPath[0]);
        auto drive = drives.drives.find(letter);
        if (drive == drives.drives.end()) {
            plan.unmappedDrive = std::string(1, letter) + ":";
        } else {
            plan.base = drive->second;
        }
        plan.components = splitComponents(dosPath.substr(2), [](char c) { return isSeparator(c); });
        return plan;
    }
    plan.components = splitComponents(dosPath, [](char c) { return isSeparator(c); });
    if (!dosPath.empty() && isSeparator(dosPath[0])) {
        auto current = drives.drives.find(drives.currentDrive);
        plan.base = current == drives.drives.end() ? "/" : current->second;
    }
    return plan;
}

HostPathPlan planHostFilePath(std::string_view hostPath) {
    HostPathPlan plan;
    plan.components = splitComponents(hostPath, [](char c) { return c == '/'; });
    if (hostPath.starts_with('/')) plan.base = "/";
    return plan;
}

}  // namespace nodalyx
