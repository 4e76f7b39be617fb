/*
 * Previews the run of each node and turns the unexplained failures into findings. A failed preview
 * goes first to ExplainedFailures, which drops it when an earlier finding covers it; the rest are
 * grouped by message in NodeFailures, so one fault shared by many nodes gives one finding.
 */
#include "check/run_trials.h"

#include <algorithm>

#include "console/console.h"
#include "display/display_layout.h"

namespace nodalyx {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

/// Whether `path` is `place` or lies below the folder `place`, both as the configuration
/// writes them.
bool isAtOrBelow(std::string_view path, std::string_view place) {
    // The prefix must end at a path boundary: "C:\BBS" covers "C:\BBS\X" but not "C:\BBS2". The
    // comparison is exact, letter case included.
    if (place.empty() || !path.starts_with(place)) return false;
    return path.size() == place.size() || isSeparator(place.back()) ||
           isSeparator(path[place.size()]);
}

}  // namespace

void ExplainedFailures::add(const std::string& path) {
    if (!path.empty()) paths_.push_back(path);
}

bool ExplainedFailures::explains(const Preview& preview) const {
    // The codes count only for a failure without a path; one that names a path must match a place,
    // even if its code is listed.
    if (preview.failedPath.empty()) {
        return std::find(codes_.begin(), codes_.end(), preview.outcome.errorCode) != codes_.end();
    }
    return std::any_of(paths_.begin(), paths_.end(), [&](const std::string& place) {
        return isAtOrBelow(preview.failedPath, place);
    });
}

void NodeFailures::add(const std::string& text, float node) {
    // A linear search over a vector keeps the order of first meeting, which a sorted map would
    // lose.
    auto same = std::find_if(byText_.begin(), byText_.end(),
                             [&](const auto& entry) { return entry.first == text; });
    if (same == byText_.end()) {
        byText_.push_back({text, {node}});
    } else {
        same->second.push_back(node);
    }
}

std::string nodesText(const std::vector<float>& nodes, std::string_view one,
                      std::string_view many) {
    std::string text(nodes.size() == 1 ? one : many);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The first position is tested before the last because a single node is both. Three nodes
        // get " ", ", " and " and " in turn.
        text += i == 0 ? " " : i + 1 == nodes.size() ? " and " : ", ";
        text += nodeText(nodes[i]);
    }
    return text;
}

std::vector<Finding> tryTheRuns(std::string_view configPath, const std::vector<float>& nodes,
                                FileSystem& fs, FileInspector& probe,
                                const ExplainedFailures& explained) {
    NodeFailures failures;
    for (float n : nodes) {
        // A new Console for each node keeps one preview's output from reaching the next.
        Console scratch;
        Preview preview = previewNode(configPath, n, fs, scratch, &probe);
        if (preview.outcome.exitStatus == Outcome::written || explained.explains(preview)) continue;
        std::string diagnostic = preview.outcome.diagnostic;
        if (diagnostic.starts_with("nodalyx: ")) diagnostic.erase(0, 9);
        failures.add(diagnostic, n);
    }
    std::vector<Finding> findings;
    for (const auto& [text, failed] : failures.byText()) {
        std::string who = nodesText(failed, "a run for node", "the runs for nodes");
        findings.push_back({0, Finding::Severity::error,
                            who + (failed.size() == 1 ? " fails: " : " fail: ") + text});
    }
    return findings;
}

}  // namespace nodalyx
