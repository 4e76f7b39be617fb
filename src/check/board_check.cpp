#include "check/board_check.h"

#include <algorithm>
#include <cmath>

#include "base/line_reader.h"
#include "base/run_error.h"
#include "boardfiles/door_sys.h"
#include "boardfiles/user_file.h"
#include "boardfiles/whos_online_file.h"
#include "check/check_listing.h"
#include "check/run_trials.h"
#include "config/column_mode.h"
#include "display/display_layout.h"
#include "nodes/node_case.h"
#include "nodes/node_passes.h"
#include "nodes/run_state.h"
#include "run/command_line.h"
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

std::string perNodeKey(std::string_view prefix, int node) {
    return std::string(prefix) + (node < 10 ? "0" : "") + std::to_string(node);
}

class BoardChecker {
public:
    BoardChecker(const ConfigurationReading& reading, std::optional<double> node, FileSystem& fs,
                 FileInspector& inspector, std::vector<Finding>& findings)
        : reading_(reading),
          settings_(reading.configuration.settings),
          node_(node),
          fs_(fs),
          view_(fs, &inspector),
          inspector_(inspector),
          findings_(findings),
          explained_(reading.runFailures) {
        float n = settings_.NUMNODES;
        nodeCountUsable_ = !std::isinf(n) && n < maxNodes + 1;
        if (node_) commandNode_ = commandNodeOf(*node_);
    }

