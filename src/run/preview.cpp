/*
 * Runs a node on a read-only view of its board, takes the colour file from what the view kept, and
 * turns such a file's bytes into text for a terminal. The run goes through runNode, so its checks
 * and screens are those of a real run.
 */
#include "run/preview.h"

#include "base/ascii.h"
#include "run/read_only_file_system.h"

namespace nodalyx {

namespace {

bool isColourFile(std::string_view path) {
    constexpr std::string_view suffix = ".clr";
    return path.size() >= suffix.size() &&
           sameNameIgnoringCase(path.substr(path.size() - suffix.size()), suffix);
}

/// The length of the colour sequence ESC "[" digits-and-semicolons "m" that `text` begins
/// with, 0 when it begins with none.
std::size_t colourSequenceLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[') return 0;
    // ESC[1;31m stops the search at the m, index 6, and gives 7; ESC[2J stops at the J and gives
    // 0, as does a sequence cut off before its last letter.
    std::size_t end = text.find_first_not_of("0123456789;", 2);
    return end != std::string_view::npos && text[end] == 'm' ? end + 1 : 0;
}

}  // namespace

Preview previewNode(std::string_view configPath, float node, FileSystem& fs, Console& console,
                    FileInspector* probe) {
    ReadOnlyFileSystem view(fs, probe);
    Preview preview{runNode(configPath, node, view, console), {}, {}};
    // The view also notes failures that a run gets over, so the path counts only when the run
    // ended in a run-time error.
    if (preview.outcome.exitStatus == Outcome::runTimeError) preview.failedPath = view.failedPath();
    for (const FileContents& file : view.keptFiles()) {
        if (isColourFile(file.path)) preview.colourFile = file.bytes;
    }
    return preview;
}

std::string colourFileForTerminal(std::string_view bytes, Charset charset) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t passing = 0;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') passing = 2;
        if (bytes[i] == '\x1b') passing = colourSequenceLength(bytes.substr(i));
        if (passing > 0) {
            out.append(bytes.substr(i, passing));
            i += passing;
        } else {
            out += cp437Shown(static_cast<unsigned char>(bytes[i++]), charset);
        }
    }
    return out;
}

}  // namespace nodalyx
