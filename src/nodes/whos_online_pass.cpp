#include "boardfiles/whos_online_file.h"
#include "nodes/node_passes.h"

#include <algorithm>
#include <array>
#include <span>

namespace nodalyx {

namespace {

/// How many nodes the run takes from the file: every whole number from 1 to NUMNODES, at most
/// as many as the table holds.
int nodesInFile(float numNodes) {
    if (!(numNodes >= 1)) return 0;
    return numNodes >= maxNodes ? maxNodes : static_cast<int>(numNodes);
}

}  // namespace

void readWhosOnline(FileSystem& fs, RunState& state) {
    auto file = fs.openRecordFile(whosOnlinePath(state.settings.WORKPATH));
    const int nodes = nodesInFile(state.settings.NUMNODES);
    // Every record the run needs in one read; locks are asked about over exactly those bytes.
    std::array<unsigned char, maxNodes * whosOnline::recordLength> records;
    const std::span<unsigned char> needed(
        records.data(), static_cast<std::size_t>(nodes) * whosOnline::recordLength);
    if (nodes > 0) file->read(0, needed);
    for (int n = 1; n <= nodes; ++n) {
        WhosOnlineRecordBytes record;
        std::copy_n(needed.begin() + static_cast<std::ptrdiff_t>(whosOnlineOffset(n)),
                    record.size(), record.begin());
        WhosOnlineEntry entry = decodeWhosOnlineRecord(record);
        NodeRow& row = state.nodes.row(n);
        row.userIndex = entry.userIndex;
        row.statusCode.store(std::string_view(&entry.statusCode, 1));
    }
}

}  // namespace nodalyx
