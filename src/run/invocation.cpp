/*
 * Sorts a command line by its first word into a run, a help or version request, a check, a print
 * or a misuse. parseInvocation cuts that word off, and boardMode reads what follows --check or
 * --print with parseCommandLine, so a path and node split there as they do for a run. A line whose
 * first word picks no mode goes whole to parseCommandLine. Wrong parameters of a mode come back as
 * a misuse with its text, and nothing is printed here.
 */
#include "run/invocation.h"

#include "base/ascii.h"
#include "base/information_request.h"
#include "base/version.h"

namespace nodalyx {

namespace {

/// The command line up to a carriage return or NUL, leading spaces removed, as a run takes it.
std::string_view effectiveText(std::string_view text) {
    // The length 2 is needed because a plain C string would end before its NUL. When neither
    // character occurs, find_first_of gives npos and substr keeps the whole text.
    text = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
    std::size_t lead = text.find_first_not_of(' ');
    return lead == std::string_view::npos ? std::string_view() : text.substr(lead);
}

std::string_view trimmed(std::string_view text) {
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    // A character other than a space was found above, so find_last_not_of cannot give npos here.
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

Invocation misuse(std::string text) {
    Invocation invocation;
    invocation.mode = Invocation::Mode::misuse;
    invocation.misuse = std::move(text);
    return invocation;
}

/// "--check CONFIG [NODE]" or "--print CONFIG NODE": the path up to the first space, the node
/// number read from the rest by the same rule as a run's. As for a run, anything after the
/// path, spaces alone or an empty argument included, is the node number: "CONFIG ''" is 0.
Invocation boardMode(Invocation::Mode mode, std::string_view word, std::string_view rest) {
    bool nodeNeeded = mode == Invocation::Mode::print;
    std::size_t lead = rest.find_first_not_of(' ');
    // Only leading spaces go, such as the one that parted the parameters from the word. Trailing
    // ones must stay, since a space after the path is what makes parseCommandLine see a node
    // number.
    std::string_view parameters = lead == std::string_view::npos ? "" : rest.substr(lead);
    std::string synopsis = std::string(word) + (nodeNeeded ? " CONFIG NODE" : " CONFIG [NODE]");
    if (parameters.empty()) return misuse(std::string(word) + " needs CONFIG: " + synopsis);
    Invocation invocation;
    invocation.mode = mode;
    CommandLine split = parseCommandLine(parameters);
    if (split.form == CommandLine::Form::split) {
        invocation.configPath = split.configPath;
        invocation.node = split.nodeNumber;
    } else {
        // parseCommandLine leaves configPath empty in the single-parameter form, so the path is
        // taken from the parameters themselves and node stays without a value.
        invocation.configPath = std::string(parameters);
    }
    // This asks whether a node was given, not what it is: a node of 0 passes here and is left to
    // the run's own check.
    if (nodeNeeded && !invocation.node)
        return misuse(std::string(word) + " needs NODE: " + synopsis);
    return invocation;
}

}  // namespace

Invocation parseInvocation(std::string_view commandLine) {
    std::string_view text = effectiveText(commandLine);
    std::size_t space = text.find(' ');
    std::string_view first = text.substr(0, space);
    // substr would throw std::out_of_range for npos, so a line of one word gets an empty rest. For
    // "--check D:\SF.DAT 3", first is "--check" and rest is " D:\SF.DAT 3", with its leading
    // space.
    std::string_view rest = space == std::string_view::npos ? "" : text.substr(space);
    InformationRequest request = informationRequestOf(first);
    if (request != InformationRequest::none) {
        // Spaces alone after the word are no parameter: "--help  " still shows the help, while
        // "--help 3" is a misuse.
        if (!trimmed(rest).empty()) return misuse(std::string(first) + " takes no parameters");
        Invocation invocation;
        invocation.mode = request == InformationRequest::help ? Invocation::Mode::help
                                                              : Invocation::Mode::version;
        return invocation;
    }
    if (sameNameIgnoringCase(first, "--check")) {
        return boardMode(Invocation::Mode::check, first, rest);
    }
    if (sameNameIgnoringCase(first, "--print")) {
        return boardMode(Invocation::Mode::print, first, rest);
    }
    Invocation invocation;
    // The first word is the configuration path here, so the uncut command line is passed on;
    // parseCommandLine drops the leading spaces and the end of the text itself.
    invocation.commandLine = parseCommandLine(commandLine);
    return invocation;
}

// The exit statuses listed for a run repeat the constants of Outcome, and the mode words repeat
// those parseInvocation compares, so a change to either has to be made here too.
std::string usageText() {
    return "usage: nodalyx <Full Path To Config File> <Nodenumber>\n"
           "       nodalyx --check <Config File> [<Nodenumber>]\n"
           "       nodalyx --print <Config File> <Nodenumber>\n"
           "       nodalyx --help | --version\n"
           "\n"
           "Rebuilds the \"Who's Logged On To\" display files of one node of a Spitfire BBS:\n"
           "sfnod<N>.bbs (plain) and sfnod<N>.clr (ANSI colour) in the configuration's DISPPATH,\n"
           "from sfwhoson.dat and sfusers.dat in its WORKPATH and the nodes' DOOR.SYS files.\n"
           "\n"
           "  --check      read the configuration and the board's files as a run would, change\n"
           "               nothing, and list every problem as PATH:LINE: error|warning: TEXT;\n"
           "               with a node number, also what a run for that node needs. Exit\n"
           "               status 0 when there is nothing to report, 1 otherwise.\n"
           "  --print      run the node but write its colour display to standard output\n"
           "               instead of the two files; nothing on disk is created or changed.\n"
           "  --help, -h, /?  show this text\n"
           "  --version    show the version\n"
           "\n"
           "Each DOS drive the configuration names lies in the host directory given by the\n"
           "variable NODALYX_DRIVE_<letter> (NODALYX_DRIVE_D for D:). NO_COLOR turns off the\n"
           "screen's colours; TERM=dumb shows the screen as plain rows.\n"
           "\n"
           "Exit status of a run: 0 both display files written, 1 a run-time error screen,\n"
           "2 a start-up check refused the run.\n";
}

std::string versionText() {
    return std::string("nodalyx ") + projectVersion + "\n";
}

}  // namespace nodalyx
