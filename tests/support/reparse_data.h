// Reparse data as FSCTL_GET_REPARSE_POINT returns it, built for the tests of the Windows link
// rule: the layout of REPARSE_DATA_BUFFER, little-endian, written out byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/windows_links.h"

namespace nodalyx {

/// The reparse data of a link with the tag `tag`: the substitute name first, the print name
/// after it; `flags` only for a symbolic link.
inline std::vector<unsigned char> reparseData(std::uint32_t tag, std::wstring_view substitute,
                                              std::wstring_view print, std::uint32_t flags = 0) {
    std::vector<unsigned char> data;
    auto put = [&](std::size_t n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data.push_back(static_cast<unsigned char>((n >> (8 * i)) & 0xFF));
    };
    const bool symbolic = tag == symbolicLinkTag;
    const std::size_t substituteBytes = substitute.size() * 2;
    const std::size_t printBytes = print.size() * 2;
    put(tag, 4);
    put(8 + (symbolic ? 4 : 0) + substituteBytes + printBytes, 2);
    put(0, 2);
    put(0, 2);
    put(substituteBytes, 2);
    put(substituteBytes, 2);
    put(printBytes, 2);
    if (symbolic) put(flags, 4);
    for (wchar_t c : substitute)
        put(static_cast<std::size_t>(c), 2);
    for (wchar_t c : print)
        put(static_cast<std::size_t>(c), 2);
    return data;
}

/// A symbolic link with a relative target ("..\OUT", "\BBS\OUT").
inline std::vector<unsigned char> relativeLink(std::wstring_view target) {
    return reparseData(symbolicLinkTag, target, target, 1);
}

/// A symbolic link to a full path ("D:\OUT"), which the system keeps as "\??\D:\OUT".
inline std::vector<unsigned char> absoluteLink(std::wstring_view target) {
    return reparseData(symbolicLinkTag, L"\\??\\" + std::wstring(target), target);
}

/// A junction to a full path.
inline std::vector<unsigned char> junction(std::wstring_view target) {
    return reparseData(junctionTag, L"\\??\\" + std::wstring(target), target);
}

}  // namespace nodalyx
