// Code page 437: the glyph of each byte, and texts turned into UTF-8 for terminals and the web.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The UTF-8 form of the glyph the PC text screen shows for a code page 437 byte (0x00 shows
/// as a blank, 0x10 as a right-pointing triangle, 0xCD as a double horizontal line).
std::string_view cp437Glyph(unsigned char byte);

/// A code page 437 text shown in UTF-8, glyph for glyph.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace nodalyx
