// The preview: a node's run with its colour display file shown instead of written.
#pragma once

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/file_inspector.h"
#include "base/file_system.h"
#include "console/console.h"
#include "run/run.h"

namespace nodalyx {

/// How a preview ended, and the colour display file the run would have written.
struct Preview {
    Outcome outcome;
    std::string colourFile;  ///< empty unless the run got as far as the display files
    std::string failedPath;  ///< the file a failed run ended on, as written; empty for none
};

/// Runs node `node` of the board as runNode() does, on a read-only view of `fs`: nothing is
/// created or changed (a missing record file reads as empty) and both display files are kept
/// in memory. The screens go to `console` as in a run. With a `probe`, the files the run would
/// create or replace are asked about, and the preview fails where the run would, as far as
/// that is known without writing.
Preview previewNode(std::string_view configPath, float node, FileSystem& fs, Console& console,
                    FileInspector* probe = nullptr);

/// The colour display file for a terminal that takes `charset`, with nothing in it that the
/// terminal would take as a control but the file's own line ends and colours: CR LF and every
/// complete colour sequence (ESC "[", digits and semicolons, "m") pass as they are; every other
/// byte, a control among them (0x10, 0x0C, 0x03 too, a lone CR or LF, an ESC that begins no
/// colour sequence), shows as cp437Shown() gives it.
std::string colourFileForTerminal(std::string_view bytes, Charset charset);

}  // namespace nodalyx
