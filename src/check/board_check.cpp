#include "check/board_check.h"

#include <algorithm>
#include <cmath>

#include "base/line_reader.h"
#include "base/run_error.h"
#include "boardfiles/door_sys.h"
#include "boardfiles/user_file.h"
#include "boardfiles/whos_online_file.h"
#include "check/check_listing.h"
#include "config/column_mode.h"
#include "display/display_layout.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"
#include "nodes/run_state.h"
#include "run/command_line.h"
#include "run/preview.h"
#include "run/read_only_file_system.h"

namespace nodalyx {

namespace {

using Severity = Finding::Severity;

constexpr std::size_t largestChecked = 1 << 20;  // a configuration file is a few hundred bytes
constexpr int rateLines = 2;                     // DOOR.SYS lines the speed column reads
constexpr int callerLines = 16;                  // DOOR.SYS lines a caller logging on needs

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

class BoardChecker {
public:
    BoardChecker(const ConfigurationReading& reading, std::optional<double> node, FileSystem& fs,
                 FileInspector& inspector, std::vector<Finding>& findings)
        : reading_(reading),
          settings_(reading.configuration.settings),
          node_(node),
          fs_(fs),
          view_(fs),
          inspector_(inspector),
          findings_(findings) {
        float n = settings_.NUMNODES;
        nodeCountUsable_ = !std::isinf(n) && n < maxNodes + 1;
        if (node_) commandNode_ = commandNodeOf(*node_);
    }

    void check(std::string_view configPath);

private:
    void add(int line, Severity severity, std::string text) {
        findings_.push_back({line, severity, std::move(text)});
    }
    int lineOf(const std::string& key) const {
        auto found = reading_.settingLine.find(key);
        return found == reading_.settingLine.end() ? 0 : found->second;
    }
    std::vector<int> nodes() const {
        std::vector<int> list;
        for (int n = 1; nodeCountUsable_ && n <= settings_.NUMNODES; ++n)
            list.push_back(n);
        return list;
    }
    /// The nodes whose runs the check stands for: the one named, else every node.
    std::vector<float> checkedNodes() const {
        if (node_) return {commandNode_};
        std::vector<float> list;
        for (int n : nodes())
            list.push_back(static_cast<float>(n));
        return list;
    }
    std::string hostNote(std::string_view path) {
        try {
            return " (host path " + shownText(fs_.hostPathOf(path)) + ")";
        } catch (const RunError& error) {
            return " (" + describe(error) + ")";
        }
    }

    void checkCommandNode();
    bool folderThere(const std::string& folder, int line, Severity severity,
                     const std::string& what);
    void checkCaseVariants(const std::string& path, int line);
    void checkWorkPath();
    void checkDisplayPath();
    void checkDoorSysFiles();
    void checkDoorSys(int node, int linesNeeded, Severity severity, const std::string& why);
    void tryTheRuns(std::string_view configPath);

