/*
 * Applies the configuration text line by line and reports where the settings that result differ
 * from what was written, or would stop a run. checkConfigurationText splits the bytes into lines,
 * Checker::checkLine applies and classifies each one, and checkValues then judges the settings as
 * they stand after the last line. Both write to a shared reading, which holds the line of each
 * setting and, for a setting not read as written, the index of the finding that explains it.
 * addFollowing uses that index so that one mistake gives one finding, which requires that findings
 * are appended and not moved or removed.
 */
#include "check/configuration_check.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/numeric_value.h"
#include "base/run_error.h"
#include "base/whole_number.h"
#include "check/setting_names.h"
#include "config/configuration_file.h"
#include "display/display_layout.h"

namespace nodalyx {

namespace {

using Severity = Finding::Severity;

// A name has eight characters, so its "=" is at index 8 and the value starts at index 9.
constexpr std::size_t nameLength = 9;    // the name with its "="
constexpr std::size_t prefixLength = 6;  // "MESSAG", "NODPAT"
constexpr std::size_t longestTitle = 48;
constexpr std::size_t messageWidth = 29;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, 4> colourNames = {"TITCLR01", "TITCLR02", "TXTCLR01",
                                                         "BORDRCLR"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text made up of blanks alone gives an empty string. Values are trimmed with " " as the blanks,
// so a tab at the end of a value stays part of it, while names lose tabs too.
std::string trimmedRight(std::string_view text, std::string_view blanks = " \t") {
    std::size_t end = text.find_last_not_of(blanks);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string trimmed(std::string_view text) {
    std::size_t begin = text.find_first_not_of(' ');
    return begin == std::string_view::npos ? std::string() : trimmedRight(text.substr(begin), " ");
}

/// The setting a line sets when a run reads it from its first column ("WORKPATH", "NODPAT03"),
/// or empty.
std::string settingKeyOf(std::string_view line) {
    // The "=" must be exactly at index 8: "WORKPATH =x" gives an empty key because a space stands
    // there.
    if (line.size() < nameLength || line[nameLength - 1] != '=') return {};
    return knownSettingName(asciiUpperCase(line.substr(0, nameLength - 1)));
}

/// A number as a sysop writes it: 3, 2.5, -1, 1e+39.
std::string plainNumber(double value) {
    // Infinity is put into words before numberText is called; a leading space in numberText's
    // result is dropped so that the number fits into a sentence.
    if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
    std::string text = numberText(static_cast<float>(value));
    return text[0] == ' ' ? text.substr(1) : text;
}

// One instance serves one text. checkLine must get the lines in file order, because a later
// setting replaces an earlier one, and checkValues follows once.
class Checker {
public:
    void checkLine(const BbsLine& line);
    void checkValues();
    void add(int line, Severity severity, std::string text) {
        reading.findings.push_back({line, severity, std::move(text)});
    }

    ConfigurationReading reading;

private:
    /// A finding about `key`, left to its cause when a run does not read it as written.
    void follow(const std::string& key, int line, Severity severity, std::string text) {
        addFollowing(reading, reading.findings, key, {line, severity, std::move(text)});
    }
    /// The finding last added is why a run does not read `key` as written.
    void causes(const std::string& key) {
        // Call this after the add() it refers to, with no other add() between, as it takes the
        // index of the last finding. emplace keeps the first cause of a key that gets several, and
        // an empty key, a name that is no known setting, is passed over.
        if (!key.empty()) reading.causeOf.emplace(key, reading.findings.size() - 1);
    }
    bool checkByteOrderMark(const BbsLine& line);
    void checkLineEnds(const BbsLine& line);
    void checkIndented(std::string_view first, int line);
    void checkNodeLine(std::string_view text, int line);
    void checkUnknown(std::string_view first, int line);
    void record(const std::string& key, int line);
    int lineOf(const std::string& key) const {
        auto found = reading.settingLine.find(key);
        return found == reading.settingLine.end() ? 0 : found->second;
    }
    bool isSet(const std::string& key) const { return lineOf(key) != 0; }
    void checkPathSet(const std::string& key, std::string_view consequence);
    void checkNodeCount();
    void checkTitleAndColours();
    void checkNodeLinesAboveNodeCount();

    std::map<std::string, std::string> values_;  // the last value of each nine-character name
    std::size_t lineEndFinding_ = 0;  // the lone-LF finding of the line being checked, plus 1
};

// The tests run in a fixed order and most of them return once the line is accounted for, so the
// order decides which finding a line gets. Line ends come first because record() needs their
// result.
void Checker::checkLine(const BbsLine& line) {
    // Without this reset, record() would blame an earlier line's LF for the value on this line.
    lineEndFinding_ = 0;
    checkLineEnds(line);
    const std::string& text = line.text;
    try {
        // The line is applied before it is classified, so checkValues judges the values as applied
        // and not a second interpretation made here.
        applyConfigurationLine(text, reading.configuration,
                               "line " + std::to_string(line.firstLine));
    } catch (const RunError&) {
        add(line.firstLine, Severity::error,
            "'" + text + "' is too short for a per-node setting (" +
                asciiUpperCase(text.substr(0, prefixLength)) +
                "nn=value): a run ends with error 5 (illegal function call)");
        // A run ends at this line, but the check goes on with the next. The code is kept so that
        // checkBoard can count the same failure in its trial runs as explained.
        reading.runFailures.push_back(errc::illegalFunctionCall);
        return;
    }
    if (checkByteOrderMark(line)) return;
    // Comments, indented lines and unknown names are judged by the part before a lone LF; the
    // values taken below come from the whole text, LF included.
    std::string_view first = std::string_view(text).substr(0, text.find('\n'));
    if (first.empty() || first[0] == ';') return;
    if (first[0] == ' ' || first[0] == '\t') return checkIndented(first, line.firstLine);
    std::string name = asciiUpperCase(text.substr(0, nameLength));
    // MESSAG and NODPAT names are left to checkNodeLine, which works out the node number and
    // builds a two-digit key from it.
    if (text.size() >= nameLength && name.back() == '=' &&
        knownSettingName(name.substr(0, 8)) != "" && !name.starts_with("MESSAG") &&
        !name.starts_with("NODPAT")) {
        std::string key = name.substr(0, 8);
        record(key, line.firstLine);
        // The text is kept beside the configuration because NUMNODES is held there as a number:
        // for "5x" the findings need to quote what was written. A repeated setting overwrites its
        // earlier text.
        values_[key] = trimmedRight(text.substr(nameLength), " ");
        bool numeric = key == "NUMNODES" || key == "HIDENUMB" || key == "MEMBLEVL";
        // Numeric settings are exempt, since the later checks trim the spaces around a number
        // before they look for other characters.
        if (!numeric && text.size() > nameLength && text[nameLength] == ' ') {
            add(line.firstLine, Severity::warning,
                "space after '=': the value of " + key +
                    " starts with a space, which is kept as part of it");
        }
        return;
    }
    std::string prefix = asciiUpperCase(text.substr(0, prefixLength));
    if (prefix == "MESSAG" || prefix == "NODPAT") return checkNodeLine(text, line.firstLine);
    checkUnknown(first, line.firstLine);
}

void Checker::checkLineEnds(const BbsLine& line) {
    if (line.text.find('\n') == std::string::npos) return;
    std::string advice = "; save the file with CR LF line ends";
    // The LF joins no further line here, so no other setting is lost and the finding concerns this
    // line's own value.
    if (line.lastLine == line.firstLine) {
        add(line.firstLine, Severity::error,
            "the line ends with LF alone, not CR LF: the LF is read as part of the line" + advice);
        // The size is the new finding's index plus 1, which leaves 0 free to mean that there is
        // none.
        lineEndFinding_ = reading.findings.size();
        return;
    }
    std::vector<std::string> lost;
    std::string_view rest = line.text;
    for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
        rest.remove_prefix(lf + 1);
        // After an LF CR pair the next piece would start with the CR and fail the letter test
        // below.
        if (!rest.empty() && rest[0] == '\r') rest.remove_prefix(1);
        std::string_view segment = rest.substr(0, rest.find('\n'));
        std::size_t equals = segment.find('=');
        // A piece counts as a lost setting when it starts with a letter and has an "=", which
        // leaves out comments and indented lines.
        if (!segment.empty() && isAsciiLetter(segment[0]) && equals != std::string_view::npos)
            lost.push_back(asciiUpperCase(segment.substr(0, equals)));
    }
    std::string range = std::to_string(line.firstLine + 1) + " to " + std::to_string(line.lastLine);
    if (line.lastLine == line.firstLine + 1) range = std::to_string(line.lastLine);
    std::string what = "lines " + range + " are";
    if (line.lastLine == line.firstLine + 1) what = "line " + range + " is";
    std::string settings;
    for (const std::string& name : lost)
        settings += (settings.empty() ? "" : ", ") + shownText(name);
    add(line.firstLine, Severity::error,
        "the line ends with LF alone, not CR LF: lines " + std::to_string(line.firstLine) + " to " +
            std::to_string(line.lastLine) + " are read as one line, so " + what + " not read" +
            (settings.empty() ? "" : " (" + settings + ")") + advice);
    lineEndFinding_ = reading.findings.size();
    // With this link a lost DISPPATH is not also reported as not set; that error goes to the
    // line-end finding.
    for (const std::string& name : lost)
        causes(knownSettingName(name));
}

/// A UTF-8 byte-order mark before the first line: the BBS reads its three bytes as characters
/// of that line, so a setting there is passed over.
bool Checker::checkByteOrderMark(const BbsLine& line) {
    if (line.firstLine != 1 || !line.text.starts_with(byteOrderMark)) return false;
    // The key is looked for behind the three bytes, where it would stand in the first column
    // without them. It may be empty; the mark is then reported without naming a setting.
    std::string key = settingKeyOf(std::string_view(line.text).substr(byteOrderMark.size()));
    add(1, Severity::error,
        "the file starts with the bytes EF BB BF, a UTF-8 byte-order mark, which a run reads as "
        "three characters of line 1" +
            (key.empty() ? std::string() : ", so " + key + "= there is not read") +
            "; save the file without it (in the editor's encoding choice, ANSI or code page 437 "
            "rather than UTF-8 with BOM)");
    causes(key);
    return true;
}

void Checker::checkIndented(std::string_view first, int line) {
    std::size_t begin = first.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return;
    std::string_view body = first.substr(begin);
    std::size_t equals = body.find('=');
    // Indented text with no "=", or with no known name before it, is taken for an ordinary comment
    // and gets no finding.
    if (equals == std::string_view::npos) return;
    std::string key = knownSettingName(asciiUpperCase(trimmedRight(body.substr(0, equals))));
    if (key.empty()) return;
    std::string blank = first[0] == ' ' ? "a space" : "a tab";
    add(line, Severity::warning,
        "the line starts with " + blank + ", so " + key +
            "= is read as a comment; start the setting in the first column");
    causes(key);
}

// The line must have at least nine characters, as index 8 and the value from index 9 are read
// without a length test. A per-node line too short to apply has already made checkLine return.
void Checker::checkNodeLine(std::string_view text, int line) {
    std::string prefix = asciiUpperCase(text.substr(0, prefixLength));
    std::string_view digits = text.substr(prefixLength, 2);
    // Rounding comes before the range test, so ".5" becomes 0 and the line is ignored. Nothing is
    // recorded for an ignored line.
    double node = roundHalfEven(numericValue(digits));
    if (node < 1 || node > maxNodes) {
        add(line, Severity::warning,
            prefix + " for node '" + std::string(digits) +
                "': the node number is not 01 to 99, so the line is ignored");
        return;
    }
    int n = static_cast<int>(node);
    std::string key = prefix + (n < 10 ? "0" : "") + std::to_string(n);
    std::string value = trimmedRight(text.substr(nameLength), " ");
    // This catches a line that is accepted but shifted. In "NODPAT3=C:\N3" the digits are "3=";
    // where they read as 3, the key is NODPAT03, index 8 holds "C", and the value from index 9 is
    // ":\N3".
    if (!isDigit(digits[0]) || !isDigit(digits[1]) || text[8] != '=') {
        add(line, Severity::warning,
            "read as " + key + "= with the value '" + shownText(value) +
                "': the node number is the 7th and 8th characters and the value starts at the "
                "10th; write " +
                key + "=");
        // This must come before record(), which may add a "set again" finding and so change which
        // one is last.
        causes(key);
    }
    record(key, line);
    // The length is taken after trailing spaces are cut, so padding alone does not bring this
    // warning.
    if (prefix == "MESSAG" && value.size() > messageWidth) {
        add(line, Severity::warning,
            key + " has " + std::to_string(value.size()) + " characters; only the first " +
                std::to_string(messageWidth) + " are shown");
    }
}

// The name is compared from the most exact match to the least: a known name with a wrong "=", then
// a near miss, then no match. Otherwise "WORKPATH =x" could be answered with a spelling
// suggestion.
void Checker::checkUnknown(std::string_view first, int line) {
    std::size_t equals = first.find('=');
    std::string key = asciiUpperCase(first.substr(0, equals));
    std::string bare = trimmedRight(key);
    if (bare.empty()) {
        add(line, Severity::warning, "the line is no setting, so it is ignored");
        return;
    }
    if (std::string known = knownSettingName(bare); !known.empty()) {
        if (equals == std::string_view::npos) {
            add(line, Severity::warning,
                known + " has no '=', so the line is ignored; write " + known + "=value");
        } else {
            add(line, Severity::warning,
                "space before '=': '" + key +
                    "=' is no setting name, so the line is ignored; "
                    "write " +
                    known + "= with nothing between");
        }
        causes(known);
        return;
    }
    if (std::string meant = nearestSettingName(bare); !meant.empty()) {
        add(line, Severity::warning,
            "unknown setting " + shownText(bare) + ": did you mean " + meant +
                "? The line is ignored");
        // The suggested setting is tied to this warning, so if it is found unset later, the
        // misspelling stands as the one finding for both.
        causes(meant);
        return;
    }
    if (equals == std::string_view::npos) {
        add(line, Severity::warning, "the line is no setting (it has no '='), so it is ignored");
        return;
    }
    add(line, Severity::warning, "unknown setting " + shownText(bare) + ": the line is ignored");
}

void Checker::record(const std::string& key, int line) {
    // Line numbers start at 1, so 0 means not set before. The lookup has to come before
    // settingLine is overwritten below.
    if (int earlier = lineOf(key)) {
        add(line, Severity::warning,
            key + " is set again (also on line " + std::to_string(earlier) +
                "); the last one counts");
    }
    reading.settingLine[key] = line;
    // A value that runs on past a lone LF is not the value written.
    if (lineEndFinding_ != 0) reading.causeOf.emplace(key, lineEndFinding_ - 1);
}

void Checker::checkPathSet(const std::string& key, std::string_view consequence) {
    if (!values_[key].empty()) return;
    follow(key, lineOf(key), Severity::error,
           key + (isSet(key) ? " is empty" : " is not set") + ": " + std::string(consequence));
}

void Checker::checkNodeCount() {
    if (!isSet("NUMNODES")) {
        follow("NUMNODES", 0, Severity::warning,
               "NUMNODES is not set: the display files show no nodes");
        return;
    }
    int line = lineOf("NUMNODES");
    const std::string& text = values_["NUMNODES"];
    float n = reading.configuration.settings.NUMNODES;
    std::string written = "NUMNODES=" + shownText(text);
    // The limit is maxNodes + 1 because a fraction above 99 still ends at node 99: 99.5 goes on to
    // the whole-number case, while 100 is an error.
    if (std::isinf(n) || n >= maxNodes + 1) {
        follow("NUMNODES", line, Severity::error,
               written +
                   ": at most 99 nodes fit the node table; a run ends with error 9 "
                   "(subscript out of range)");
        // The code is recorded even when follow() folds the finding into an earlier cause, because
        // the run fails either way.
        reading.runFailures.push_back(errc::subscriptOutOfRange);
    } else if (n < 1) {
        follow("NUMNODES", line, Severity::warning,
               written + " reads as " + plainNumber(n) + ": the display files show no nodes");
    } else if (n != std::floor(n)) {
        follow("NUMNODES", line, Severity::warning,
               written + " is not a whole number: nodes 1 to " + plainNumber(std::floor(n)) +
                   " are shown");
    } else if (std::string t = trimmed(text);
               t.find_first_not_of("0123456789") != std::string::npos) {
        // Reached by a whole number with something beside its digits, such as "5 nodes", or one
        // written another way, such as "1e1" for 10.
        follow("NUMNODES", line, Severity::warning,
               written + " reads as " + plainNumber(n) + "; write the number alone");
    }
}

void Checker::checkTitleAndColours() {
    const Settings& s = reading.configuration.settings;
    std::string_view title = boardTitle(s);
    if (title.size() > longestTitle) {
        // A non-empty ALTDISPL is blamed for the long title, otherwise BOARDNAM, so that the
        // finding points at the line to shorten.
        std::string key = s.ALTDISPL.empty() ? "BOARDNAM" : "ALTDISPL";
        follow(key, lineOf(key), Severity::error,
               "the board title has " + std::to_string(title.size()) + " characters; at most " +
                   std::to_string(longestTitle) +
                   " fit the title line: a run ends with error 5 (illegal function call)");
        reading.runFailures.push_back(errc::illegalFunctionCall);
    }
    for (std::string_view name : colourNames) {
        const std::string& value = values_[std::string(name)];
        // An empty or unset colour has no character outside the set, so it passes without a
        // finding.
        if (value.find_first_not_of("0123456789;") == std::string::npos) continue;
        follow(std::string(name), lineOf(std::string(name)), Severity::warning,
               std::string(name) + "=" + shownText(value) +
                   " is no list of SGR parameters (digits and ';'): every caller's terminal is "
                   "sent ESC[" +
                   shownText(value + "m"));
    }
    std::string mode = asciiUpperCase(s.OPERMODE);
    // The whole value is compared, without regard to case: "c" is accepted, but "Speed" is
    // reported. An empty value passes.
    if (!mode.empty() && mode != "S" && mode != "C" && mode != "M") {
        follow("OPERMODE", lineOf("OPERMODE"), Severity::warning,
               "OPERMODE=" + shownText(s.OPERMODE) +
                   " is none of S (level), C (speed) and M (membership): the last column shows "
                   "the security level");
    }
    for (std::string_view name : {"HIDENUMB", "MEMBLEVL"}) {
        std::string value = trimmed(values_[std::string(name)]);
        // Anything but digits is enough for the warning, a sign or a decimal point included: "-1"
        // is reported as reading -1.
        if (value.empty() || value.find_first_not_of("0123456789") == std::string::npos) continue;
        follow(std::string(name), lineOf(std::string(name)), Severity::warning,
               std::string(name) + "=" + shownText(value) + " reads as " +
                   plainNumber(numericValue(value)));
    }
}

void Checker::checkNodeLinesAboveNodeCount() {
    // With no node shown (NUMNODES not set, or below 1), the node count's own finding says so
    // for every per-node setting.
    float n = reading.configuration.settings.NUMNODES;
    // If NUMNODES itself is not read as written, a comparison with it would mislead, so the
    // finding on NUMNODES stands alone.
    if (!isSet("NUMNODES") || reading.causeOf.count("NUMNODES") > 0 || n < 1 || std::isinf(n) ||
        n >= maxNodes + 1) {
        return;
    }
    for (const auto& [key, line] : reading.settingLine) {
        if (!key.starts_with("MESSAG") && !key.starts_with("NODPAT")) continue;
        // Keys with these prefixes come from checkNodeLine and end in two digits, so stoi has a
        // number to read: "NODPAT07" gives 7.
        int node = std::stoi(key.substr(prefixLength));
        // A fraction works without rounding: with 2.5, node 2 has an effect and node 3 is
        // reported.
        if (node <= n) continue;
        follow(key, line, Severity::warning,
               key + " is for node " + std::to_string(node) + ", but NUMNODES is " +
                   plainNumber(n) + ": the setting has no effect");
    }
}

// Run this after the last line: before that, a setting further down would look unset, and its
// cause might not be known yet.
void Checker::checkValues() {
    checkPathSet("WORKPATH",
                 "sfwhoson.dat and sfusers.dat are read from the root directory of the current "
                 "drive, and created there when missing");
    checkPathSet("DISPPATH",
                 "the display files are written to the root directory of the current drive");
    checkNodeCount();
    checkTitleAndColours();
    checkNodeLinesAboveNodeCount();
}

}  // namespace

// For "WORKPATH =C:\SF", checkUnknown adds a warning and names it as the cause. When checkPathSet
// then reports WORKPATH as not set, no second finding is added; the warning becomes an error. A
// mere warning about a setting with a cause is dropped. The findings passed in must begin with
// those of the reading, in the same order, or the index points at the wrong one.
void addFollowing(const ConfigurationReading& reading, std::vector<Finding>& findings,
                  const std::string& key, Finding finding) {
    auto cause = reading.causeOf.find(key);
    if (cause == reading.causeOf.end()) {
        findings.push_back(std::move(finding));
    } else if (finding.severity == Severity::error) {
        findings[cause->second].severity = Severity::error;
    }
}

ConfigurationReading checkConfigurationText(std::string_view bytes) {
    Checker checker;
    std::vector<BbsLine> lines = bbsLines(bytes);
    if (lines.empty()) {
        // checkBoard skips the check of folders and files when this is false, and returning here
        // keeps the "not set" findings from piling up on an empty file.
        checker.reading.readable = false;
        checker.add(0, Severity::error,
                    "the file is empty (or starts with Ctrl-Z): a run ends with error 62 (input "
                    "past end of file)");
        return checker.reading;
    }
    for (const BbsLine& line : lines)
        checker.checkLine(line);
    checker.checkValues();
    return checker.reading;
}

}  // namespace nodalyx
