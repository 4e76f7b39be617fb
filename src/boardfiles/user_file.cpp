#include "boardfiles/user_file.h"

#include <algorithm>
#include <cstring>

#include "boardfiles/caller_text.h"
#include "boardfiles/little_endian.h"

namespace nodalyx {

namespace {

/// The text whose length byte is at `offset`: the whole field made safe at once, and the
/// length byte's count of its characters, all of them when the length byte says more.
UserText lengthByteText(const UserRecordBytes& record, std::size_t offset) {
    UserText text;
    std::memcpy(text.field.data(), record.data() + offset + 1, text.field.size());
    makeCallerTextSafe(text.field);
    text.length = std::min<std::size_t>(record[offset], userFile::textWidth);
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
