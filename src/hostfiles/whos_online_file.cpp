/*
 * Takes a signed 16-bit index and a one-byte status from fixed offsets in a record.
 */
#include "hostfiles/whos_online_file.h"

#include "hostfiles/little_endian.h"

namespace nodalyx {

WhosOnlineEntry decodeWhosOnlineRecord(const WhosOnlineRecordBytes& record) {
    return {signed16At(record, whosOnline::userIndexOffset),
            static_cast<char>(record[whosOnline::statusCodeOffset])};
}

}  // namespace nodalyx
