// nodalyx-watch: keeps every node's display files fresh, rebuilding them in this process the
// moment the BBS changes a file they are made from, and in any case every --interval seconds.
// Here the host layer is built and wired into the watcher's loop.

#include <chrono>
#include <new>
#include <string>

#include "host/change_watching.h"
#include "host/file_system.h"
#include "host/process.h"
#include "host/run_signals.h"
#include "host/service_manager.h"
#include "watch/watch_help.h"
#include "watch/watch_loop.h"
#include "watch/watch_options.h"

int main(int argc, char** argv) {
    using namespace nodalyx;
    // Before anything else: a stop asked for while the watcher is starting waits for the
    // change source, which ends the watcher with status 0.
    holdStopSignals();
    ignoreWriteSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedWatchOptions parsed = parseWatchOptions(arguments);
    if (parsed.request != InformationRequest::none) {
        writeStandardOutput(parsed.request == InformationRequest::help ? watchHelpText()
                                                                       : watchVersionText());
        return 0;
    }
    if (!parsed.options) {
        writeStandardError("nodalyx-watch: " + parsed.error + "\n" + watchUsage + "\n");
        return 2;
    }
    const WatchOptions& options = *parsed.options;
    std::unique_ptr<FileSystem> fs = makeHostFileSystem();
    auto pollEvery = std::chrono::milliseconds(static_cast<long long>(options.pollSeconds * 1000));
    std::unique_ptr<Clock> clock = makeHostClock();
    WatchOutput output{[](std::string_view line) { writeStandardOutput(std::string(line) + "\n"); },
                       [](std::string_view line) { writeStandardError(std::string(line) + "\n"); },
                       [] {
                           std::string failure = notifyServiceReady();
                           if (!failure.empty())
                               writeStandardError("nodalyx-watch: " + failure + "\n");
                       }};
    // Under systemd the journal stamps every line itself.
    output.timestamps = environmentVariables("JOURNAL_STREAM").count("JOURNAL_STREAM") == 0;
    WatchNotice notice = [&](std::string_view line) {
        output.log(output.timestamps ? clock->localTimeText() + " " + std::string(line)
                                     : std::string(line));
    };
    std::unique_ptr<ChangeWatcher> changes =
        options.polling ? makePollingWatcher(pollEvery) : makeNotifyingWatcher(notice);
    try {
        return watchBoard(options, *fs, *changes, *clock, output);
    } catch (const std::bad_alloc&) {
        // Each rebuild copes with running out of memory; this is for what lies between them.
        writeStandardError("nodalyx-watch: error 7 (out of memory): not enough memory\n");
        return 1;
    }
}
