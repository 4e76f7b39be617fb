/*
 * Checks the line reader against text sources that control how bytes arrive and, where it matters,
 * note which byte ranges the reader asks about for locks. One source deals out a given text in
 * small chunks, another makes up a huge line while it is being read. Helpers read a chunked source
 * to its end, so that the lines can be compared with a table or two readings with each other. The
 * reader takes ownership of its source, so a caller that wants the noted ranges keeps a reference
 * from before the handover.
 */
#include "base/line_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/run_error.h"

namespace nodalyx {
namespace {

/// Hands out its bytes a few at a time, so that line ends fall across reads.
class ChunkedText : public TextFile {
public:
    ChunkedText(std::string bytes, std::size_t chunk, std::string written = "C:\\FILE")
        : bytes_(std::move(bytes)), chunk_(chunk), written_(std::move(written)) {}
    std::size_t read(std::span<char> out) override {
        // The smallest of the caller's room, the chunk size and the bytes left; with nothing left
        // this is 0, the end of the file.
        std::size_t n = std::min({out.size(), chunk_, bytes_.size() - pos_});
        std::memcpy(out.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        checked.emplace_back(offset, length);
    }
    std::string_view pathAsWritten() const override { return written_; }
    std::string_view hostPath() const override { return "/host/file"; }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> checked;  ///< ranges asked about

private:
    std::string bytes_;
    std::size_t chunk_;
    std::string written_;
    std::size_t pos_ = 0;
};

/// Every line reports exactly the bytes it consumed, its line end with it, and nothing that
/// was only read ahead: a lock there must not fail a reading that never uses it.
TEST(LineReader, AsksAboutLocksOnlyOverTheBytesItConsumed) {
    using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    for (std::size_t chunk : {1, 3, 4096}) {
        auto text = std::make_unique<ChunkedText>("COM1:\r\n28800\r\nline 3\r\n", chunk);
        // Taken before the move: the pointer changes hands but the object stays where it is, so
        // the reference holds as long as the reader lives.
        ChunkedText& file = *text;
        LineReader reader(std::move(text));
        reader.readLine();
        reader.readLine();
        // COM1: with its line end is bytes 0 to 6, and 28800 with its own is bytes 7 to 13. A
        // chunk of 4096 can bring in the third line too, yet no range may cover it.
        EXPECT_EQ(file.checked, (Ranges{{0, 7}, {7, 7}})) << chunk;

        auto config = std::make_unique<ChunkedText>(std::string("A=1\r\nB\x1A locked"), chunk);
        ChunkedText& cfg = *config;
        LineReader configReader(std::move(config));
        configReader.readLine();
        configReader.readLine();
        EXPECT_TRUE(configReader.atEnd());
        // The second line is the single B at offset 5; the 0x1A behind it ends the text and
        // belongs to no range.
        EXPECT_EQ(cfg.checked, (Ranges{{0, 5}, {5, 1}})) << chunk;
    }
}

/// A line of the given length made up as it is read, never held whole, then "next".
class EndlessLine : public TextFile {
public:
    explicit EndlessLine(std::uint64_t length) : length_(length) {}
    std::size_t read(std::span<char> out) override {
        std::string_view tail = "\r\nnext";
        std::size_t n = 0;
        // The position runs on from call to call, so the line end may fall across two reads. The
        // odd z at the end of the line would show if its tail were kept in place of its head.
        for (; n < out.size() && pos_ < length_ + tail.size(); ++n, ++pos_)
            out[n] = pos_ < length_ ? (pos_ == length_ - 1 ? 'z' : 'x') : tail[pos_ - length_];
        return n;
    }
    void checkLocks(std::uint64_t, std::uint64_t) override {}
    std::string_view pathAsWritten() const override { return "DOOR.SYS"; }
    std::string_view hostPath() const override { return "/host/door.sys"; }

private:
    std::uint64_t length_;
    std::uint64_t pos_ = 0;
};

TEST(LineReader, KeepsOnlyAsMuchOfALineAsAskedAndCountsAllOfIt) {
    constexpr std::uint64_t length = 16 << 20;
    LineReader reader(std::make_unique<EndlessLine>(length));
    EXPECT_EQ(reader.readLine({6}), "xxxxxx");
    EXPECT_EQ(reader.lineLength(), length);
    // Keeping nothing still consumes the line and counts it: next has 4 characters.
    EXPECT_EQ(reader.readLine({0}), "");
    EXPECT_EQ(reader.lineLength(), 4u);

    // Sees the first 9 characters and answers how many to keep in all: the whole line after
    // TITCLR01=, otherwise 12. Of BOARDNAM=My BBS that leaves "My " behind the first 9.
    auto widen = [](std::string_view head) -> std::size_t {
        return head == "TITCLR01=" ? std::string::npos : 12;
    };
    for (auto [text, kept] : {std::pair<std::string, std::string>{"TITCLR01=1;37;44", "1;37;44"},
                              {"BOARDNAM=My BBS", "My "},
                              {"A=1", "=1"}}) {
        LineReader lines(std::make_unique<ChunkedText>(text + "\r\n", 5));
        EXPECT_EQ(lines.readLine({9, widen}).substr(text.size() > 9 ? 9 : 1), kept) << text;
        EXPECT_EQ(lines.lineLength(), text.size());
    }
}

// Reads before it asks for the end, so the bytes must hold at least one line; with none, the first
// readLine throws.
std::vector<std::string> allLines(const std::string& bytes, std::size_t chunk) {
    LineReader reader(std::make_unique<ChunkedText>(bytes, chunk));
    std::vector<std::string> lines;
    do {
        lines.push_back(reader.readLine());
    } while (!reader.atEnd());
    return lines;
}

struct Case {
    std::string bytes;
    std::vector<std::string> lines;
};

// A CR ends a line and takes a following LF with it. An LF with no CR before it is text, and so
// are a CR right after it and an LF behind that: a, LF, CR, LF, b is one line. NUL bytes are
// dropped, and 0x1A ends the file wherever it stands.
TEST(LineReader, SplitsLinesByTheBasicRule) {
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\nc", {"a\nb\nc"}},
        {"a\n\rb\r\nc", {"a\n\rb", "c"}},
        {"a\n\r\nb", {"a\n\r\nb"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("a\0b\r\n", 5), {"ab"}},
        {std::string("x\0\r\n\0", 5), {"x", ""}},
        {"a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"a\x1A"
         "b",
         {"a"}},
        {"\r\n", {""}},
        {"  lead and trail  \r\n", {"  lead and trail  "}},
        {std::string(10000, 'x') + "\r\n", {std::string(10000, 'x')}},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {1u, 2u, 4096u}) {
            EXPECT_EQ(allLines(c.bytes, chunk), c.lines) << "chunk " << chunk;
        }
    }
}

/// What a reading of every line leaves: each line as kept, its lengths, and the ranges asked
/// about for locks.
struct Reading {
    std::vector<std::string> lines;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lengths;  ///< whole, without spaces
    std::vector<std::pair<std::uint64_t, std::uint64_t>> checked;

