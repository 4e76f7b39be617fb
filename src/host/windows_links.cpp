/*
 * Turns paths and raw link data into a start and a list of names, by text alone. linkTargetOf
 * checks the offsets and lengths in the data before decoding its text, brings an absolute target
 * to Win32 form and hands it to splitWindowsPath, which also takes apart ordinary full paths. No
 * state is kept between calls, and data that cannot be used leaves Kind::unknown.
 */
#include "host/windows_links.h"

#include <algorithm>

namespace nodalyx {

namespace {

constexpr std::size_t npos = std::wstring_view::npos;

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool startsWithDrive(std::wstring_view text) {
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == L':';
}

// The backslash is part of the match, so a name that merely begins with UNC is not taken for a
// share.
bool startsWithUncNoCase(std::wstring_view text) {
    return text.size() >= 4 && (text[0] == L'U' || text[0] == L'u') &&
           (text[1] == L'N' || text[1] == L'n') && (text[2] == L'C' || text[2] == L'c') &&
           text[3] == L'\\';
}

/// Where the segment that begins at `from` ends, its separator included.
std::size_t segmentEnd(std::wstring_view text, std::size_t from) {
    std::size_t end = text.find(L'\\', std::min(from, text.size()));
    // With no further separator this is the text's size, so nested calls for a server and its
    // share stay in range.
    return end == npos ? text.size() : end + 1;
}

std::vector<std::wstring> namesOf(std::wstring_view text) {
    std::vector<std::wstring> names;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(L'\\', from);
        if (end == npos) end = text.size();
        // Skips the empty piece a leading or doubled separator leaves: \SF\\A gives SF and A.
        if (end > from) names.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

/// Reads a little-endian number of `size` bytes at `at`.
std::uint32_t numberAt(std::span<const unsigned char> data, std::size_t at, std::size_t size) {
    std::uint32_t n = 0;
    // Starts at the highest byte: 0C 00 00 A0 becomes 0xA000000C.
    for (std::size_t i = size; i > 0; --i)
        n = (n << 8) | data[at + i - 1];
    return n;
}

/// The UTF-16 text of `length` bytes at `at`, one code unit to a character.
std::wstring textAt(std::span<const unsigned char> data, std::size_t at, std::size_t length) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        text += static_cast<wchar_t>(numberAt(data, at + i, 2));
    return text;
}

/// An NT path as the system writes a link's target ("\??\C:\SF", "\??\UNC\server\share",
/// "\??\Volume{...}\") in the form a start is opened by; empty for any other NT path.
std::wstring win32FormOf(std::wstring_view nt) {
    if (!nt.starts_with(L"\\??\\")) return {};
    std::wstring_view rest = nt.substr(4);
    if (startsWithDrive(rest)) return std::wstring(rest);
    if (startsWithUncNoCase(rest)) return L"\\\\" + std::wstring(rest.substr(4));
    return L"\\\\?\\" + std::wstring(rest);
}

}  // namespace

WindowsPathParts splitWindowsPath(std::wstring_view full) {
    WindowsPathParts parts;
    std::size_t below = 0;  // where the names begin
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        std::wstring_view rest = full.substr(4);
        if (startsWithDrive(rest)) {
            below = 6;
            parts.start = std::wstring(full.substr(0, 6)) + L"\\";
        } else {
            // In \\?\UNC\server\share\SF the inner call ends at 15, after the server, and the
            // outer at 21, after the share.
            below = startsWithUncNoCase(rest) ? segmentEnd(full, segmentEnd(full, 8))
                                              : segmentEnd(full, 4);
            parts.start = std::wstring(full.substr(0, below));
        }
    } else if (full.starts_with(L"\\\\")) {
        below = segmentEnd(full, segmentEnd(full, 2));
        parts.start = std::wstring(full.substr(0, below));
        if (!parts.start.ends_with(L'\\')) parts.start += L'\\';
    } else if (startsWithDrive(full)) {
        below = 2;
        // C: alone would mean the drive's current folder, so the root's backslash is added whether
        // or not the path has it.
        parts.start = std::wstring(full.substr(0, 2)) + L"\\";
    } else {
        parts.start = full.starts_with(L'\\') ? L"\\" : L"";
    }
    parts.names = namesOf(full.substr(std::min(below, full.size())));
    parts.endsInSeparator = !parts.names.empty() && full.ends_with(L'\\');
    return parts;
}

LinkTarget linkTargetOf(std::span<const unsigned char> data) {
    LinkTarget target;
    constexpr std::size_t header = 8;  // tag, length of what follows, reserved
    // The four name fields end at byte 16, so they can be read once this holds.
    if (data.size() < header + 8) return target;
    const std::uint32_t tag = numberAt(data, 0, 4);
    // Later bounds use this end, not the buffer's, which may lie further on.
    const std::size_t end = header + numberAt(data, 4, 2);
    if (end > data.size() || (tag != symbolicLinkTag && tag != junctionTag)) return target;
    // Names begin at byte 20, after a symbolic link's flags, but at 16 in a junction.
    const std::size_t names = tag == symbolicLinkTag ? header + 12 : header + 8;
    // For a symbolic link this also keeps the flags, bytes 16 to 19, within the data.
    if (names > end) return target;
    const std::size_t substituteAt = names + numberAt(data, header, 2);
    const std::size_t substituteLength = numberAt(data, header + 2, 2);
    const std::size_t printAt = names + numberAt(data, header + 4, 2);
    const std::size_t printLength = numberAt(data, header + 6, 2);
    if (substituteAt + substituteLength > end || printAt + printLength > end) return target;
    const std::wstring substitute = textAt(data, substituteAt, substituteLength);
    target.text = textAt(data, printAt, printLength);
    if (target.text.empty()) target.text = substitute;
    constexpr std::uint32_t relativeFlag = 1;  // SYMLINK_FLAG_RELATIVE
    if (tag == symbolicLinkTag && (numberAt(data, header + 8, 4) & relativeFlag) != 0) {
        target.kind =
            substitute.starts_with(L'\\') ? LinkTarget::Kind::fromRoot : LinkTarget::Kind::relative;
        // Dot names stay in the list for the walk to resolve, and the start stays empty.
        target.parts.names = namesOf(substitute);
        return target;
    }
    const std::wstring start = win32FormOf(substitute);
    // The kind stays unknown here, though the text is already set for messages.
    if (start.empty()) return target;
    target.kind = LinkTarget::Kind::absolute;
    target.parts = splitWindowsPath(start);
    return target;
}

}  // namespace nodalyx
