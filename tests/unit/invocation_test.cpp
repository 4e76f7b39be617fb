#include <gtest/gtest.h>

#include <optional>

#include "run/invocation.h"

namespace nodalyx {
namespace {

using Mode = Invocation::Mode;

TEST(Invocation, FirstParameterPicksTheMode) {
    struct Case {
        std::string_view commandLine;
        Mode mode;
    };
    const Case cases[] = {
        {"--help", Mode::help},
        {"-h", Mode::help},
        {"/?", Mode::help},
        {"--HELP", Mode::help},  // a DOS command line arrives in upper case
        {"  /?  ", Mode::help},  // Windows keeps the spaces around it
        {"--Version", Mode::version},
        {"--help x", Mode::misuse},  // only as the only parameter
        {"--version 2", Mode::misuse},
        {"--helpme", Mode::run},  // every other single parameter is a run's syntax screen
        {"-x", Mode::run},
        {"", Mode::run},
        {"C:\\BBS\\WHO.CFG 2", Mode::run},
        {"--print C:\\WHO.CFG 2", Mode::print},
        {"--PRINT C:\\WHO.CFG 2", Mode::print},
        {"--print C:\\WHO.CFG", Mode::misuse},  // the node number is needed
        {"--print", Mode::misuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseInvocation(c.commandLine).mode, c.mode) << "'" << c.commandLine << "'";
    }
}

TEST(Invocation, ARunKeepsItsCommandLine) {
    Invocation run = parseInvocation("C:\\BBS\\WHO.CFG 1 2");
    EXPECT_EQ(run.commandLine.form, CommandLine::Form::split);
    EXPECT_EQ(run.commandLine.configPath, "C:\\BBS\\WHO.CFG");
    EXPECT_EQ(run.commandLine.nodeNumber, 12);
    EXPECT_EQ(parseInvocation("--helpme").commandLine.form, CommandLine::Form::singleParameter);
}

TEST(Invocation, PrintTakesThePathAndNodeAsARunDoes) {
    Invocation print = parseInvocation("--print  c:\\bbs\\who.cfg  1 2 ");
    EXPECT_EQ(print.mode, Mode::print);
    EXPECT_EQ(print.configPath, "c:\\bbs\\who.cfg");
    EXPECT_EQ(print.node, 12);
}

TEST(Invocation, TheCheckTakesTheNodeArgumentAsARunDoes) {
    struct Case {
        std::string_view commandLine;
        std::optional<double> node;  ///< as the check takes it
    };
    const Case cases[] = {
        {"--check C:\\WHO.CFG", std::nullopt},  // no node: every node is checked
        {"--check  C:\\WHO.CFG 3", 3},
        {"--check C:\\WHO.CFG ", 0},  // `--check CONFIG ''`, joined as a run's arguments are
        {"--check C:\\WHO.CFG   ", 0},
        {"--check C:\\WHO.CFG x", 0},
    };
    for (const Case& c : cases) {
        Invocation check = parseInvocation(c.commandLine);
        EXPECT_EQ(check.mode, Mode::check) << c.commandLine;
        EXPECT_EQ(check.configPath, "C:\\WHO.CFG") << c.commandLine;
        EXPECT_EQ(check.node, c.node) << "'" << c.commandLine << "'";
        // A run of the same arguments takes the same node number, or none.
        CommandLine run = parseCommandLine(c.commandLine.substr(c.commandLine.find("C:")));
        EXPECT_EQ(run.form == CommandLine::Form::split, c.node.has_value()) << c.commandLine;
        if (c.node) {
            EXPECT_EQ(run.nodeNumber, *c.node) << c.commandLine;
        }
    }
    EXPECT_EQ(parseInvocation("--check ").mode, Mode::misuse);
    EXPECT_EQ(parseInvocation("--print C:\\WHO.CFG ").node, 0);
}

TEST(Invocation, VersionIsTheProjectVersion) {
    EXPECT_EQ(versionText(), "nodalyx 1.2\n");
    EXPECT_TRUE(
        usageText().starts_with("usage: nodalyx <Full Path To Config File> <Nodenumber>\n"));
}

}  // namespace
}  // namespace nodalyx