    const ConfigurationReading& reading_;
    const Settings& settings_;
    std::optional<double> node_;
    float commandNode_ = 0;
    FileSystem& fs_;
    ReadOnlyFileSystem view_;
    FileInspector& inspector_;
    std::vector<Finding>& findings_;
    bool nodeCountUsable_ = false;
    bool whosOnlineRead_ = false;
    RunState state_;
};

void BoardChecker::check(std::string_view configPath) {
    std::vector<std::string> variants = inspector_.caseVariants(configPath);
    if (variants.size() > 1) {
        add(0, Severity::warning,
            "several files have this name without regard to case: " + listed(variants));
    }
    state_.applyConfiguration(reading_.configuration);
    if (node_) state_.commandNode = commandNode_;
    checkCommandNode();
    checkWorkPath();
    checkDisplayPath();
    checkDoorSysFiles();
    bool errors = std::any_of(findings_.begin(), findings_.end(),
                              [](const Finding& f) { return f.severity == Severity::error; });
    if (!errors) tryTheRuns(configPath);
}

void BoardChecker::checkCommandNode() {
    if (!node_) return;
    std::string text = nodeText(commandNode_);
    if (commandNode_ == 0) {
        add(0, Severity::error,
            "node number 0 (or no number): a run refuses it with the Number Of Nodes Improperly "
            "Defined screen");
    } else if (commandNode_ < 1 || commandNode_ != std::floor(commandNode_)) {
        add(lineOf("NUMNODES"), Severity::warning,
            "node " + text + " is no node of the board; its display files are named sfnod" + text +
                ".bbs and sfnod" + text + ".clr");
    } else if (nodeCountUsable_ && lineOf("NUMNODES") != 0 && commandNode_ > settings_.NUMNODES) {
        add(lineOf("NUMNODES"), Severity::warning,
            "node " + text + " is above NUMNODES (" + nodeText(settings_.NUMNODES) +
                "): the run writes display files for a node the board does not show");
    }
}

bool BoardChecker::folderThere(const std::string& folder, int line, Severity severity,
                               const std::string& what) {
    std::string variable = inspector_.unmappedDriveVariable(folder);
    if (!variable.empty()) {
        std::string drive = variable.substr(variable.size() - 1) + ":";
        add(line, severity,
            what + " " + shownText(folder) + ": drive " + drive + " is not mapped; set " +
                variable + " to the host directory that holds drive " + drive);
        return false;
    }
    if (!inspector_.isDirectory(folder)) {
        add(line, severity,
            what + " " + shownText(folder) + " is missing or not a directory" + hostNote(folder));
        return false;
    }
    return true;
}

void BoardChecker::checkCaseVariants(const std::string& path, int line) {
    std::vector<std::string> variants = inspector_.caseVariants(path);
    if (variants.size() < 2) return;
    add(line, Severity::warning,
        "several files match " + shownText(path) + " without regard to case (" + listed(variants) +
            "): a run uses the exact name, else the first of them, while DOS and the BBS may "
            "see another");
}

void BoardChecker::checkWorkPath() {
    const std::string& work = settings_.WORKPATH;
    int line = lineOf("WORKPATH");
    if (!folderThere(work.empty() ? "\\" : work, line, Severity::error, "WORKPATH")) return;
    checkCaseVariants(whosOnlinePath(work), line);
    checkCaseVariants(userFilePath(work), line);
    if (!nodeCountUsable_) return;
    try {
        readWhosOnline(view_, state_);
        whosOnlineRead_ = true;
        view_.openRecordFile(userFilePath(work));
    } catch (const RunError& error) {
        add(line, Severity::error, "a run cannot read the board's files: " + describe(error));
    }
}

void BoardChecker::checkDisplayPath() {
    const std::string& display = settings_.DISPPATH;
    int line = lineOf("DISPPATH");
    std::string folder = display.empty() ? "\\" : display;
    if (!folderThere(folder, line, Severity::error, "DISPPATH")) return;
    if (!inspector_.isWritableDirectory(folder)) {
        add(line, Severity::error,
            "DISPPATH " + shownText(folder) + " is not writable for this user" + hostNote(folder) +
                ": a run cannot write the display files");
    }
    for (float n : checkedNodes()) {
        for (std::string_view kind : {".bbs", ".clr"}) {
            std::string file = display + "\\sfnod" + nodeText(n) + std::string(kind);
            checkCaseVariants(file, line);
            if (inspector_.isReadOnlyFile(file)) {
                add(line, Severity::error,
                    shownText(file) + " is read-only" + hostNote(file) +
                        ": a run refuses to replace it (Undefined Error)");
            }
        }
    }
}

void BoardChecker::checkDoorSysFiles() {
    if (!whosOnlineRead_) return;
    double hidden = hiddenIndexOf(settings_);
    bool speed = columnModeOf(settings_) == ColumnMode::speed;
    for (int n : nodes()) {
        float runFor = node_ ? commandNode_ : static_cast<float>(n);
        std::string node = std::to_string(n);
        NodeCase now = nodeCaseOf(state_.nodes.row(n).userIndex, n, runFor, hidden);
        if (now == NodeCase::callerLoggingOn) {
            checkDoorSys(n, callerLines, Severity::error,
                         "the caller logging on at node " + node + " is read from it");
        } else if (now == NodeCase::visibleCaller && speed) {
            checkDoorSys(n, rateLines, Severity::error,
                         "the speed of node " + node + "'s caller is read from it");
        } else if (hidden != -1 && runFor == static_cast<float>(n)) {
            checkDoorSys(n, callerLines, Severity::warning,
                         "node " + node + "'s own run reads it while a caller is logging on");
        } else if (speed) {
            checkDoorSys(n, rateLines, Severity::warning,
                         "the speed column reads it while node " + node + " has a caller");
        }
    }
}

void BoardChecker::checkDoorSys(int node, int linesNeeded, Severity severity,
                                const std::string& why) {
    std::string key = std::string("NODPAT") + (node < 10 ? "0" : "") + std::to_string(node);
    int line = lineOf(key);
    const std::string& folder = reading_.configuration.node(node).nodePath;
    if (folder.empty()) {
        add(line, severity,
            key + " is not set, so node " + std::to_string(node) +
                "'s DOOR.SYS is looked for in the root directory of the current drive; " + why);
        return;
    }
    if (!folderThere(folder, line, severity, key)) return;
    // Not needed yet: the BBS writes a node's DOOR.SYS when a caller comes; its folder must be
    // there all the same.
    if (severity == Severity::warning) return;
    std::string door = doorSysPath(folder);
    checkCaseVariants(door, line);
    try {
        LineReader reader(fs_.openTextFile(door));
        int count = 0;
        for (; count < linesNeeded && !reader.atEnd(); ++count)
            reader.readLine();
        if (count < linesNeeded) {
            add(line, severity,
                shownText(door) + " has " + std::to_string(count) + " lines where " +
                    std::to_string(linesNeeded) + " are needed: " + why +
                    ", and a run ends with error 62 (input past end of file)");
        }
    } catch (const RunError& error) {
        std::string what = error.code() == errc::fileNotFound ? " is missing" : " cannot be read";
        add(line, severity, shownText(door) + what + "; " + why + ": " + describe(error));
    }
}

/// What no rule above foresaw: each run the check stands for, made on a read-only view.
void BoardChecker::tryTheRuns(std::string_view configPath) {
    for (float n : checkedNodes()) {
        Console scratch;
        Preview preview = previewNode(configPath, n, fs_, scratch);
        if (preview.outcome.exitStatus == Outcome::written) continue;
        std::string diagnostic = preview.outcome.diagnostic;
        if (diagnostic.starts_with("nodalyx: ")) diagnostic.erase(0, 9);
        add(0, Severity::error, "a run for node " + nodeText(n) + " fails: " + diagnostic);
        return;
    }
}

CheckReport report(std::string_view configPath, std::vector<Finding> findings) {
    CheckReport result;
    result.exitStatus = findings.empty() ? 0 : 1;
    result.text = formatFindings(configPath, findings);
    result.findings = std::move(findings);
    return result;
}

/// The configuration file's bytes, at most the first mebibyte of them.
std::string readConfigurationBytes(FileSystem& fs, std::string_view configPath, bool& cut) {
    std::unique_ptr<TextFile> file = fs.openTextFile(configPath);
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < largestChecked) {
        std::size_t n = file->read(buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    cut = bytes.size() >= largestChecked;
    if (cut) bytes.resize(largestChecked);
    return bytes;
}

}  // namespace

CheckReport checkBoard(std::string_view configPath, std::optional<double> node, FileSystem& fs,
                       FileInspector& inspector) {
    std::vector<Finding> findings;
    std::string whyNot;
    if (!fs.findOrdinaryFile(configPath, &whyNot)) {
        findings.push_back({0, Severity::error, "configuration file not found: " + whyNot});
        return report(configPath, std::move(findings));
    }
    std::string bytes;
    bool cut = false;
    try {
        bytes = readConfigurationBytes(fs, configPath, cut);
    } catch (const RunError& error) {
        findings.push_back({0, Severity::error, "a run cannot read it: " + describe(error)});
        return report(configPath, std::move(findings));
    }
    ConfigurationReading reading = checkConfigurationText(bytes);
    findings = reading.findings;
    if (cut) findings.push_back({0, Severity::warning, "only its first MiB was checked"});
    if (reading.readable) {
        BoardChecker(reading, node, fs, inspector, findings).check(configPath);
    }
    return report(configPath, std::move(findings));
}

}  // namespace nodalyx
