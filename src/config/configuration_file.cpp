#include "config/configuration_file.h"

#include "base/ascii.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "base/line_reader.h"
#include "base/number_text.h"
#include "base/numeric_value.h"
#include "base/run_error.h"
#include "base/whole_number.h"

namespace nodalyx {

namespace {

constexpr std::size_t nameLength = 9;    // "BOARDNAM=", "MESSAG07=": the name with its "="
constexpr std::size_t prefixLength = 6;  // "MESSAG", "NODPAT"

/// The value after the name, trailing spaces (only spaces) removed.
std::string_view valueAfterName(std::string_view line) {
    std::string_view value = line.substr(nameLength);
    std::size_t end = value.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
}

/// NUMNODES is kept as a 32-bit real; a value beyond its range is kept as infinite, which
/// checkNodeCount refuses.
float toSingle(double value) {
    if (std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

std::string* textSetting(Settings& s, std::string_view name) {
    struct Entry {
        std::string_view name;
        std::string Settings::*field;
    };
    static constexpr Entry entries[] = {
        {"BOARDNAM=", &Settings::BOARDNAM}, {"WORKPATH=", &Settings::WORKPATH},
        {"DISPPATH=", &Settings::DISPPATH}, {"TITCLR01=", &Settings::TITCLR01},
        {"TITCLR02=", &Settings::TITCLR02}, {"TXTCLR01=", &Settings::TXTCLR01},
        {"BORDRCLR=", &Settings::BORDRCLR}, {"ALTDISPL=", &Settings::ALTDISPL},
        {"OPERMODE=", &Settings::OPERMODE}, {"HIDENUMB=", &Settings::HIDENUMB},
        {"MEMBLEVL=", &Settings::MEMBLEVL},
    };
    for (const Entry& entry : entries) {
        if (entry.name == name) return &(s.*entry.field);
    }
    return nullptr;
}

void applyNodeSetting(std::string_view line, std::string_view prefix, Configuration& c,
                      std::string_view where) {
    if (line.size() < nameLength) {
        throw RunError(errc::illegalFunctionCall, std::string(where) + ": '" + shownText(line) +
                                                      "' is too short for a per-node setting (" +
                                                      std::string(prefix) + "nn=value)");
    }
    // The ninth character is passed over unread; it is normally "=".
    double node = roundHalfEven(numericValue(line.substr(prefixLength, 2)));
    if (node < 1 || node > maxNodes) return;
    NodeSettings& settings = c.node(static_cast<int>(node));
    if (prefix == "MESSAG") {
        settings.nodeMessage.store(valueAfterName(line));
    } else {
        settings.nodePath = valueAfterName(line);
    }
}

/// A title line cut short keeps its length as written, for the title check.
void noteTitleLength(std::string_view line, std::uint64_t lengthAsWritten, Settings& s) {
    if (line.empty() || line[0] == ';' || line[0] == ' ' || line.size() < nameLength) return;
    std::string name = asciiUpperCase(line.substr(0, nameLength));
    std::uint64_t* length = name == "BOARDNAM="   ? &s.BOARDNAMLength
                            : name == "ALTDISPL=" ? &s.ALTDISPLLength
                                                  : nullptr;
    if (length == nullptr) return;
    std::uint64_t kept = nameLength + valueAfterName(line).size();
    *length = lengthAsWritten > kept ? lengthAsWritten - nameLength : 0;
}

}  // namespace

void applyConfigurationLine(std::string_view line, Configuration& c, std::string_view where) {
    if (line.empty() || line[0] == ';' || line[0] == ' ') return;
    if (line.size() >= nameLength) {
        std::string name = asciiUpperCase(line.substr(0, nameLength));
        if (name == "NUMNODES=") {
            c.settings.NUMNODES = toSingle(numericValue(valueAfterName(line)));
            return;
        }
        if (std::string* field = textSetting(c.settings, name)) {
            *field = valueAfterName(line);
            return;
        }
    }
    std::string prefix = asciiUpperCase(line.substr(0, prefixLength));
    if (prefix == "MESSAG" || prefix == "NODPAT") applyNodeSetting(line, prefix, c, where);
}

/// How much of a line to keep, once its name is known: a colour whole, anything else up to
/// keptValueLength characters of its value.
std::size_t keptOfLine(std::string_view head) {
    static constexpr std::string_view colours[] = {
        "TITCLR01=", "TITCLR02=", "TXTCLR01=", "BORDRCLR="};
    std::string name = asciiUpperCase(head.substr(0, nameLength));
    for (std::string_view colour : colours) {
        if (name == colour) return std::string::npos;
    }
    return nameLength + keptValueLength;
}

Configuration readConfiguration(FileSystem& fs, std::string_view configPath) {
    Configuration configuration;
    LineReader reader(fs.openTextFile(configPath), std::string(configPath));
    int lineNumber = 0;
    const std::string whereHead = "reading " + std::string(configPath) + " line ";
    std::string where;
    do {
        std::string line = reader.readLine({nameLength, keptOfLine});
        where.assign(whereHead).append(std::to_string(++lineNumber));
        applyConfigurationLine(line, configuration, where);
        noteTitleLength(line, reader.lineLengthWithoutTrailingSpaces(), configuration.settings);
    } while (!reader.atEnd());
    return configuration;
}

void checkNodeCount(const Settings& settings) {
    float n = settings.NUMNODES;
    if (std::isinf(n) || n >= maxNodes + 1) {
        std::string value = std::isinf(n) ? " beyond the range of a number" : numberText(n);
        throw RunError(errc::subscriptOutOfRange, "the configuration's NUMNODES is" + value +
                                                      ": at most 99 nodes are supported");
    }
}

}  // namespace nodalyx
