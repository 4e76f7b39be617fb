// A small board on the in-memory file system for the fuzz targets that run passes or whole runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx::fuzzing {

/// A fuzz input cut into parts at each "\n#####\n" (the seeds use it; the fuzzer keeps it).
inline std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size,
                                           std::size_t count) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view separator = "\n#####\n";
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        std::size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    parts.emplace_back(input);
    parts.resize(count);
    return parts;
}

}  // namespace nodalyx::fuzzing
