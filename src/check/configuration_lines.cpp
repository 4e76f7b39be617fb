/*
 * Cuts configuration text into the lines a run sees while remembering where an editor shows them.
 * The text is trimmed at Ctrl-Z first, then a table gives each remaining byte its editor line, so
 * one position indexes both.
 */
#include "check/configuration_lines.h"

namespace nodalyx {

namespace {

constexpr char ctrlZ = 26;

/// The editor's line of each byte: LF, CR LF and CR alone each end a line.
std::vector<int> editorLineOfEachByte(std::string_view bytes) {
    std::vector<int> lineOf(bytes.size());
    int line = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        lineOf[i] = line;
        bool crBeforeLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (bytes[i] == '\n' || (bytes[i] == '\r' && !crBeforeLf)) ++line;
    }
    return lineOf;
}

}  // namespace

std::vector<BbsLine> bbsLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(ctrlZ));
    std::vector<int> lineOf = editorLineOfEachByte(bytes);
    std::vector<BbsLine> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        BbsLine line;
        line.firstLine = line.lastLine = lineOf[pos];
        while (pos < bytes.size()) {
            char c = bytes[pos++];
            if (c == '\0') continue;
            if (c == '\r') {
                if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
                break;
            }
            line.text += c;
            line.lastLine = lineOf[pos - 1];
            // A CR right after an LF is kept as text and does not end the line. "A", LF, CR, "B",
            // CR gives one line holding LF and CR between the letters, with firstLine 1 and
            // lastLine 3.
            if (c == '\n' && pos < bytes.size() && bytes[pos] == '\r') {
                line.text += '\r';
                line.lastLine = lineOf[pos++];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace nodalyx
