// A configuration file's lines as the BBS reads them, each with the lines an editor shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// A line as the BBS reads it, with the lines an editor shows for it: an LF alone, a CR alone
/// and CR LF each end an editor's line, while the BBS ends a line only at a CR.
struct BbsLine {
    std::string text;
    int firstLine = 1;  ///< the editor's line it starts on
    int lastLine = 1;   ///< the editor's line its last character is on
};

/// The lines of a configuration file by the BBS's rule (NUL dropped, Ctrl-Z the end), each
/// with its editor lines. An empty file, or one starting with Ctrl-Z, has none.
std::vector<BbsLine> bbsLines(std::string_view bytes);

}  // namespace nodalyx
