/*
 * Takes a record's user index from bytes 0 and 1 and its status code from byte 2.
 */
#include "boardfiles/whos_online_file.h"

#include "boardfiles/little_endian.h"

namespace nodalyx {

WhosOnlineEntry decodeWhosOnlineRecord(const WhosOnlineRecordBytes& record) {
    return {signed16At(record, whosOnline::userIndexOffset),
            static_cast<char>(record[whosOnline::statusCodeOffset])};
}

}  // namespace nodalyx
