// The nodalyx executable: builds the host layer and hands the command line to one run.

#include "host/file_system.h"
#include "host/process.h"
#include "host/terminal.h"
#include "run/run.h"

int main(int argc, char** argv) {
    using namespace nodalyx;
    std::unique_ptr<FileSystem> fs = makeHostFileSystem();
    Console console;
    Outcome outcome = run(hostCommandLine(argc, argv), *fs, console);
    showFinishedScreen(console);
    if (!outcome.diagnostic.empty()) writeStandardError(outcome.diagnostic + "\n");
    return outcome.exitStatus;
}
