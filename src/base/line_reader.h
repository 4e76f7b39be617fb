// The line reader: a text file read line by line by the BASIC run time's rules (CR LF, Ctrl-Z).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace nodalyx {

/// How much of a line to keep: `keep` characters, and when `widen` is given, once the line
/// has that many, as many as `widen` says for a line beginning so. What is not kept is still
/// read and counted (LineReader::lineLength).
struct LineKeep {
    std::size_t keep = std::string::npos;
    std::size_t (*widen)(std::string_view head) = nullptr;
};

/// Reads a text file line by line as the BBS's BASIC does. A CR ends a line and is not part
/// of it; an LF right after that CR goes with it. An LF that does not follow a line-ending CR
/// is text, and so is a CR right after such an LF, so a file with LF-only line ends reads as
/// one line. NUL characters are dropped, a Ctrl-Z is the end of the file, and the end of the
/// file ends the last line. Locks are asked about over the bytes each line consumed, never
/// over bytes read ahead and not used.
class LineReader {
public:
    explicit LineReader(std::unique_ptr<TextFile> file);

    /// The next line, all of it or as much as `keep` says, valid until the reader is used
    /// again. Throws RunError 62 (input past end of file) when nothing is left.
    std::string_view nextLine(LineKeep keep = {});
    /// The same, as a text of its own.
    std::string readLine(LineKeep keep = {}) { return std::string(nextLine(keep)); }

    /// The length of the line last read, its characters not kept included.
    std::uint64_t lineLength() const { return lineLength_; }
    /// That length without the spaces at its end.
    std::uint64_t lineLengthWithoutTrailingSpaces() const { return trimmedLength_; }

    /// Whether the file has ended: no character left, or the next one is a Ctrl-Z.
    bool atEnd();

    /// Whether the lines read so far held a CR, and an LF, anywhere: a file with LF line ends
    /// and no CR was saved for another system, and all of it is one line.
    bool sawCarriageReturn() const { return sawCarriageReturn_; }
    bool sawLineFeed() const { return sawLineFeed_; }

private:
    static constexpr int endOfFile = -1;
    int peekByte();
    int nextByte();
    std::uint64_t consumed() const { return bufferOffset_ + begin_; }
    std::string_view takeLine(LineKeep keep);
    void gather(std::string_view text, LineKeep& keep);

    std::unique_ptr<TextFile> file_;
    std::array<char, 4096> buffer_;  // not cleared: only bytes read into it are used
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t bufferOffset_ = 0;  ///< where in the file buffer_[0] is
    bool ended_ = false;
    std::string gathered_;  ///< the kept part of the line last read
    std::uint64_t lineLength_ = 0;
    std::uint64_t trimmedLength_ = 0;
    bool sawCarriageReturn_ = false;
    bool sawLineFeed_ = false;
};

}  // namespace nodalyx
