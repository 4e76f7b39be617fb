// The check's last step: each run it stands for tried as a preview on the board with its
// writes probed, and each failure that no finding before it explains.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_inspector.h"
#include "base/file_system.h"
#include "check/configuration_check.h"
#include "run/preview.h"

namespace nodalyx {

/// What the findings so far explain of a run's failure: the files and folders they are about
/// (a failure on one of them, or on a file below one of those folders, follows from them),
/// and the codes of failures on no file (a title too long: 5).
class ExplainedFailures {
public:
    explicit ExplainedFailures(std::vector<int> codes) : codes_(std::move(codes)) {}
    void add(const std::string& path);
    void add(int code) { codes_.push_back(code); }
    bool explains(const Preview& preview) const;

private:
    std::vector<std::string> paths_;
    std::vector<int> codes_;
};

/// Failures of several nodes, the nodes that fail with the same text together, in the order
/// each text was first met.
class NodeFailures {
public:
    void add(const std::string& text, float node);
    const std::vector<std::pair<std::string, std::vector<float>>>& byText() const {
        return byText_;
    }

private:
    std::vector<std::pair<std::string, std::vector<float>>> byText_;
};

/// "node 1" or "nodes 1, 2 and 3", with the words `one` and `many` before the numbers.
std::string nodesText(const std::vector<float>& nodes, std::string_view one, std::string_view many);

/// Tries the run of each of `nodes` as a preview, its writes probed by `probe`, and returns an
/// error for each failure that `explained` does not explain, the nodes that fail alike in one.
std::vector<Finding> tryTheRuns(std::string_view configPath, const std::vector<float>& nodes,
                                FileSystem& fs, FileInspector& probe,
                                const ExplainedFailures& explained);

}  // namespace nodalyx
