// The nodalyx executable: builds the host layer and hands the command line to one run.

#include "app/run.h"
#include "console/render.h"
#include "platform/host_process.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
    using namespace nodalyx;
    PosixFileSystem fs(DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
    Console console;
    Outcome outcome = run(commandLineFromArguments(argc, argv), fs, console);
    bool utf8 = localeUsesUtf8();
    writeStandardOutput(standardOutputIsTerminal() ? renderAnsi(console, utf8)
                                                   : renderPlain(console, utf8));
    if (!outcome.diagnostic.empty()) writeStandardError(outcome.diagnostic + "\n");
    return outcome.exitStatus;
}
