/*
 * Forwards each replacement before comparing digests, so a write that throws leaves the digests
 * and the flag as they were.
 */
#include "watch/display_digest.h"

#include <functional>
#include <utility>

namespace nodalyx {

bool DisplayDigest::takeChanged() {
    return std::exchange(changed_, false);
}

void DisplayDigest::replaceFiles(std::span<const FileContents> files) {
    inner_.replaceFiles(files);
    for (const FileContents& file : files) {
        std::uint64_t digest = std::hash<std::string_view>{}(file.bytes);
        auto [known, first] = written_.try_emplace(file.path, digest);
        // A path's first write counts as a change although try_emplace has just stored that
        // digest.
        if (!first && known->second == digest) continue;
        known->second = digest;
        changed_ = true;
    }
}

}  // namespace nodalyx
