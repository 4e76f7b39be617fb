#include "base/line_text.h"

#include <algorithm>
#include <cstdint>

namespace nodalyx {

namespace {

constexpr bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

/// How many bytes the valid UTF-8 sequence at `at` takes, 0 when there is none there: the
/// second byte's range rules out overlong forms (E0, F0), surrogates (ED) and code points past
/// U+10FFFF (F4).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    auto byteAt = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byteAt(1) < low || byteAt(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byteAt(i))) return 0;
    }
    return length;
}

/// The code point of the valid sequence of `length` bytes at `at`.
std::uint32_t codePoint(std::string_view text, std::size_t at, std::size_t length) {
    static constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t point = static_cast<unsigned char>(text[at]) & leadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return point;
}

bool isC1Sequence(std::string_view text, std::size_t at, std::size_t length) {
    return length == 2 && codePoint(text, at, length) < 0xA0;
}

void appendEscape(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

/// One character of a line: its bytes and the columns it takes.
struct LineCharacter {
    std::size_t bytes = 1;
    int columns = 1;
};

LineCharacter characterAt(std::string_view line, std::size_t at, Charset charset) {
    if (line[at] == '\\' && at + 3 < line.size() && line[at + 1] == 'x' &&
        isHexDigit(line[at + 2]) && isHexDigit(line[at + 3])) {
        return {4, 4};
    }
    if (charset != Charset::utf8) return {};
    const std::size_t length = sequenceLength(line, at);
    if (length == 0) return {};
    return {length, codePoint(line, at, length) < 0x1100 ? 1 : 2};
}

/// Where the next character goes as a line is laid out in its room.
struct Place {
    int row = 1;
    int column = 1;  ///< one past the row's last column when the row is full

    /// Places a character `columns` wide; false when it falls outside the room.
    bool put(int columns, const LineRoom& room) {
        if (column + columns - 1 > room.columns) {
            ++row;
            column = 1;
        }
        column += columns;
        return row <= room.rows && column - 1 <= room.columns;
    }
};

bool fitsFrom(Place at, std::string_view text, const LineRoom& room, Charset charset) {
    for (std::size_t i = 0; i < text.size();) {
        LineCharacter c = characterAt(text, i, charset);
        if (!at.put(c.columns, room)) return false;
        i += c.bytes;
    }
    return true;
}

}  // namespace

std::string lineText(std::string_view text, Charset charset) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && charset == Charset::cp437)) {
            out += text[i++];
            continue;
        }
        if (byte >= 0x80 && charset == Charset::utf8) {
            const std::size_t length = sequenceLength(text, i);
            if (length > 0 && !isC1Sequence(text, i, length)) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        appendEscape(out, byte);
        ++i;
    }
    return out;
}

std::string cutToRoom(std::string_view line, const LineRoom& room, std::string_view mark,
                      Charset charset) {
    if (room.rows <= 0 || room.columns <= 0) return {};
    Place at{1, std::clamp(room.firstColumn, 1, room.columns)};
    std::size_t kept = fitsFrom(at, mark, room, charset) ? 0 : std::string_view::npos;
    for (std::size_t i = 0; i < line.size();) {
        LineCharacter c = characterAt(line, i, charset);
        if (!at.put(c.columns, room)) {
            if (kept == std::string_view::npos) return {};
            return std::string(line.substr(0, kept)) + std::string(mark);
        }
        i += c.bytes;
        if (fitsFrom(at, mark, room, charset)) kept = i;
    }
    return std::string(line);
}

}  // namespace nodalyx
