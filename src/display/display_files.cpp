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
    /// Room for the head, `rows` rows of `plainRow` and `colourRow` bytes each with the line
    /// under them, and the tail. A guess, not a limit: the head and the tail are a few lines.
    void reserveRows(std::size_t rows, std::size_t plainRow, std::size_t colourRow) {
        plain.reserve(1024 + rows * plainRow);
        colour.reserve(1536 + rows * colourRow);
    }

    std::string plain;
    std::string colour;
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

/// A row's text written into its cell, which has the text's width.
template <std::size_t W>
void fill(char* at, const FixedText<W>& text) {
    std::memcpy(at, text.view().data(), W);
}

/// A row as the file holds it with its cells blank, made once for the run: the texts between
/// the cells are the same on every row, so a row is the pattern copied whole and its cells
/// written over the blanks.
struct RowPattern {
    static constexpr std::size_t cellCount = 6;
    std::string bytes;
    std::array<std::size_t, cellCount> cellAt{};
    std::size_t cells = 0;

    void text(std::string_view t) { bytes += t; }
    void cell(std::size_t width) {
        cellAt[cells++] = bytes.size();
        bytes.append(width, ' ');
    }
    /// The row of a node: its number cell `node` (cut to the cell's width) and its texts.
    void write(std::string& out, std::string_view node, const NodeRow& row) const {
        const std::size_t start = out.size();
        out += bytes;
        char* at = out.data() + start;
        std::memcpy(at + cellAt[0], node.data(), std::min(node.size(), nodeCellWidth));
        fill(at + cellAt[1], row.callerName);
        fill(at + cellAt[2], row.activityText);
        fill(at + cellAt[3], row.callsText);
        fill(at + cellAt[4], row.modeText);
        fill(at + cellAt[5], row.callerLocation);
    }
};

/// The rows of both files, and the line under a row: a separator between two rows, the bottom
/// border under the last. In the colour file the border colour goes before a border and the
/// text colour before a cell.
struct RowPatterns {
    RowPattern plain, colour;
    std::string plainSeparator, colourSeparator, plainBottom, colourBottom;
};

RowPatterns rowPatternsOf(const Colours& c) {
    RowPatterns p;
    auto borderText = [&p, &c](std::string_view text) {
        p.plain.text(text);
        p.colour.text(c.border);
        p.colour.text(text);
    };
    auto cell = [&p, &c](std::size_t width) {
        p.plain.cell(width);
        p.colour.text(c.text);
        p.colour.cell(width);
    };
    p.plain.text(vertical);
    p.colour.text(vertical);
    cell(nodeCellWidth);
    borderText("\xBA ");
    cell(decltype(NodeRow::callerName)::width);
    borderText("\xBA ");
    cell(decltype(NodeRow::activityText)::width);
    borderText("\xBA ");
    cell(decltype(NodeRow::callsText)::width);
    borderText(" \xBA  ");
    cell(decltype(NodeRow::modeText)::width);
    borderText(" \xBA\r\n\xBA      \xBA ");
    cell(decltype(NodeRow::callerLocation)::width);
    const std::string afterLocation = "\xBA                     \xBA       \xBA        \xBA\r\n";
    p.plainSeparator = afterLocation + border('\xCC', '\xCE', '\xB9') + std::string(crlf);
    p.plainBottom = afterLocation + border('\xC8', '\xCA', '\xBC') + std::string(crlf);
    p.colourSeparator = c.border + p.plainSeparator;
    p.colourBottom = c.border + p.plainBottom;
    return p;
}

/// Row `node` with the line under it: a separator, or the bottom border under the last row.
void writeRowWithLine(DisplayWriter& out, const RowPatterns& p, const RunState& state, int node) {
    const NodeRow& row = state.nodes.row(node);
    const std::string cell = nodeCell(node);
    p.plain.write(out.plain, cell, row);
    p.colour.write(out.colour, cell, row);
    const bool last = node >= state.settings.NUMNODES;
    out.plain += last ? p.plainBottom : p.plainSeparator;
    out.colour += last ? p.colourBottom : p.colourSeparator;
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
    const RowPatterns patterns = rowPatternsOf(c);
    DisplayWriter out;
    const float numNodes = state.settings.NUMNODES;
    out.reserveRows(numNodes >= 1
                        ? static_cast<std::size_t>(std::min(numNodes, static_cast<float>(maxNodes)))
                        : 0,
                    patterns.plain.bytes.size() + patterns.plainSeparator.size(),
                    patterns.colour.bytes.size() + patterns.colourSeparator.size());
    writeHead(out, c, state.settings);
    for (int n = 1; n <= state.settings.NUMNODES; ++n)
        writeRowWithLine(out, patterns, state, n);
    writeTail(out, c);
    std::string base = displayBase(state);
    return {base + ".bbs", base + ".clr", std::move(out.plain), std::move(out.colour)};
}

DisplayPieces buildDisplayPieces(const RunState& state) {
    const Colours c = coloursOf(state.settings);
    const RowPatterns patterns = rowPatternsOf(c);
    DisplayPieces pieces;
    DisplayWriter head;
    writeHead(head, c, state.settings);
    pieces.plainHead = std::move(head.plain);
    pieces.colourHead = std::move(head.colour);
    for (int n = 1; n <= state.settings.NUMNODES; ++n) {
        DisplayWriter row;
        writeRowWithLine(row, patterns, state, n);
        pieces.plainRows.push_back(std::move(row.plain));
        pieces.colourRows.push_back(std::move(row.colour));
    }
    DisplayWriter tail;
    writeTail(tail, c);
    pieces.plainTail = std::move(tail.plain);
    pieces.colourTail = std::move(tail.colour);
    return pieces;
}

DisplayFiles displayFilesFrom(const DisplayPieces& pieces, const RunState& state, int ownRow) {
    const bool own = ownRow >= 1 && static_cast<std::size_t>(ownRow) <= pieces.plainRows.size();
    DisplayWriter row;
    if (own) writeRowWithLine(row, rowPatternsOf(coloursOf(state.settings)), state, ownRow);
    const std::string ownPlain = std::move(row.plain);
    const std::string ownColour = std::move(row.colour);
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

void replaceDisplayFiles(FileSystem& fs, DisplayFiles files) {
    const FileContents contents[] = {{files.plainPath, std::move(files.plain)},
                                     {files.colourPath, std::move(files.colour)}};
    fs.replaceFiles(contents);
}

}  // namespace nodalyx
