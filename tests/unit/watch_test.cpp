/*
 * Checks the watcher from its command line to its first rebuild. Argument lists go through
 * parseWatchOptions, which gives either options or an error, or a help or version request. Boards
 * built in a MemoryFileSystem then go through rebuildAllNodes, whose report is compared field by
 * field: nodes, failures, error texts and files to watch. Last, watchBoard runs with a change
 * source that stops at its first wait, and one shared list of events shows the order in which it
 * logs, says it is ready and waits.
 */
#include <gtest/gtest.h>

#include "support/board_bytes.h"
#include "support/memory_file_system.h"
#include "watch/rebuild.h"
#include "watch/watch_loop.h"
#include "watch/watch_options.h"

namespace nodalyx {
namespace {

using namespace testing;

TEST(WatchOptions, ConfigAndTimings) {
    ParsedWatchOptions p = parseWatchOptions({"D:\\SF\\WHO.CFG"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->configPath, "D:\\SF\\WHO.CFG");
    EXPECT_FALSE(p.options->polling);
    EXPECT_EQ(p.options->pollSeconds, 1);
    EXPECT_EQ(p.options->settleMilliseconds, 50);
    EXPECT_EQ(p.options->intervalSeconds, 60);
    // The configuration is found between options, so its position is free. Giving --poll a value
    // also turns polling on, and fractions of a second are kept.
    p = parseWatchOptions({"--poll", "2.5", "C.CFG", "--settle", "0", "--interval", "10"});
    ASSERT_TRUE(p.options);
    EXPECT_TRUE(p.options->polling);
    EXPECT_EQ(p.options->pollSeconds, 2.5);
    EXPECT_EQ(p.options->settleMilliseconds, 0);
    EXPECT_EQ(p.options->intervalSeconds, 10);
    // In order: nothing at all, an option without its value, zero where a positive time is needed,
    // text for a number, a negative time, two configurations, and a value attached to a flag that
    // takes none.
    const std::vector<std::vector<std::string>> refused = {{},
                                                           {"--poll"},
                                                           {"C.CFG", "--poll", "0"},
                                                           {"C.CFG", "--interval", "x"},
                                                           {"C.CFG", "--settle", "-1"},
                                                           {"A.CFG", "B.CFG"},
                                                           {"C.CFG", "--verbose=1"}};
    for (const auto& arguments : refused) {
        // The message gives just the number of arguments, so the three refused lists of three
        // arguments look alike in a failure.
        EXPECT_FALSE(parseWatchOptions(arguments).options) << arguments.size();
    }
}

// Both ends of each range are accepted: --settle 0 to 60000 milliseconds, --interval 0.001 to
// 86400 seconds, --poll 0.01 to 86400 seconds, --refresh 1 to 86400 in whole numbers. Values just
// outside are refused, and so are huge ones such as 1e300, which would overflow if converted to an
// integer before the range check.
TEST(WatchOptions, TimingValuesWithinTheirRanges) {
    struct Case {
        const char* option;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"--settle", "0", true},         {"--settle", "60000", true},
        {"--settle", "0.5", true},       {"--settle", "60000.01", false},
        {"--settle", "1e300", false},    {"--settle", "-0.1", false},
        {"--interval", "0.001", true},   {"--interval", "86400", true},
        {"--interval", "0.0009", false}, {"--interval", "86401", false},
        {"--interval", "1e10", false},   {"--interval", "1e17", false},
        {"--interval", "0", false},      {"--poll", "0.01", true},
        {"--poll", "86400", true},       {"--poll", "0.009", false},
        {"--poll", "1e300", false},      {"--poll", "86400.5", false},
        {"--refresh", "1", true},        {"--refresh", "86400", true},
        {"--refresh", "0", false},       {"--refresh", "86401", false},
        {"--refresh", "2.5", false},     {"--refresh", "1e300", false},
    };
    for (const Case& c : cases) {
        ParsedWatchOptions p = parseWatchOptions({"C.CFG", c.option, c.value});
        EXPECT_EQ(p.options.has_value(), c.accepted) << c.option << " " << c.value;
        if (!c.accepted) {
            // The error has to name the option at fault, since a command line can hold several
            // timings.
            EXPECT_NE(p.error.find(c.option), std::string::npos) << p.error;
        }
    }
    // Whatever is not a finite number is refused by every one of them.
    for (const char* option : {"--settle", "--interval", "--poll", "--refresh"}) {
        // The C library's strtod would take inf, nan, 0x10, a leading space and a plus sign, and
        // would stop early but succeed on 1x or 1,5. A parser built on it must therefore check
        // both the form of the text and that it was used up.
        for (const char* value :
             {"inf", "-inf", "nan", "infinity", "x", "", "1x", "0x10", " 1", "1 ", "+1", "1,5"}) {
            EXPECT_FALSE(parseWatchOptions({"C.CFG", option, value}).options)
                << option << " '" << value << "'";
        }
    }
}

TEST(WatchOptions, LogFileAndWindowsService) {
    using Service = WatchOptions::Service;
    // The argument after --install-service is the name, spaces included, so the configuration is
    // the next one that belongs to no option.
    ParsedWatchOptions p = parseWatchOptions(
        {"--install-service", "BBS watcher", "C:\\SF\\WHO.CFG", "--log", "C:\\logs\\w.log"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->service, Service::install);
    EXPECT_EQ(p.options->serviceName, "BBS watcher");
    EXPECT_EQ(p.options->configPath, "C:\\SF\\WHO.CFG");
    EXPECT_EQ(p.options->logPath, "C:\\logs\\w.log");
    // Removing needs no configuration, unlike installing; the refused list below shows that giving
    // one is an error.
    p = parseWatchOptions({"--remove-service", "NODALYX"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->service, Service::remove);
    EXPECT_EQ(p.options->serviceName, "NODALYX");
    p = parseWatchOptions({"--service", "NODALYX", "C.CFG"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->service, Service::run);
    EXPECT_EQ(parseWatchOptions({"C.CFG"}).options->service, Service::none);
    const std::vector<std::vector<std::string>> refused = {
        {"--install-service", "NODALYX"},          // no configuration
        {"C.CFG", "--install-service"},            // no name
        {"C.CFG", "--install-service", ""},        // an empty name
        {"C.CFG", "--install-service", "A\\B"},    // a backslash in it
        {"C.CFG", "--install-service", "A/B"},     // a slash in it
        {"--remove-service", "NODALYX", "C.CFG"},  // remove takes only the name
        {"C.CFG", "--install-service", "A", "--remove-service", "A"},
        {"C.CFG", "--log"},
    };
    for (const auto& arguments : refused) {
        EXPECT_FALSE(parseWatchOptions(arguments).options) << arguments.size();
    }
}

TEST(WatchOptions, InstalledServiceStartsWithTheSameOptions) {
    // The install option and its name are taken out of the middle, and --service with the name
    // goes in front. The other arguments keep their order, so the installed service parses to the
    // same settle time, configuration and JSON path.
    EXPECT_EQ(serviceArguments({"--settle", "20", "--install-service", "BBS", "C:\\WHO.CFG",
                                "--json", "C:\\web\\who.json"},
                               "BBS"),
              (std::vector<std::string>{"--service", "BBS", "--settle", "20", "C:\\WHO.CFG",
                                        "--json", "C:\\web\\who.json"}));
}

// The spelling is matched without regard to case, as -H and --VERSION show.
TEST(WatchOptions, HelpAndVersionOnlyAsTheOnlyArgument) {
    struct Case {
        std::vector<std::string> arguments;
        InformationRequest request;
    };
    const Case cases[] = {
        {{"--help"}, InformationRequest::help},
        {{"-H"}, InformationRequest::help},
        {{"/?"}, InformationRequest::help},
        {{"--VERSION"}, InformationRequest::version},
        {{"--help", "C.CFG"}, InformationRequest::none},
        {{"C.CFG"}, InformationRequest::none},
    };
    for (const Case& c : cases) {
        ParsedWatchOptions p = parseWatchOptions(c.arguments);
        EXPECT_EQ(p.request, c.request) << c.arguments[0];
        if (c.request != InformationRequest::none) {
            // A help or version request also leaves the options empty, so a caller must look at
            // the request before taking empty options for an error.
            EXPECT_FALSE(p.options);
        }
    }
    EXPECT_FALSE(parseWatchOptions({"--help", "C.CFG"}).options) << "--help is no watch option";
}

TEST(Rebuild, EveryNodeOnceAndFailuresAlongsideTheRest) {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG", crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF", "NUMNODES=3",
                                         "HIDENUMB=5", "NODPAT02=C:\\SF\\N2"}));
    // One record for each node, in node order; the -1 belongs to node 2, the one meant to fail.
    fs.addFile("C:\\SF\\SFWHOSON.DAT",
               whosOnlineRecord(0) + whosOnlineRecord(-1) + whosOnlineRecord(0));
    fs.addFile("C:\\SF\\SFUSERS.DAT", userRecord("Ann", "Town", 1, 1));
    fs.addDirectory("C:\\SF\\N2");  // node 2's caller is logging on, but it has no DOOR.SYS
    RebuildReport report = rebuildAllNodes(fs, "C:\\WHO.CFG");
    EXPECT_TRUE(report.configurationRead);
    EXPECT_EQ(report.nodes, 3);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].node, 2);
    EXPECT_EQ(report.failures[0].screenTitle, " Unable To Find Or Create File ");
    // One file from the node before the failing one and one from the node after it: the failure of
    // node 2 did not end the round.
    for (const char* file : {"C:\\SF\\sfnod1.bbs", "C:\\SF\\sfnod3.clr"}) {
        EXPECT_NE(fs.file(file), nullptr) << file;
    }
    EXPECT_EQ(fs.file("C:\\SF\\sfnod2.bbs"), nullptr);
    // The configuration and the two shared data files come first, then a DOOR.SYS for each node in
    // node order. Nodes 1 and 3 have no NODPAT line, so their path is a bare \DOOR.SYS, listed
    // twice because duplicates are kept. Node 2's is listed although it does not exist.
    EXPECT_EQ(report.watchedFiles, (std::vector<std::string>{
                                       "C:\\WHO.CFG", "C:\\SF\\sfwhoson.dat", "C:\\SF\\sfusers.dat",
                                       "\\DOOR.SYS", "C:\\SF\\N2\\DOOR.SYS", "\\DOOR.SYS"}));
}

