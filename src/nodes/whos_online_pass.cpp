#include "boardfiles/whos_online_file.h"
#include "nodes/node_passes.h"

#include <algorithm>
#include <vector>

namespace nodalyx {

void readWhosOnline(FileSystem& fs, RunState& state) {
    auto file = fs.openRecordFile(whosOnlinePath(state.settings.WORKPATH));
    const float numNodes = state.settings.NUMNODES;
    int nodes = 0;
    while (nodes + 1 <= numNodes && nodes < maxNodes)
        ++nodes;
    // Every record the run needs in one read; locks are asked about over exactly those bytes.
    std::vector<unsigned char> records(static_cast<std::size_t>(nodes) * whosOnline::recordLength);
    if (nodes > 0) file->read(0, records);
    for (int n = 1; n <= nodes; ++n) {
        WhosOnlineRecordBytes record;
        std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(whosOnlineOffset(n)),
                    record.size(), record.begin());
        WhosOnlineEntry entry = decodeWhosOnlineRecord(record);
        NodeRow& row = state.nodes.row(n);
        row.userIndex = entry.userIndex;
        row.statusCode.store(std::string_view(&entry.statusCode, 1));
    }
}

}  // namespace nodalyx
