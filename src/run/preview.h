// The preview: a node's run with its colour display file shown instead of written.
#pragma once

#include <string>
#include <string_view>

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

/// The colour display file for a terminal whose locale is UTF-8: each code page 437 character
/// from 0x80 up as its glyph in UTF-8; the control bytes (ESC, CR, LF) and ASCII as they are.
std::string colourFileForUtf8Terminal(std::string_view bytes);

}  // namespace nodalyx
