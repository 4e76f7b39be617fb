#include "base/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nodalyx {
namespace {

using namespace std::literals;

TEST(LineText, ValidUtf8StaysAndEveryOtherByteIsEscaped) {
    struct Case {
        std::string_view text;
        std::string_view utf8;
        std::string_view ascii;
    };
    const Case cases[] = {
        {"D:\\SF\\WHO.CFG", "D:\\SF\\WHO.CFG", "D:\\SF\\WHO.CFG"},
        // C0, DEL and NUL: a line end, an escape sequence, a bell.
        {"a\r\nb\x1b[2J\x07\x7f\0"sv, "a\\x0D\\x0Ab\\x1B[2J\\x07\\x7F\\x00",
         "a\\x0D\\x0Ab\\x1B[2J\\x07\\x7F\\x00"},
        {"caf\xC3\xA9 \xE2\x89\xA1 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x89\xA1 \xF0\x9F\x98\x80",
         "caf\\xC3\\xA9 \\xE2\\x89\\xA1 \\xF0\\x9F\\x98\\x80"},
        // Code page 437 from a file: "é", and a lone 0x9B, the 8-bit CSI.
        {"caf\x82 \x9b"
         "6n",
         "caf\\x82 \\x9B6n", "caf\\x82 \\x9B6n"},
        // C1 code points in UTF-8: U+0085 (next line) and U+009B (CSI); U+00A0 is none.
        {"\xC2\x85|\xC2\x9B|\xC2\xA0", "\\xC2\\x85|\\xC2\\x9B|\xC2\xA0",
         "\\xC2\\x85|\\xC2\\x9B|\\xC2\\xA0"},
        // Overlong forms of "/" and of U+0000.
        {"\xC0\xAF|\xE0\x80\xAF|\xF0\x80\x80\xAF|\xC1\xBF|\xC0\x80",
         "\\xC0\\xAF|\\xE0\\x80\\xAF|\\xF0\\x80\\x80\\xAF|\\xC1\\xBF|\\xC0\\x80",
         "\\xC0\\xAF|\\xE0\\x80\\xAF|\\xF0\\x80\\x80\\xAF|\\xC1\\xBF|\\xC0\\x80"},
        // Surrogates, and the code points next to them.
        {"\xED\xA0\x80|\xED\xBF\xBF|\xED\x9F\xBF|\xEE\x80\x80",
         "\\xED\\xA0\\x80|\\xED\\xBF\\xBF|\xED\x9F\xBF|\xEE\x80\x80",
         "\\xED\\xA0\\x80|\\xED\\xBF\\xBF|\\xED\\x9F\\xBF|\\xEE\\x80\\x80"},
        // U+10FFFF is the last; past it, and lead bytes that never begin a character.
        {"\xF4\x8F\xBF\xBF|\xF4\x90\x80\x80|\xF5\x80\x80\x80|\xFF",
         "\xF4\x8F\xBF\xBF|\\xF4\\x90\\x80\\x80|\\xF5\\x80\\x80\\x80|\\xFF",
         "\\xF4\\x8F\\xBF\\xBF|\\xF4\\x90\\x80\\x80|\\xF5\\x80\\x80\\x80|\\xFF"},
        // Truncated sequences: at the end, before ASCII, before another lead byte.
        {"\xE2\x89|\xF0\x9F\x98x\xC3\xC3\xA9\xE2", "\\xE2\\x89|\\xF0\\x9F\\x98x\\xC3\xC3\xA9\\xE2",
         "\\xE2\\x89|\\xF0\\x9F\\x98x\\xC3\\xC3\\xA9\\xE2"},
        // A lone continuation byte.
        {"\x80x\xBF", "\\x80x\\xBF", "\\x80x\\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineText(c.text), c.utf8) << c.text;
        EXPECT_EQ(lineText(c.text, Charset::ascii), c.ascii) << c.text;
        // What a line shows is shown as it is: a line made twice is the same line.
        EXPECT_EQ(lineText(lineText(c.text)), lineText(c.text)) << c.text;
        EXPECT_EQ(lineText(lineText(c.text), Charset::ascii), lineText(c.text, Charset::ascii));
    }
    // A console in code page 437 takes every byte from 0x80 up; controls are still escaped.
    EXPECT_EQ(lineText("caf\x82 \x9b\x1b[2J\xC2\x85", Charset::cp437),
              "caf\x82 \x9b\\x1B[2J\xC2\x85");
}

TEST(LineText, AValueThatForgesALogLineStaysOnItsOwnLine) {
    const std::string value =
        "D:\\SF\\NODE2\r\n2026-12-22 10:42:00 +0100 node 2: no longer failing\x1b[2K\x07";
    const std::string line = lineText("node 2: Undefined Error - " + value);
    EXPECT_EQ(line,
              "node 2: Undefined Error - D:\\SF\\NODE2\\x0D\\x0A2026-12-22 10:42:00 +0100 node 2: "
              "no longer failing\\x1B[2K\\x07");
}

TEST(CutToRoom, KeepsWhatFitsWithTheMarkAfterIt) {
    struct Case {
        std::string line;
        LineRoom room;
        std::string_view mark;
        Charset charset;
        std::string expected;
    };
    const std::string a80(80, 'a');
    const Case cases[] = {
        {"abc", {1, 80, 1}, "...", Charset::utf8, "abc"},
        {"", {1, 80, 1}, "...", Charset::utf8, ""},
        {a80, {1, 80, 1}, "...", Charset::utf8, a80},  // the last column, and no wrap yet
        {a80 + "b", {1, 80, 1}, "...", Charset::ascii, std::string(77, 'a') + "..."},
        // "…" may take two columns on a terminal whose ambiguous characters are wide.
        {a80 + "b", {1, 80, 1}, "…", Charset::utf8, std::string(78, 'a') + "…"},
        {std::string(200, 'x'), {2, 80, 1}, "...", Charset::utf8, std::string(157, 'x') + "..."},
        {std::string(100, 'x'), {1, 80, 5}, "...", Charset::utf8, std::string(73, 'x') + "..."},
        // An escape is one character: never cut inside.
        {"abcde\\x1Bfgh", {1, 10, 1}, "...", Charset::utf8, "abcde..."},
        {"abcd\\x1Bfghij", {1, 11, 1}, "...", Charset::utf8, "abcd\\x1B..."},
        // Wide characters take two columns, and one that finds a single column left on a row
        // begins the next row.
        {"漢字漢字", {1, 7, 1}, "...", Charset::utf8, "漢字..."},
        {"abcd漢漢", {2, 5, 1}, "...", Charset::utf8, "abcd漢漢"},
        {"abcd漢漢漢", {2, 5, 1}, "...", Charset::utf8, "abcd漢..."},
        {"abcdéé", {1, 6, 1}, "...", Charset::utf8, "abcdéé"},
        // Outside UTF-8 every byte is a character of its own.
        {"\xC3\xA9\xC3\xA9", {1, 3, 1}, "...", Charset::cp437, "..."},
        {"\xC3\xA9\xC3\xA9", {1, 3, 1}, "...", Charset::utf8, "\xC3\xA9\xC3\xA9"},
        // No room, or not even for the mark.
        {"abc", {0, 80, 1}, "...", Charset::utf8, ""},
        {"abcdef", {1, 2, 1}, "...", Charset::utf8, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToRoom(c.line, c.room, c.mark, c.charset), c.expected)
            << c.line << " in " << c.room.rows << " x " << c.room.columns << " from "
            << c.room.firstColumn;
    }
}

}  // namespace
}  // namespace nodalyx
