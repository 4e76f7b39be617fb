// The configuration doctor's rules on the text of a configuration file: how the BBS reads its
// lines, and every line or value that would not do what the sysop wrote.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace nodalyx {

/// One problem the check found. Line 0 is the file as a whole (a setting that is missing).
struct Finding {
    enum class Severity { error, warning };
    int line = 0;
    Severity severity = Severity::warning;
    std::string text;
};

/// A line as the BBS reads it, with the lines an editor shows for it: an LF alone, a CR alone
/// and CR LF each end an editor's line, while the BBS ends a line only at a CR.
struct BbsLine {
    std::string text;
    int firstLine = 1;  ///< the editor's line it starts on
    int lastLine = 1;   ///< the editor's line its last character is on
};

/// The lines of a configuration file by the BBS's rule (NUL dropped, Ctrl-Z the end), each
/// with its editor lines. An empty file, or one starting with Ctrl-Z, has none.
std::vector<BbsLine> bbsLines(std::string_view bytes);

/// The Levenshtein distance of two texts, for names that are nearly a setting's name.
std::size_t editDistance(std::string_view a, std::string_view b);

/// What the configuration file says, as a run reads it, and where each setting was.
struct ConfigurationReading {
    Configuration configuration;
    bool readable = true;                    ///< false when a run fails on the file itself
    std::map<std::string, int> settingLine;  ///< "WORKPATH", "NODPAT03": the line that counts
    std::vector<Finding> findings;
};

/// Reads the configuration text as a run does and checks every line and value in it.
ConfigurationReading checkConfigurationText(std::string_view bytes);

}  // namespace nodalyx
