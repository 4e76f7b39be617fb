#include "watch/display_digest.h"

#include <functional>
#include <utility>

namespace nodalyx {

namespace {

std::uint64_t mixed(std::uint64_t digest, std::string_view text) {
    return (digest ^ std::hash<std::string_view>{}(text)) * 0x100000001B3ULL + text.size();
}

}  // namespace

std::uint64_t DisplayDigest::take() {
    return std::exchange(digest_, 0);
}

void DisplayDigest::replaceFiles(std::span<const FileContents> files) {
    inner_.replaceFiles(files);
    for (const FileContents& file : files)
        digest_ = mixed(mixed(digest_, file.path), file.bytes);
}

}  // namespace nodalyx
