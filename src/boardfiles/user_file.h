// The user file (sfusers.dat): its records and the fields a run reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodalyx {

/// sfusers.dat, the BBS's user file in its work directory: 315-byte records, record r (from 1)
/// at offset (r - 1) x 315; the user with index i is record i + 1.
namespace userFile {
inline constexpr std::string_view fileName = "\\sfusers.dat";
inline constexpr std::size_t recordLength = 315;
inline constexpr std::size_t nameOffset = 0;       // length byte, then 30 characters
inline constexpr std::size_t locationOffset = 31;  // length byte, then 30 characters
inline constexpr std::size_t textWidth = 30;
inline constexpr std::size_t securityLevelOffset = 114;  // signed 16-bit
inline constexpr std::size_t callCountOffset = 132;      // signed 16-bit
inline constexpr int largestRecordNumber = 32767;
}  // namespace userFile

using UserRecordBytes = std::array<unsigned char, userFile::recordLength>;

/// A text of a user record as it shows, in a field as wide as the record's: its characters,
/// control bytes made spaces, then spaces to the field's width.
struct UserText {
    std::array<char, userFile::textWidth> field{};
    std::size_t length = 0;  ///< how many characters the text has, at most textWidth

    std::string_view view() const { return {field.data(), length}; }
    /// The whole field, the text and the spaces after it.
    std::string_view fieldView() const { return {field.data(), field.size()}; }
    bool operator==(std::string_view text) const { return view() == text; }
};

/// The fields of a user record that the display shows.
struct UserRecord {
    UserText name;      ///< up to 30 characters, control bytes made spaces
    UserText location;  ///< likewise
    std::int16_t securityLevel = 0;
    std::int16_t callCount = 0;
};

/// Decodes a record. A text is its length byte's count of characters, all 30 when the length
/// byte says more.
UserRecord decodeUserRecord(const UserRecordBytes& record);

/// The byte offset of the record of the user with index `userIndex` (0 or more).
inline std::uint64_t userRecordOffset(int userIndex) {
    return static_cast<std::uint64_t>(userIndex) * userFile::recordLength;
}

/// WORKPATH followed directly by "\sfusers.dat".
inline std::string userFilePath(std::string_view workPath) {
    return std::string(workPath) + std::string(userFile::fileName);
}

}  // namespace nodalyx
