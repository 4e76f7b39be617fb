#include "boardfiles/user_file.h"

#include <algorithm>
#include <cstring>

#include "boardfiles/caller_text.h"
#include "boardfiles/little_endian.h"

namespace nodalyx {

namespace {

/// The text whose length byte is at `offset`: the length byte's count of characters, all 30
/// when the length byte says more. The whole field is copied and made safe at once, and
/// spaces take the place of what lies after the text.
UserText lengthByteText(const UserRecordBytes& record, std::size_t offset) {
    const std::size_t length = std::min<std::size_t>(record[offset], userFile::textWidth);
    UserText text;
    text.length = length;
    std::memcpy(text.field.data(), record.data() + offset + 1, text.field.size());
    makeCallerTextSafe(text.field);
    std::fill(text.field.begin() + static_cast<std::ptrdiff_t>(length), text.field.end(), ' ');
    return text;
}

}  // namespace

UserRecord decodeUserRecord(const UserRecordBytes& record) {
    return {lengthByteText(record, userFile::nameOffset),
            lengthByteText(record, userFile::locationOffset),
            signed16At(record, userFile::securityLevelOffset),
            signed16At(record, userFile::callCountOffset)};
}

}  // namespace nodalyx
