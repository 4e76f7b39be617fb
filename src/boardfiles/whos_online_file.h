// The who's-online file (sfwhoson.dat): one record per node naming its caller and status.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodalyx {

/// sfwhoson.dat, the BBS's who's-online file in its work directory: one 6-byte record per
/// node, record n for node n, no header.
namespace whosOnline {
inline constexpr std::string_view fileName = "\\sfwhoson.dat";
inline constexpr std::size_t recordLength = 6;
inline constexpr std::size_t userIndexOffset = 0;   // signed 16-bit, -1 (any negative): nobody
inline constexpr std::size_t statusCodeOffset = 2;  // NUL or a letter
}  // namespace whosOnline

using WhosOnlineRecordBytes = std::array<unsigned char, whosOnline::recordLength>;

/// What the who's-online file says of one node.
struct WhosOnlineEntry {
    std::int16_t userIndex = 0;  ///< record index into the user file, counted from 0
    char statusCode = '\0';
};

WhosOnlineEntry decodeWhosOnlineRecord(const WhosOnlineRecordBytes& record);

/// The byte offset of node n's record.
inline std::uint64_t whosOnlineOffset(int node) {
    return static_cast<std::uint64_t>(node - 1) * whosOnline::recordLength;
}

/// WORKPATH followed directly by "\sfwhoson.dat".
inline std::string whosOnlinePath(std::string_view workPath) {
    return std::string(workPath) + std::string(whosOnline::fileName);
}

}  // namespace nodalyx
