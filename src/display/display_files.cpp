#include "display/display_files.h"

#include "base/version.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "display/display_layout.h"

namespace nodalyx {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view leftMark = "-=\xF0";
constexpr std::string_view rightMark = "  \xF0=-";
constexpr std::string_view vertical = "\xBA";
constexpr std::array<std::size_t, 5> columnWidths = {6, 31, 21, 7, 8};

/// Bytes added piece after piece into room made ahead, so that a piece costs its copy and
/// little more; take() hands them over as a string.
class Bytes {
public:
    void reserve(std::size_t size) {
        if (size > room_.size()) room_.resize(size);
    }
    Bytes& operator+=(std::string_view text) {
        if (text.empty()) return *this;
        if (text.size() > room_.size() - used_)
            room_.resize(std::max(2 * room_.size(), used_ + text.size()));
        std::memcpy(room_.data() + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    std::string take() && {
        room_.resize(used_);
        return std::move(room_);
    }

private:
    std::string room_;  ///< the bytes added, then room not yet used
    std::size_t used_ = 0;
};

/// The same lines written to both files at once: the plain file gets the texts, the colour
/// file each text with the colour sequence that goes before it.
class DisplayWriter {
public:
    void put(std::string_view text) {
        plain += text;
        colour += text;
    }
    void put(const std::string& sequence, std::string_view text) {
        colour += sequence;
        put(text);
    }
    void endLine() { put(crlf); }
    /// Room for `rows` rows at once: each row with the line under it is three lines of 82
    /// bytes, and the colour file adds a few sequences to each. A guess, not a limit.
    void reserveRows(std::size_t rows) {
        plain.reserve(1024 + rows * 256);
        colour.reserve(1536 + rows * 384);
    }

    Bytes plain;
    Bytes colour;
};

/// ESC "[" setting "m": the setting's parameters written as they are, empty or not.
std::string sgr(std::string_view parameters) {
    return "\x1b[" + std::string(parameters) + "m";
}

std::string border(char left, char middle, char right) {
    std::string line(1, left);
    for (std::size_t i = 0; i < columnWidths.size(); ++i) {
        line.append(columnWidths[i], '\xCD');
        line += i + 1 < columnWidths.size() ? middle : right;
    }
    return line;
}

struct Colours {
    std::string title, titleMarks, text, border;
};

void writeHeading(DisplayWriter& out, const Colours& c, std::string_view heading) {
    out.put(vertical);
    out.put(c.text, " Node");
    out.put(c.border, " \xBA");
    out.put(c.text, "           Caller");
    out.put(c.border, "              \xBA");
    out.put(c.text, "      Activity");
    out.put(c.border, "       \xBA");
    out.put(c.text, " Calls");
    out.put(c.border, " \xBA");
    out.put(c.text, heading);
    out.put(c.border, vertical);
    out.endLine();
}

/// The texts between the cells of a row, each made once for the run: in the colour file, the
/// border colour before a border and the text colour before the next cell.
struct RowJoins {
    struct Join {
        std::string plain, colour;
    };
    Join beforeNode, afterCell, afterCalls, beforeLocation, afterLocation, separator, bottom;
};

RowJoins::Join joinOf(std::string_view before, std::string_view borderText,
                      std::string_view after) {
    return {std::string(borderText),
            std::string(before) + std::string(borderText) + std::string(after)};
}

void writeRow(DisplayWriter& out, const RowJoins& j, int node, const NodeRow& row) {
    auto cell = [&out](const RowJoins::Join& join, std::string_view text) {
        out.plain += join.plain;
        out.colour += join.colour;
        out.put(text);
    };
    cell(j.beforeNode, nodeCell(node));
    cell(j.afterCell, row.callerName.view());
    cell(j.afterCell, row.activityText.view());
    cell(j.afterCell, row.callsText.view());
    cell(j.afterCalls, row.modeText.view());
    cell(j.beforeLocation, row.callerLocation.view());
}

void writeCreditLines(DisplayWriter& out, const Colours& c) {
    const std::string credit =
        std::string("- Version: ") + projectVersion + " - Written by: Zarnowel\x10";
    out.plain += "NODALYX  " + credit + std::string(crlf);
    out.colour += c.titleMarks + "NODALYX" + c.title + " " + credit + "\x1b[0m" + std::string(crlf);
}

Colours coloursOf(const Settings& s) {
    return {sgr(s.TITCLR01), sgr(s.TITCLR02), sgr(s.TXTCLR01), sgr(s.BORDRCLR)};
}

RowJoins rowJoinsOf(const Colours& c) {
    const std::string separator = border('\xCC', '\xCE', '\xB9');
    const std::string bottom = border('\xC8', '\xCA', '\xBC');
    const std::string afterLocation = "\xBA                     \xBA       \xBA        \xBA";
    RowJoins j;
    j.beforeNode = joinOf("", vertical, c.text);
    j.afterCell = joinOf(c.border, "\xBA ", c.text);
    j.afterCalls = joinOf(c.border, " \xBA  ", c.text);
    j.beforeLocation = joinOf(c.border, " \xBA\r\n\xBA      \xBA ", c.text);
    // The line under a row: a separator between two rows, the bottom border under the last.
    j.separator = joinOf(c.border, afterLocation + "\r\n" + separator + "\r\n", "");
    j.bottom = joinOf(c.border, afterLocation + "\r\n" + bottom + "\r\n", "");
    return j;
}

/// Row `node` with the line under it: a separator, or the bottom border under the last row.
void writeRowWithLine(DisplayWriter& out, const RowJoins& j, const RunState& state, int node) {
    writeRow(out, j, node, state.nodes.row(node));
    const RowJoins::Join& line = node >= state.settings.NUMNODES ? j.bottom : j.separator;
    out.plain += line.plain;
    out.colour += line.colour;
}

/// Everything above the rows: the title, the top border, the headings and the line under them.
/// Throws RunError 5 when the title is too long to centre.
void writeHead(DisplayWriter& out, const Colours& c, const Settings& s) {
    const std::string_view title = boardTitle(s);
    const int indent = titleIndent(title, boardTitleLength(s));
    out.put("\x1b[0;1m", "\x10\x0C\x03");
    out.endLine();
    out.put(std::string(static_cast<std::size_t>(indent), ' '));
    out.put("\x1b[40;" + s.TITCLR02 + "m", leftMark);
    out.put(c.title, "  Who's Logged On To ");
    out.put(title);
    out.put(c.titleMarks, rightMark);
    out.endLine();
    out.endLine();
    out.put(c.border, border('\xC9', '\xCB', '\xBB'));
    out.endLine();
    writeHeading(out, c, columnHeading(s));
    out.put(border('\xCC', '\xCE', '\xB9'));
    out.endLine();
}

/// Everything below the rows: a blank line and the credit lines.
void writeTail(DisplayWriter& out, const Colours& c) {
    out.endLine();
    writeCreditLines(out, c);
}

std::string displayBase(const RunState& state) {
    return state.settings.DISPPATH + "\\sfnod" + nodeText(state.commandNode);
}

}  // namespace

DisplayFiles buildDisplayFiles(const RunState& state) {
    const Colours c = coloursOf(state.settings);
    const RowJoins joins = rowJoinsOf(c);
    DisplayWriter out;
    const float numNodes = state.settings.NUMNODES;
    out.reserveRows(numNodes >= 1
                        ? static_cast<std::size_t>(std::min(numNodes, static_cast<float>(maxNodes)))
                        : 0);
    writeHead(out, c, state.settings);
    for (int n = 1; n <= state.settings.NUMNODES; ++n)
        writeRowWithLine(out, joins, state, n);
    writeTail(out, c);
    std::string base = displayBase(state);
    return {base + ".bbs", base + ".clr", std::move(out.plain).take(),
            std::move(out.colour).take()};
}

DisplayPieces buildDisplayPieces(const RunState& state) {
    const Colours c = coloursOf(state.settings);
    const RowJoins joins = rowJoinsOf(c);
    DisplayPieces pieces;
    DisplayWriter head;
    writeHead(head, c, state.settings);
    pieces.plainHead = std::move(head.plain).take();
    pieces.colourHead = std::move(head.colour).take();
    for (int n = 1; n <= state.settings.NUMNODES; ++n) {
        DisplayWriter row;
        writeRowWithLine(row, joins, state, n);
        pieces.plainRows.push_back(std::move(row.plain).take());
        pieces.colourRows.push_back(std::move(row.colour).take());
    }
    DisplayWriter tail;
    writeTail(tail, c);
    pieces.plainTail = std::move(tail.plain).take();
    pieces.colourTail = std::move(tail.colour).take();
    return pieces;
}

DisplayFiles displayFilesFrom(const DisplayPieces& pieces, const RunState& state, int ownRow) {
    const bool own = ownRow >= 1 && static_cast<std::size_t>(ownRow) <= pieces.plainRows.size();
    DisplayWriter row;
    if (own) writeRowWithLine(row, rowJoinsOf(coloursOf(state.settings)), state, ownRow);
    const std::string ownPlain = std::move(row.plain).take();
    const std::string ownColour = std::move(row.colour).take();
    auto join = [&](const std::string& head, const std::vector<std::string>& rows,
                    const std::string& ownText, const std::string& tail) {
        std::size_t size = head.size() + tail.size();
        for (const std::string& r : rows)
            size += r.size();
        std::string bytes;
        bytes.reserve(size + ownText.size());
        bytes += head;
        for (std::size_t i = 0; i < rows.size(); ++i)
            bytes += own && i + 1 == static_cast<std::size_t>(ownRow) ? ownText : rows[i];
        bytes += tail;
        return bytes;
    };
    std::string base = displayBase(state);
    return {base + ".bbs", base + ".clr",
            join(pieces.plainHead, pieces.plainRows, ownPlain, pieces.plainTail),
            join(pieces.colourHead, pieces.colourRows, ownColour, pieces.colourTail)};
}

void writeDisplayFiles(FileSystem& fs, const RunState& state) {
    writeDisplayFiles(fs, buildDisplayFiles(state));
}

void writeDisplayFiles(FileSystem& fs, DisplayFiles files) {
    const std::string besideDisplayFiles[] = {files.plainPath};
    fs.removeStaleTemporaries(besideDisplayFiles, {});
    replaceDisplayFiles(fs, std::move(files));
}

void replaceDisplayFiles(FileSystem& fs, DisplayFiles files) {
    const FileContents contents[] = {{files.plainPath, std::move(files.plain)},
                                     {files.colourPath, std::move(files.colour)}};
    fs.replaceFiles(contents);
}

}  // namespace nodalyx
