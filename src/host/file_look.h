// What polling compares of a watched file, and when it compares the file's content too: shares
// may keep whole-second (or two-second) times, so two writes of the same size within one such
// second leave the same stamp; and the stamps of a remote file system may be late.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace nodalyx {

/// Times as nanoseconds since 1970, on the host's clock (a look) or the file server's (a file).
using Nanoseconds = std::int64_t;

/// `count` units of `unit` nanoseconds and `extra` nanoseconds, held within what Nanoseconds
/// holds: a file's time may be set to any year.
Nanoseconds nanosecondsOf(std::int64_t count, std::int64_t unit, std::int64_t extra = 0);

/// What the system says of a file without reading it.
struct FileStamp {
    bool exists = false;
    Nanoseconds modified = 0;
    std::uint64_t size = 0;
    std::uint64_t volume = 0;  ///< with `index`, the file's identity: a file renamed into place
    std::uint64_t index = 0;   ///< is another file, even with the same time and size
    bool operator==(const FileStamp&) const = default;
};

/// One look at a watched file: its stamp, the host's time of the look, and the digest of its
/// content when the look read it.
struct FileLook {
    FileStamp stamp;
    Nanoseconds lookedAt = 0;
    std::optional<std::uint64_t> digest;
};

/// A file modified within this time before a look may be written again without its
/// modification time changing.
inline constexpr Nanoseconds sameStampWindow = 2'000'000'000;

/// Where stamps may be late (a remote folder), files up to this size are read at every look.
/// The who's-online file, DOOR.SYS and the configuration are far smaller; a large user file is
/// compared by its stamp.
inline constexpr std::uint64_t smallFileBytes = std::uint64_t{64} * 1024;

/// No file longer than this is read: the largest user file (32767 records of 315 bytes) is
/// about 10 MB, and a huge file made to stall the watcher is compared by its stamp.
inline constexpr std::uint64_t largestReadFile = std::uint64_t{16} * 1024 * 1024;

/// Whether the look at `at` reads the file's content: a small file where stamps may be late,
/// always; any file modified within two seconds of this look or of the last one, so that the
/// next look, or this one, can compare content. Never a file longer than largestReadFile.
bool readsContent(const FileLook& last, const FileStamp& now, Nanoseconds at, bool stampsLate);

/// Whether the file changed between two looks: where both read the content, when it differs
/// (or the file came or went); otherwise when the stamp differs.
bool changedBetween(const FileLook& last, const FileLook& now);

/// The digest of a file's content, fed in pieces of any size: the same bytes give the same
/// digest however they were cut.
class ContentDigest {
public:
    void add(std::span<const unsigned char> bytes);
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ULL;  // FNV-1a, 64 bits
};

}  // namespace nodalyx
