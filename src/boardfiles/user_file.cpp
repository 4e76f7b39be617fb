#include "boardfiles/user_file.h"

#include <algorithm>

#include "boardfiles/caller_text.h"
#include "boardfiles/little_endian.h"

namespace nodalyx {

namespace {

std::string lengthByteText(const UserRecordBytes& record, std::size_t offset) {
    std::size_t length = std::min<std::size_t>(record[offset], userFile::textWidth);
    const char* chars = reinterpret_cast<const char*>(record.data() + offset + 1);
    return callerText(std::string_view(chars, length));
}

}  // namespace

UserRecord decodeUserRecord(const UserRecordBytes& record) {
    return {lengthByteText(record, userFile::nameOffset),
            lengthByteText(record, userFile::locationOffset),
            signed16At(record, userFile::securityLevelOffset),
            signed16At(record, userFile::callCountOffset)};
}

}  // namespace nodalyx
