#include "run/preview.h"

#include "base/ascii.h"
#include "base/cp437.h"
#include "run/read_only_file_system.h"

namespace nodalyx {

namespace {

bool isColourFile(std::string_view path) {
    constexpr std::string_view suffix = ".clr";
    return path.size() >= suffix.size() &&
           sameNameIgnoringCase(path.substr(path.size() - suffix.size()), suffix);
}

}  // namespace

Preview previewNode(std::string_view configPath, float node, FileSystem& fs, Console& console,
                    FileInspector* probe) {
    ReadOnlyFileSystem view(fs, probe);
    Preview preview{runNode(configPath, node, view, console), {}, {}};
    if (preview.outcome.exitStatus == Outcome::runTimeError) preview.failedPath = view.failedPath();
    for (const FileContents& file : view.keptFiles()) {
        if (isColourFile(file.path)) preview.colourFile = file.bytes;
    }
    return preview;
}

std::string colourFileForUtf8Terminal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += cp437Glyph(byte);
        }
    }
    return out;
}

}  // namespace nodalyx
