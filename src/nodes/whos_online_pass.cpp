#include "boardfiles/whos_online_file.h"
#include "nodes/node_passes.h"

namespace nodalyx {

void readWhosOnline(FileSystem& fs, RunState& state) {
    auto file = fs.openRecordFile(whosOnlinePath(state.settings.WORKPATH));
    const float numNodes = state.settings.NUMNODES;
    for (int n = 1; n <= numNodes; ++n) {
        WhosOnlineRecordBytes record;
        file->read(whosOnlineOffset(n), record);
        WhosOnlineEntry entry = decodeWhosOnlineRecord(record);
        NodeRow& row = state.nodes.row(n);
        row.userIndex = entry.userIndex;
        row.statusCode.store(std::string_view(&entry.statusCode, 1));
    }
}

}  // namespace nodalyx