TEST(Rebuild, UnreadableConfigurationRebuildsNothing) {
    MemoryFileSystem fs;
    RebuildReport report = rebuildAllNodes(fs, "C:\\GONE.CFG");
    EXPECT_FALSE(report.configurationRead);
    EXPECT_EQ(report.nodes, 0);
    // The file system is empty, so the folder itself is missing and the error is 76, path not
    // found, not 53, file not found.
    EXPECT_EQ(report.configurationError,
              "nodalyx-watch: error 76 (path not found): opening C:\\GONE.CFG (in memory): no such "
              "directory");
    // The configuration stays on the list even when it could not be read.
    EXPECT_EQ(report.watchedFiles, std::vector<std::string>{"C:\\GONE.CFG"});
}

TEST(Rebuild, NoNodeToRebuildNamesItsCauseAndTheCheck) {
    const std::string plain =
        "nodalyx-watch: the configuration's NUMNODES is 0: there is no "
        "node to rebuild; nodalyx --check 'C:\\WHO.CFG' tells more";
    const std::string lineFeeds =
        "nodalyx-watch: the configuration file has no CR LF line ends (LF alone): read as one "
        "line, its NUMNODES is 0, so there is no node to rebuild; nodalyx --check 'C:\\WHO.CFG' "
        "tells more";
    // NUMNODES comes out as 0 in each case; what differs is the cause named. The line feed message
    // needs at least one LF and no CR in the part that is read. In the mixed case the second line
    // runs from DISPPATH to the end of the file and swallows NUMNODES=4, but its one CR selects
    // the plain message.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"CR LF and NUMNODES=0", "WORKPATH=C:\\SF\r\nNUMNODES=0\r\n", plain},
        {"LF alone: NUMNODES=4 is part of the first line's value",
         "WORKPATH=C:\\SF\nDISPPATH=C:\\SF\nNUMNODES=4\n", lineFeeds},
        {"LF alone, the last line without one", "; board\nNUMNODES=4", lineFeeds},
        // One CR LF among LF line ends: not a file saved for another system as a whole.
        {"LF and a CR", "WORKPATH=C:\\SF\r\nDISPPATH=C:\\SF\nNUMNODES=4\n", plain},
        {"LF CR: the CR is text after the LF, yet a CR", "WORKPATH=C:\\SF\n\rNUMNODES=4\n\r",
         plain},
        {"CR alone ends lines as CR LF does", "WORKPATH=C:\\SF\rNUMNODES=0\r", plain},
        {"no line end at all", "NUMNODES=0", plain},
        {"LF past a Ctrl-Z is not read", "NUMNODES=0\x1A\n", plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fs;
        fs.addFile("C:\\WHO.CFG", c.bytes);
        RebuildReport report = rebuildAllNodes(fs, "C:\\WHO.CFG");
        // The file was read, so the cause is reported in boardError and not in configurationError.
        EXPECT_TRUE(report.configurationRead);
        EXPECT_EQ(report.nodes, 0);
        EXPECT_EQ(report.boardError, c.error);
    }
    // The path is one word for a shell, whatever it holds.
    MemoryFileSystem fs;
    fs.addFile("C:\\IT'S.CFG", "NUMNODES=0\r\n");
    // Inside single quotes a shell has no escape, so the quote in the name closes the word, adds
    // an escaped quote and opens it again: IT'S becomes IT'\''S.
    EXPECT_TRUE(rebuildAllNodes(fs, "C:\\IT'S.CFG")
                    .boardError.ends_with("nodalyx --check 'C:\\IT'\\''S.CFG' tells more"));
}

