// The configuration doctor's rules on the text of a configuration file: how the BBS reads its
// lines, and every line or value that would not do what the sysop wrote.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/configuration_lines.h"
#include "config/settings.h"

namespace nodalyx {

/// One problem the check found. Line 0 is the file as a whole (a setting that is missing).
struct Finding {
    enum class Severity { error, warning };
    int line = 0;
    Severity severity = Severity::warning;
    std::string text;
};

/// What the configuration file says, as a run reads it, and where each setting was.
struct ConfigurationReading {
    Configuration configuration;
    bool readable = true;                    ///< false when a run fails on the file itself
    std::map<std::string, int> settingLine;  ///< "WORKPATH", "NODPAT03": the line that counts
    std::vector<Finding> findings;
    /// For a setting a run does not read as written (a line meant for it that a run passes
    /// over, or its value running on past a lone LF): the index in `findings` of the finding
    /// that says why. What follows from it is not reported again (addFollowing).
    std::map<std::string, std::size_t> causeOf;
    /// The run-time error codes with which these rules say every run ends (5, 9).
    std::vector<int> runFailures;
};

/// Reads the configuration text as a run does and checks every line and value in it.
ConfigurationReading checkConfigurationText(std::string_view bytes);

/// Adds `finding`, about the setting `key`, to `findings` (which begin with the reading's),
/// unless the reading has a cause for that setting: then the cause stands for it, and becomes
/// an error when the finding is one.
void addFollowing(const ConfigurationReading& reading, std::vector<Finding>& findings,
                  const std::string& key, Finding finding);

}  // namespace nodalyx
