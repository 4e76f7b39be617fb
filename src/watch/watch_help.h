// What nodalyx-watch prints for --help and --version.
#pragma once

#include <string>

#include "base/version.h"
#include "watch/watch_options.h"

namespace nodalyx {

/// The usage and what each option does, for --help.
inline std::string watchHelpText() {
    // The first literal is made a std::string because two plain literals cannot be joined with +;
    // watchUsage and the rest are then appended to it. The defaults in the text, such as 60 for
    // --interval, are typed in by hand, so a default changed in the options has to be changed here
    // too. --service, which parseWatchOptions() also accepts, has no entry here:
    // serviceArguments() puts it at the head of a service's arguments. The text holds % signs
    // (%ProgramData%), so print it as it is and not as a printf format. Each doubled backslash
    // prints as one.
    return std::string(
               "nodalyx-watch keeps the display files of every node of a board fresh: it rebuilds\n"
               "them at start, the moment the BBS changes a file they are made from, and in any\n"
               "case every --interval seconds.\n"
               "\n") +
           watchUsage +
           "\n"
           "       nodalyx-watch --help | --version\n"
           "\n"
           "  CONFIG              the board's configuration file, as the BBS names it "
           "(D:\\SF\\WHO.CFG)\n"
           "  --poll SECONDS      compare modification times every SECONDS (default 1) instead of\n"
           "                      waiting for the system's change notices\n"
           "  --settle MS         a file written in place must be quiet for MS milliseconds\n"
           "                      (default 50) before it is read\n"
           "  --interval SECONDS  rebuild everything at least every SECONDS (default 60)\n"
           "  --json PATH         keep the board's status as JSON in the host file PATH\n"
           "  --html PATH         keep the board's status as a web page in the host file PATH\n"
           "  --refresh SECONDS   how often that web page reloads itself (default 60)\n"
           "  --verbose           log every rebuild, instead of one line an hour for them\n"
           "  --log PATH          write the log to the host file PATH, kept under 1 MiB with the\n"
           "                      older lines in PATH.1\n"
           "  --help, -h, /?      show this text\n"
           "  --version           show the version\n"
           "\n"
           "--json, --html and --log each need a file of their own: a PATH that is the\n"
           "configuration file, sfwhoson.dat, sfusers.dat, a DOOR.SYS, a display file or the\n"
           "PATH of another of them (the same file by any path or hard link, or a name not\n"
           "there yet in the same folder, in any case of letters) is refused with status 2.\n"
           "When a changed configuration makes it one, it is not written and the log says why.\n"
           "\n"
           "On Windows the watcher also runs as a service, as LocalService, started with the\n"
           "system; its log goes to %ProgramData%\\NODALYX\\NAME.log unless --log says where:\n"
           "  nodalyx-watch --install-service NAME CONFIG [options]\n"
           "  nodalyx-watch --remove-service NAME\n"
           "\n"
           "Each DOS drive the configuration names lies in the host directory given by the\n"
           "variable NODALYX_DRIVE_<letter> (NODALYX_DRIVE_D for D:).\n";
}

/// The version line, for --version.
inline std::string watchVersionText() {
    // The leading std::string again makes + work on what follows. The result is a whole line with
    // its line end, unlike a LogLine, which carries none: a projectVersion of "1.2" gives
    // "nodalyx-watch 1.2" and a newline. startLine() opens the log with the same constant.
    return std::string("nodalyx-watch ") + projectVersion + "\n";
}

}  // namespace nodalyx