    bool operator==(const Reading&) const = default;
};

// Asks for the end first, so bytes without a line give an empty Reading and no error. The lengths
// are those of the line just read and must be taken before the next one.
Reading readAll(const std::string& bytes, std::size_t chunk, LineKeep keep) {
    auto text = std::make_unique<ChunkedText>(bytes, chunk);
    ChunkedText& file = *text;
    LineReader reader(std::move(text));
    Reading reading;
    while (!reader.atEnd()) {
        reading.lines.emplace_back(reader.nextLine(keep));
        reading.lengths.emplace_back(reader.lineLength(), reader.lineLengthWithoutTrailingSpaces());
    }
    reading.checked = file.checked;
    return reading;
}

/// A file reads the same whether its bytes arrive all at once or a byte at a time, whatever
/// falls on the edge of a read.
TEST(LineReader, ReadsTheSameHoweverTheBytesArrive) {
    std::mt19937 random(1989);
    // The repeated bytes are drawn more often. 0x1A stands last so that the even rounds can leave
    // it out by drawing from one byte fewer; otherwise many texts would end early.
    const std::string bytes = std::string("aaaaaaaa  \r\r\n\n") + '\0' + '\x1A';
    auto widen = [](std::string_view head) -> std::size_t {
        return head.front() == ' ' ? std::string::npos : 6;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = bytes[random() % (i % 2 == 0 ? bytes.size() - 1 : bytes.size())];
        for (LineKeep keep : {LineKeep{}, LineKeep{3}, LineKeep{3, widen}}) {
            EXPECT_EQ(readAll(text, 4096, keep), readAll(text, 1, keep))
                << testing::PrintToString(text);
        }
    }
}

TEST(LineReader, ReadingPastTheEndIsError62) {
    for (std::string bytes : {"", "\x1A",
                              "\x1A"
                              "after"}) {
        LineReader reader(std::make_unique<ChunkedText>(bytes, 4096, "C:\\EMPTY.CFG"));
        EXPECT_TRUE(reader.atEnd());
        try {
            reader.readLine();
            FAIL() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(error.code(), 62);
            EXPECT_EQ(std::string(error.detail()),
                      "reading a line of C:\\EMPTY.CFG (host path /host/file): the file has no "
                      "more lines");
        }
    }
    // The same error must come after lines have been read, not just from a file that had none.
    LineReader twoLines(std::make_unique<ChunkedText>("1\r\n2\r\n", 4096));
    twoLines.readLine();
    twoLines.readLine();
    EXPECT_THROW(twoLines.readLine(), RunError);
}

}  // namespace
}  // namespace nodalyx
