// The program's command line: place options, service switches, help and mistakes.
#include "Zedirivez/Horse/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds argument lists to TCommandLine::Parse and checks the action, folders, switches, user and
// error text that come back, plus the text of Usage. The tests go through this helper, which puts
// a program name in front and builds a C-style argv, so a row lists just what a user would type
// after the name. The strings belong to the by-value args and die when the helper returns, so the
// result must not keep pointers into argv.
TCommandLine Parse(std::vector<std::string> args) {
    // Must come before any pointer is taken, because inserting at the front moves the strings and
    // can reallocate the vector.
    args.insert(args.begin(), "nimbrel_pyx");
    std::vector<char*> argv;
    // The reference matters: with a copy, data() would point into a string destroyed at the end of
    // each pass.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null: {"-P"} gives argc 2 and three argv entries.
    return TCommandLine::Parse(static_cast<int>(args.size()), argv.data());
}

}  // namespace

// Rows with a repeated option expect the last value, so /a then /b gives /b. The value after an
// equals sign runs to the end of the argument, so --product-dir=/srv/p=q gives /srv/p=q.
TEST(CommandLine, KnownArgumentsAreTaken) {
    using A = TCommandLine::TAction;
    struct Case {
        std::vector<std::string> args;
        std::string config, product;
        std::vector<std::string> switches;
        // The default lets rows without a service user leave this field out.
        std::string user = "";
    } cases[] = {
        {{}, "", "", {}},
        {{"--config-dir", "/srv/cfg", "--product-dir", "/srv/prod"}, "/srv/cfg", "/srv/prod", {}},
        {{"--config-dir=/srv/cfg", "--product-dir=/srv/p=q"}, "/srv/cfg", "/srv/p=q", {}},
        // The value of a place option is a folder even when it looks like a switch.
        {{"--config-dir", "/install", "-RunService"}, "/install", "", {"-RunService"}},
        {{"/install", "-uninstall", "/RESTART", "-runservice", "-P", "/p"}, "", "",
         {"/install", "-uninstall", "/RESTART", "-runservice", "-P", "/p"}},
        {{"--config-dir", "/a", "--config-dir", "/b"}, "/b", "", {}},
        {{"-INSTALL", "--service-user", "svc", "--config-dir", "/srv/cfg"}, "/srv/cfg", "", {"-INSTALL"}, "svc"},
        {{"--service-user=svc", "/install"}, "", "", {"/install"}, "svc"},
    };
    for (auto& c : cases) {
        TCommandLine cmd = Parse(c.args);
        // front() on an empty vector is undefined, and the first row has no arguments.
        std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(cmd.Action, A::Run) << shown << " " << cmd.Error;
        EXPECT_EQ(cmd.ConfigDir, c.config) << shown;
        EXPECT_EQ(cmd.ProductDir, c.product) << shown;
        // Compares order and spelling, so switches must come back as typed, with their own prefix
        // and letter case.
        EXPECT_EQ(cmd.Switches, c.switches) << shown;
        EXPECT_EQ(cmd.ServiceUser, c.user) << shown;
    }
}

// The row --bogus --help expects Help, so an unknown argument may not end parsing before later
// ones are seen.
TEST(CommandLine, HelpWinsAndMistakesAreNamed) {
    using A = TCommandLine::TAction;
    struct Case {
        std::vector<std::string> args;
        A action;
        std::string errorPart;
    } cases[] = {
        {{"--help"}, A::Help, ""},
        {{"-h"}, A::Help, ""},
        {{"/?"}, A::Help, ""},
        {{"--bogus", "--help"}, A::Help, ""},
        {{"--bogus"}, A::Error, "\"--bogus\""},
        {{"serve"}, A::Error, "\"serve\""},
        {{"-INSTALLX"}, A::Error, "\"-INSTALLX\""},
        {{"--install"}, A::Error, "\"--install\""},
        {{"-"}, A::Error, "\"-\""},
        {{"--config-dir"}, A::Error, "--config-dir"},
        {{"--product-dir", ""}, A::Error, "--product-dir"},
        {{"--config-dir="}, A::Error, "--config-dir"},
        {{"-INSTALL", "--service-user"}, A::Error, "--service-user precisa de um usuário"},
        {{"--service-user="}, A::Error, "--service-user= precisa de um usuário"},
    };
    for (auto& c : cases) {
        TCommandLine cmd = Parse(c.args);
        EXPECT_EQ(cmd.Action, c.action) << c.args.front();
        // Rows expecting Help leave errorPart empty and skip this check, since searching for an
        // empty string succeeds on any text.
        if (!c.errorPart.empty()) { EXPECT_NE(cmd.Error.find(c.errorPart), std::string::npos) << cmd.Error; }
    }
}

TEST(CommandLine, ConsoleIsAnOptionBesideTheOthers) {
    EXPECT_FALSE(Parse({}).Console);
    const TCommandLine cmd = Parse({"--console", "--config-dir", "/srv/cfg", "-P"});
    EXPECT_EQ(cmd.Action, TCommandLine::TAction::Run) << cmd.Error;
    EXPECT_TRUE(cmd.Console);
    EXPECT_EQ(cmd.ConfigDir, "/srv/cfg");
    EXPECT_EQ(cmd.Switches, std::vector<std::string>{"-P"});
    // The option is a plain flag, so giving it a value is an error.
    EXPECT_EQ(Parse({"--console=1"}).Action, TCommandLine::TAction::Error);
}

TEST(CommandLine, UsageNamesEverySwitchAndOption) {
    const std::string usage = TCommandLine::Usage("/usr/local/bin/nimbrel_pyx", "NIMBREL_PYX");
    // rfind with position 0 can match just at the start, making this a prefix test: the folder
    // part of the path must be gone.
    EXPECT_EQ(usage.rfind("Uso: nimbrel_pyx ", 0), 0u) << usage;
    for (const char* part : {"-INSTALL", "-UNINSTALL", "-RUNSERVICE", "-RESTART", "-P", "--config-dir DIR",
                             "--product-dir DIR", "--service-user NOME", "--console", "--help", "NIMBREL_PYX.service", "primeiro plano"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}
