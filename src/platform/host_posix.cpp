/*
 * Supplies the host functions on POSIX, passing process details such as the environment, the
 * locale and the kind of output to the file system and the renderers.
 */
#include "console/render.h"
#include "platform/host.h"
#include "platform/host_process.h"
#include "platform/posix_file_system.h"

namespace nodalyx {

std::unique_ptr<FileSystem> makeHostFileSystem() {
    // The prefix is wider than the drive variables' names, so picking those out is left to
    // DriveMap.
    return std::make_unique<PosixFileSystem>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

std::string hostCommandLine(int argc, const char* const* argv) {
    return commandLineFromArguments(argc, argv);
}

void showFinishedScreen(const Console& console) {
    bool utf8 = localeUsesUtf8();
    writeStandardOutput(standardOutputIsTerminal() ? renderAnsi(console, utf8)
                                                   : renderPlain(console, utf8));
}

}  // namespace nodalyx
