// Code page 437: the glyph of each byte, texts turned into UTF-8 for terminals and the web, and
// the characters an output that takes no UTF-8 is given.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The UTF-8 form of the glyph the PC text screen shows for a code page 437 byte (0x00 shows
/// as a blank, 0x10 as a right-pointing triangle, 0xCD as a double horizontal line).
std::string_view cp437Glyph(unsigned char byte);

/// A code page 437 text shown in UTF-8, glyph for glyph.
std::string cp437ToUtf8(std::string_view bytes);

/// The characters an output takes.
enum class Charset {
    utf8,   ///< UTF-8: a terminal whose locale uses it, a log, the journal
    cp437,  ///< code page 437 bytes, where only C0 and DEL are controls: a pipe, a DOS console
    ascii,  ///< printable ASCII alone: a terminal whose character set is not known, where
            ///< 0x80 to 0x9F may be controls and the upper half shows other glyphs
};

/// How an output in `charset` shows a code page 437 byte: its glyph in UTF-8; the byte itself
/// in code page 437, save the controls; printable ASCII itself in ASCII. A byte the output
/// cannot take as it is gets an ASCII look-alike of its glyph: "+", "-", "|" and "=" for the
/// frames, "#" for the blocks, the plain letter for an accented one, "<" for a left arrow,
/// "?" where there is none. NUL shows as a blank, as on the PC's screen.
std::string_view cp437Shown(unsigned char byte, Charset charset);

}  // namespace nodalyx