    void check(std::string_view configPath);

private:
    /// A finding about the setting `key` (empty for none), left to its cause when a run does
    /// not read that setting as written.
    void add(const std::string& key, int line, Severity severity, std::string text) {
        addFollowing(reading_, findings_, key, {line, severity, std::move(text)});
    }
    /// An error about what a run meets at `path` (a file, or a folder and all below it).
    void addError(const std::string& key, int line, std::string text, const std::string& path) {
        add(key, line, Severity::error, std::move(text));
        explained_.add(path);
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
    /// The nodes whose runs the check stands for: the one named (none for 0, which a run
    /// refuses at once), else every node.
    std::vector<float> checkedNodes() const {
        if (node_)
            return commandNode_ == 0 ? std::vector<float>() : std::vector<float>{commandNode_};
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
    /// Runs one step of a run on the view; its failure, if any, is returned and what it
    /// explains is kept: the file it failed on, or its code when it failed on no file.
    template <typename Step>
    std::optional<RunError> attempt(Step step) {
        view_.noteFailure({});
        try {
            step();
            return std::nullopt;
        } catch (const RunError& error) {
            if (view_.failedPath().empty()) {
                explained_.add(error.code());
            } else {
                explained_.add(view_.failedPath());
            }
            return error;
        }
    }

    void checkCommandNode();
    bool folderThere(const std::string& key, const std::string& folder, int line,
                     Severity severity);
    void checkCaseVariants(const std::string& path, int line);
    void checkWorkPath();
    void readCallerRecords(int line);
    void checkDisplayPath();
    void checkDoorSysFiles();
    void checkDoorSys(int node, int linesNeeded, Severity severity, const std::string& why);
    int linesOf(const std::string& door);

    const ConfigurationReading& reading_;
    const Settings& settings_;
    std::optional<double> node_;
    float commandNode_ = 0;
    FileSystem& fs_;
    ReadOnlyFileSystem view_;  ///< the run's reads, its writes probed
    FileInspector& inspector_;
    std::vector<Finding>& findings_;
    ExplainedFailures explained_;
    bool nodeCountUsable_ = false;
    bool whosOnlineRead_ = false;
    RunState state_;
};

void BoardChecker::check(std::string_view configPath) {
    std::vector<std::string> variants = inspector_.caseVariants(configPath);
    if (variants.size() > 1) {
        add({}, 0, Severity::warning,
            "several files have this name without regard to case: " + listed(variants));
    }
    state_.applyConfiguration(reading_.configuration);
    if (node_) state_.commandNode = commandNode_;
    checkCommandNode();
    checkWorkPath();
    checkDisplayPath();
    checkDoorSysFiles();
    for (Finding& finding : tryTheRuns(configPath, checkedNodes(), fs_, inspector_, explained_))
        findings_.push_back(std::move(finding));
}

void BoardChecker::checkCommandNode() {
    if (!node_) return;
    std::string text = nodeText(commandNode_);
    if (commandNode_ == 0) {
        add({}, 0, Severity::error,
            "node number 0 (or no number): a run refuses it with the Number Of Nodes Improperly "
            "Defined screen");
    } else if (commandNode_ < 1 || commandNode_ != std::floor(commandNode_)) {
        add("NUMNODES", lineOf("NUMNODES"), Severity::warning,
            "node " + text + " is no node of the board; its display files are named sfnod" + text +
                ".bbs and sfnod" + text + ".clr");
    } else if (nodeCountUsable_ && lineOf("NUMNODES") != 0 && commandNode_ > settings_.NUMNODES) {
        add("NUMNODES", lineOf("NUMNODES"), Severity::warning,
            "node " + text + " is above NUMNODES (" + nodeText(settings_.NUMNODES) +
                "): the run writes display files for a node the board does not show");
    }
}

bool BoardChecker::folderThere(const std::string& key, const std::string& folder, int line,
                               Severity severity) {
    std::string variable = inspector_.unmappedDriveVariable(folder);
    if (!variable.empty()) {
        std::string drive = variable.substr(variable.size() - 1) + ":";
        add(key, line, severity,
            key + " " + shownText(folder) + ": drive " + drive + " is not mapped; set " + variable +
                " to the host directory that holds drive " + drive);
        return false;
    }
    if (!inspector_.isDirectory(folder)) {
        add(key, line, severity,
            key + " " + shownText(folder) + " is missing or not a directory" + hostNote(folder));
        return false;
    }
    return true;
}

void BoardChecker::checkCaseVariants(const std::string& path, int line) {
    std::vector<std::string> variants = inspector_.caseVariants(path);
    if (variants.size() < 2) return;
    add({}, line, Severity::warning,
        "several files match " + shownText(path) + " without regard to case (" + listed(variants) +
            "): a run uses the exact name, else the first of them, while DOS and the BBS may "
            "see another");
}

void BoardChecker::checkWorkPath() {
    const std::string& work = settings_.WORKPATH;
    int line = lineOf("WORKPATH");
    if (work.empty()) {
        // "WORKPATH is not set" stands for what a run then meets in the root directory.
        explained_.add(whosOnlinePath(work));
        explained_.add(userFilePath(work));
        return;
    }
    if (!folderThere("WORKPATH", work, line, Severity::error)) {
        explained_.add(work);
        return;
    }
    checkCaseVariants(whosOnlinePath(work), line);
    checkCaseVariants(userFilePath(work), line);
    if (!nodeCountUsable_) return;
    // Each file on its own, so that a problem with one does not hide the other's.
    if (auto failure = attempt([&] { readWhosOnline(view_, state_); })) {
        add("WORKPATH", line, Severity::error,
            "a run cannot read the board's files: " + describe(*failure));
    } else {
        whosOnlineRead_ = true;
    }
    readCallerRecords(line);
}

/// The user file, and the record of each visible caller in it, as the first pass reads them.
void BoardChecker::readCallerRecords(int line) {
    std::unique_ptr<RecordFile> users;
    if (auto failure =
            attempt([&] { users = view_.openRecordFile(userFilePath(settings_.WORKPATH)); })) {
        add("WORKPATH", line, Severity::error,
            "a run cannot read the board's files: " + describe(*failure));
        return;
    }
    if (!whosOnlineRead_) return;
    const double hidden = hiddenIndexOf(settings_);
    NodeFailures failures;
    for (int n : nodes()) {
        NodeRow& row = state_.nodes.row(n);
        // A caller is visible whichever node is the command-line node.
        if (nodeCaseOf(row.userIndex, n, 0, hidden) != NodeCase::visibleCaller) continue;
        if (auto failure = attempt([&] { readUserRecord(*users, row, row.userIndex); })) {
            failures.add(describe(*failure), static_cast<float>(n));
        }
    }
    for (const auto& [text, nodes] : failures.byText()) {
        add("WORKPATH", line, Severity::error,
            "the user record of " + nodesText(nodes, "the caller on node", "the callers on nodes") +
                " cannot be read: " + text);
    }
}

void BoardChecker::checkDisplayPath() {
    const std::string& display = settings_.DISPPATH;
    int line = lineOf("DISPPATH");
    std::vector<std::string> files;
    for (float n : checkedNodes()) {
        for (std::string_view kind : {".bbs", ".clr"})
            files.push_back(display + "\\sfnod" + nodeText(n) + std::string(kind));
    }
    if (display.empty()) {
        // "DISPPATH is not set" stands for what a run then meets in the root directory.
        for (const std::string& file : files)
            explained_.add(file);
        return;
    }
    if (!folderThere("DISPPATH", display, line, Severity::error)) {
        explained_.add(display);
        return;
    }
    if (!inspector_.isWritableDirectory(display)) {
        addError("DISPPATH", line,
                 "DISPPATH " + shownText(display) + " is not writable for this user" +
                     hostNote(display) + ": a run cannot write the display files",
                 display);
        return;
    }
    for (const std::string& file : files) {
        checkCaseVariants(file, line);
        try {
            // The length a run writes is known only to the run: the file's own is asked about.
            inspector_.probeReplacement(file, 0);
        } catch (const RunError& error) {
            addError("DISPPATH", line,
                     "a run cannot replace " + shownText(file) + ": " + describe(error), file);
        }
    }
}

void BoardChecker::checkDoorSysFiles() {
    if (!whosOnlineRead_) return;
    const double hidden = hiddenIndexOf(settings_);
    const bool speed = columnModeOf(settings_) == ColumnMode::speed;
    for (int n : nodes()) {
        const float runFor = node_ ? commandNode_ : static_cast<float>(n);
        const std::string node = std::to_string(n);
        const NodeCase now = nodeCaseOf(state_.nodes.row(n).userIndex, n, runFor, hidden);
        if (now == NodeCase::callerLoggingOn) {
            checkDoorSys(n, callerLines, Severity::error,
                         "the caller logging on at node " + node + " is read from its DOOR.SYS");
        } else if (hidden != -1 && runFor == static_cast<float>(n)) {
            // Busy now; the node's own run fails the moment it has no caller.
            checkDoorSys(n, callerLines, Severity::error,
                         "node " + node +
                             ": its DOOR.SYS is read whenever the node has no caller, because "
                             "HIDENUMB is set");
        } else if (now == NodeCase::visibleCaller && speed) {
            checkDoorSys(n, rateLines, Severity::error,
                         "the speed of node " + node + "'s caller is read from its DOOR.SYS");
        } else if (speed) {
            checkDoorSys(
                n, rateLines, Severity::warning,
                "the speed column reads node " + node + "'s DOOR.SYS while it has a caller");
        }
    }
}

void BoardChecker::checkDoorSys(int node, int linesNeeded, Severity severity,
                                const std::string& why) {
    const std::string key = perNodeKey("NODPAT", node);
    const int line = lineOf(key);
    const std::string& folder = reading_.configuration.node(node).nodePath;
    const std::string door = doorSysPath(folder);
    if (folder.empty()) {
        add(key, line, severity,
            key + " is not set, so node " + std::to_string(node) +
                "'s DOOR.SYS is looked for in the root directory of the current drive; " + why);
        if (severity == Severity::error) explained_.add(door);
        return;
    }
    if (!folderThere(key, folder, line, severity)) {
        if (severity == Severity::error) explained_.add(folder);
        return;
    }
    // Not needed yet: the BBS writes a node's DOOR.SYS when a caller comes; its folder must be
    // there all the same.
    if (severity == Severity::warning) return;
    checkCaseVariants(door, line);
    // Read by the run's own readers, with the run's bounds on a line.
    auto failure = attempt([&] {
        if (linesNeeded == callerLines) {
            readDoorCaller(view_, folder);
        } else {
            readDoorRate(view_, folder);
        }
    });
    if (!failure) return;
    if (failure->code() == errc::inputPastEndOfFile) {
        add(key, line, severity,
            why + "; " + shownText(door) + " has " + std::to_string(linesOf(door)) +
                " lines where " + std::to_string(linesNeeded) +
                " are needed, and a run ends with error 62 (input past end of file)");
        return;
    }
    std::string what = failure->code() == errc::fileNotFound ? " is missing" : " cannot be read";
    add(key, line, severity, why + "; " + shownText(door) + what + ": " + describe(*failure));
}

/// How many lines `door` has, up to the 16 a run reads; nothing of a line is kept.
int BoardChecker::linesOf(const std::string& door) {
    int count = 0;
    try {
        LineReader reader(view_.openTextFile(door));
        for (; count < callerLines && !reader.atEnd(); ++count)
            reader.nextLine(LineKeep{0});
    } catch (const RunError&) {
        // The count so far: the read that failed was already reported.
    }
    return count;
}

CheckReport report(std::string_view configPath, std::vector<Finding> findings) {
    CheckReport result;
    result.exitStatus = findings.empty() ? 0 : 1;
    result.text = formatFindings(configPath, findings);
    result.findings = std::move(findings);
    return result;
}

/// The configuration file's bytes, at most the first mebibyte of them, asked about locks as a
/// run's line reader asks.
std::string readConfigurationBytes(FileSystem& fs, std::string_view configPath, bool& cut) {
    std::unique_ptr<TextFile> file = fs.openTextFile(configPath);
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < largestChecked) {
        std::size_t n = file->read(buffer);
        if (n == 0) break;
        file->checkLocks(bytes.size(), n);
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