/// A watcher asked to stop at its first wait, and a clock that stands still: one rebuild.
struct StopAtOnce : ChangeWatcher {
    // Not owned: the test's own list, which the output callbacks also append to, so waits and log
    // lines fall into one order.
    std::vector<std::string>* events;
    explicit StopAtOnce(std::vector<std::string>* e) : events(e) {}
    void watch(const std::vector<std::string>&) override {}
    Event wait(std::chrono::milliseconds) override {
        events->push_back("wait");
        // Stopping here also prevents the second rebuild that would otherwise follow at once after
        // new watches are set.
        return Event::stop;
    }
};
struct StillClock : Clock {
    TimePoint now() override { return {}; }
    std::string localTimeText() override { return "2026-12-22 18:00:00 +0000"; }
    std::string localTimeIso8601() override { return "2026-12-22T18:00:00+00:00"; }
};

TEST(WatchLoop, ReadyOnceTheFirstRebuildIsDoneAndNotWhenTheConfigurationIsUnreadable) {
    for (bool readable : {true, false}) {
        MemoryFileSystem fs;
        if (readable) {
            fs.addFile("C:\\WHO.CFG",
                       crlfLines({"WORKPATH=C:\\SF", "DISPPATH=C:\\SF", "NUMNODES=1"}));
            fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(-1));
            fs.addFile("C:\\SF\\SFUSERS.DAT", "");
        }
        std::vector<std::string> events;
        StopAtOnce changes(&events);
        StillClock clock;
        WatchOutput output{
            [&](std::string_view) { events.push_back("log"); },
            [&](std::string_view) { events.push_back("error"); },
            [&] {
                // Looks for the display file at the moment ready is called, so the event itself
                // records whether the first rebuild had already written it.
                events.push_back(fs.file("C:\\SF\\sfnod1.bbs") ? "ready with files" : "ready");
            }};
        WatchOptions options = *parseWatchOptions({"C:\\WHO.CFG"}).options;
        int status = watchBoard(options, fs, fs, changes, clock, output);
        if (readable) {
            EXPECT_EQ(status, 0);
            // The start line and the first rebuild's.
            EXPECT_EQ(events, (std::vector<std::string>{"log", "log", "ready with files", "wait"}));
        } else {
            EXPECT_EQ(status, 1);
            // No start line, no ready and no wait: the loop returns before it would ask for
            // changes.
            EXPECT_EQ(events, (std::vector<std::string>{"error"}));  // said once
        }
    }
}

}  // namespace
}  // namespace nodalyx
