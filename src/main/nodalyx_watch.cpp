// nodalyx-watch: keeps every node's display files fresh, rebuilding them in this process the
// moment the BBS changes a file they are made from, and in any case every --interval seconds.
// Here the host layer is built and wired into the watcher's loop.

#include <chrono>
#include <new>
#include <string>

#include "base/run_error.h"
#include "host/change_watching.h"
#include "host/file_identification.h"
#include "host/file_system.h"
#include "host/log_file.h"
#include "host/process.h"
#include "host/run_signals.h"
#include "host/service_manager.h"
#include "host/terminal.h"
#include "watch/own_files.h"
#include "watch/watch_help.h"
#include "watch/watch_log.h"
#include "watch/watch_loop.h"
#include "watch/watch_options.h"

#ifdef _WIN32
#include "host/change_watching_windows.h"
#include "host/service_windows.h"
#endif

namespace nodalyx {
namespace {

/// Refuses, as a command line that cannot be used (status 2), own files that are board files
/// or one another: before the log is opened, which would make or lengthen it.
int refuseClashes(const WatchOptions& options, FileSystem& fs, FileIdentifier& identifier) {
    std::vector<OwnFileClash> clashes = startingClashes(options, fs, identifier);
    if (clashes.empty()) return 0;
    std::string text;
    for (const OwnFileClash& clash : clashes)
        text += "nodalyx-watch: " + clash.text + "\n";
    writeStandardError(text +
                       "nodalyx-watch: --json, --html and --log each need a file of their own, "
                       "none the board reads or a display file\n" +
                       watchUsage + "\n");
    return 2;
}

/// Watches the board with the log going to `logPath` when one is given (standard output and
/// standard error otherwise); `asService` adds the notices about drives a service cannot see.
int watch(WatchOptions options, const std::string& logPath, bool asService) {
    options.logPath = logPath;
    // Under systemd the journal stamps every line itself and files it under the level it
    // begins with; each stream is asked on its own.
    JournalStreams standard{standardOutputIsJournal(), standardErrorIsJournal()};
    auto tellFailure = [&](const std::string& text) {
        writeLine(StandardStream::error,
                  formLine(LineKind::failure, "nodalyx-watch: " + text, standard, ""));
    };
    std::unique_ptr<FileSystem> fs = makeHostFileSystem();
    std::unique_ptr<FileIdentifier> identifier = makeHostFileIdentifier();
    if (int refused = refuseClashes(options, *fs, *identifier)) return refused;
    std::unique_ptr<LogFile> logFile;
    if (!logPath.empty()) {
        try {
            logFile = openLogFile(logPath);
        } catch (const RunError& error) {
            tellFailure(describe(error));
            return 1;
        }
    }
    auto pollEvery = std::chrono::milliseconds(static_cast<long long>(options.pollSeconds * 1000));
    std::unique_ptr<Clock> clock = makeHostClock();
    WatchOutput output{[](std::string_view line) { writeLine(StandardStream::output, line); },
                       [](std::string_view line) { writeLine(StandardStream::error, line); },
                       [&] {
                           std::string failure = notifyServiceReady();
                           if (!failure.empty()) tellFailure(failure);
                       }};
    output.journal = standard;
    bool logHeld = false;
    if (logFile) {
        // A file of its own: every line stamped, none led by a level; standard error takes the
        // lines while the file is one of the board's files.
        output.log = [&](std::string_view line) {
            if (logHeld) {
                writeLine(StandardStream::error, line);
            } else {
                logFile->write(line);
            }
        };
        output.error = output.log;
        output.holdLog = [&](bool hold) { logHeld = hold; };
        output.journal = {};
    }
    // A reload (SIGHUP) also opens the log file again, for logrotate, which moved it away.
    output.reloading = [&] {
        std::string failure = notifyServiceReloading();
        if (!failure.empty()) tellFailure(failure);
        if (!logFile) return;
        try {
            logFile->reopen();
        } catch (const RunError& error) {
            output.error(formLine(LineKind::failure, "nodalyx-watch: " + describe(error),
                                  output.journal, clock->localTimeText()));
        }
    };
    auto noticeAs = [&](LineKind kind) -> WatchNotice {
        return [&, kind](std::string_view line) {
            output.log(formLine(kind, line, output.journal, clock->localTimeText()));
        };
    };
#ifdef _WIN32
    if (asService) fs = noticingServiceDrives(std::move(fs), noticeAs(LineKind::report));
#else
    (void)asService;
#endif
    std::unique_ptr<ChangeWatcher> changes =
        options.polling ? makePollingWatcher(pollEvery, noticeAs(LineKind::fallback))
                        : makeNotifyingWatcher(noticeAs(LineKind::fallback));
    try {
        return watchBoard(options, *fs, *identifier, *changes, *clock, output);
    } catch (const std::bad_alloc&) {
        // Each rebuild copes with running out of memory; this is for what lies between them.
        output.error(formLine(LineKind::failure,
                              "nodalyx-watch: error 7 (out of memory): not enough memory",
                              output.journal, ""));
        return 1;
    }
}

/// --install-service, --remove-service and --service: the watcher as a Windows service.
int serviceCommand(const WatchOptions& options, const std::vector<std::string>& arguments) {
#ifdef _WIN32
    switch (options.service) {
        case WatchOptions::Service::install: {
            if (int refused = refuseUnusableServiceName(options.serviceName)) return refused;
            // The log's place is settled now, so that the service and the sysop agree on it.
            std::vector<std::string> started = serviceArguments(arguments, options.serviceName);
            std::string log = options.logPath;
            if (log.empty()) {
                log = defaultServiceLog(options.serviceName);
                started.insert(started.end(), {"--log", log});
            }
            // Refused now rather than each time the service starts.
            WatchOptions service = options;
            service.logPath = log;
            if (int refused =
                    refuseClashes(service, *makeHostFileSystem(), *makeHostFileIdentifier())) {
                return refused;
            }
            return installService(options.serviceName, started,
                                  {options.configPath, options.jsonPath, options.htmlPath, log},
                                  log);
        }
        case WatchOptions::Service::remove:
            return removeService(options.serviceName);
        default:
            leaveSessionEventsToService();
            return runService(options.serviceName, [&] {
                std::string log = options.logPath;
                if (log.empty()) makeLogFolder(log = defaultServiceLog(options.serviceName));
                return watch(options, log, true);
            });
    }
#else
    (void)options;
    (void)arguments;
    writeStandardError(
        "nodalyx-watch: services of the Windows service manager exist only on Windows; here a "
        "systemd unit runs the watcher\n");
    return 2;
#endif
}

}  // namespace
}  // namespace nodalyx

int main(int argc, char** argv) {
    using namespace nodalyx;
    // Before anything else: a stop asked for while the watcher is starting waits for the
    // change source, which ends the watcher with status 0.
    holdStopSignals();
    ignoreWriteSignals();
    std::vector<std::string> arguments = hostArguments(argc, argv);
    ParsedWatchOptions parsed = parseWatchOptions(arguments);
    if (parsed.request != InformationRequest::none) {
        writeStandardOutput(parsed.request == InformationRequest::help ? watchHelpText()
                                                                       : watchVersionText());
        return 0;
    }
    if (!parsed.options) {
        writeLine(StandardStream::error, "nodalyx-watch: " + parsed.error);
        writeStandardError(std::string(watchUsage) + "\n");
        return 2;
    }
    const WatchOptions& options = *parsed.options;
    if (options.service != WatchOptions::Service::none) return serviceCommand(options, arguments);
    return watch(options, options.logPath, false);
}
