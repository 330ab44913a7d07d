// The service wrapper against a fake systemctl first on PATH and a unit folder of the test's own.
#include "platform/service/MainThread.h"
#include "platform/service/ServiceWrapper.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using platform::TServiceWrapper;
using testing_support::TTempDir;

namespace {

// The pointers lead into the strings of `args`, so `args` must outlive the result and stay
// unchanged. The closing null pointer follows the argv convention and is not part of the count
// that callers pass.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// Gives each test a temp folder with fake commands, a log for each of them and a unit folder. PATH
// and the environment belong to the whole process, so TearDown puts them back for the next test.
class ServiceWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // systemctl names the test's unit folder among systemd's own (the query is not logged); useradd
        // logs what it was asked and creates nobody.
        dir.Write("bin/systemctl", Systemctl(""));
        // Without the execute bit the search along PATH would pass over this file and run the
        // machine's own systemctl.
        chmod(dir.File("bin/systemctl").c_str(), 0755);
        // The exit code is read from USERADD_EXIT at each call, so a test can make useradd fail
        // without writing the script again.
        dir.Write("bin/useradd", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("useradd.log") + "\"\nexit ${USERADD_EXIT:-0}\n");
        chmod(dir.File("bin/useradd").c_str(), 0755);
        // Logs the handover of the folder and changes no owner, which matters when the tests run
        // as root.
        dir.Write("bin/chown", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("chown.log") + "\"\nexit 0\n");
        chmod(dir.File("bin/chown").c_str(), 0755);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old PATH stays behind the fakes, so other programs are still found.
        setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
        // Units are written to this folder instead of a systemd folder of the machine.
        setenv("NIMBREL_SYSTEMD_UNIT_DIR", dir.File("units").c_str(), 1);
        // The argument with a blank in it shows whether the unit's command line is quoted
        // correctly.
        wrapper.ServiceName("NIMBREL_PYX")
            .DisplayName("NIMBREL_PYX")
            .Description("Serviço de integração NIMBREL_PYX")
            .ServiceArguments({"--config-dir", "/srv/nimbrel dir/"});
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("NIMBREL_SYSTEMD_UNIT_DIR");
        unsetenv("USERADD_EXIT");
    }
    // A fake systemctl: `show` names the unit path (the test's folder unless `unitPath` is given), every
    // other call is logged; `more` runs before the exit.
    std::string Systemctl(const std::string& more, const std::string& unitPath = std::string()) {
        // `show` leaves before the log line, so the logs hold just the calls that change
        // something. `more` comes after the log line, so a call it makes fail is still logged.
        return "#!/bin/sh\ncase \"$1\" in show) echo \"/etc/systemd/system " +
               (unitPath.empty() ? dir.File("units") : unitPath) + "\"; exit 0;; esac\necho \"$@\" >> \"" +
               dir.File("systemctl.log") + "\"\n" + more + "exit 0\n";
    }
    // `args` is a copy that lives until the call returns, as the argv pointers need. The result
    // tells whether a service switch was handled and not whether it worked; for that the tests ask
    // Failed().
    bool Run(std::vector<std::string> args) {
        auto argv = Argv(args);
        return wrapper.RunAsService(static_cast<int>(args.size()), argv.data());
    }

    TTempDir dir;
    std::string oldPath;
    TServiceWrapper wrapper;
};

}  // namespace

TEST(ServiceSwitches, AreReadLedByDashOrSlashInAnyCase) {
    using S = TServiceWrapper::TSwitch;
    // Three cases are easy to get wrong: "-install" followed by "/P" is no switch, "install"
    // without a lead is none either, and "/install" counts even where it stands as the value of
    // "--config-dir".
    struct Case {
        std::vector<std::string> args;
        S expected;
    } cases[] = {
        {{"prog"}, S::None},
        {{"prog", "-install"}, S::Install},
        {{"prog", "/INSTALL"}, S::Install},
        {{"prog", "/UnInstall"}, S::Uninstall},
        {{"prog", "-RunService", "--config-dir", "/x"}, S::RunService},
        {{"prog", "/restart"}, S::Restart},
        {{"prog", "-install", "/P"}, S::None},
        {{"prog", "install"}, S::None},
        {{"prog", "--config-dir", "/install"}, S::Install},
    };
    for (auto& c : cases) {
        auto argv = Argv(c.args);
        EXPECT_EQ(TServiceWrapper::ParseSwitch(static_cast<int>(c.args.size()), argv.data()), c.expected)
            << c.args.back();
    }
}

TEST_F(ServiceWrapperTest, DesktopModeDeclinesAtOnce) {
    // False tells the caller that no service switch was given and that it should go on as an
    // ordinary program.
    EXPECT_FALSE(Run({"prog"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
}

TEST_F(ServiceWrapperTest, InstallWritesAndEnablesTheUnitUninstallRemovesIt) {
    EXPECT_TRUE(Run({"prog", "/install"}));
    std::string unit = dir.Read("units/NIMBREL_PYX.service");
    EXPECT_NE(unit.find("Description=Serviço de integração NIMBREL_PYX"), std::string::npos);
    // The line break at the end of the searched text pins the quoted folder to the end of its
    // line, so nothing may follow it.
    EXPECT_NE(unit.find(" -RunService --config-dir \"/srv/nimbrel dir/\"\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
    // The order matters: systemd has to reload before it knows the new file that it is then asked
    // to enable.
    EXPECT_EQ(dir.Read("systemctl.log"), "daemon-reload\nenable NIMBREL_PYX.service\n");

    EXPECT_TRUE(Run({"prog", "-UNINSTALL"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));
    // The log keeps growing, so the first two lines are those of the install. The unit is disabled
    // while systemd still knows it, and the reload after that makes it forget the file.
    EXPECT_EQ(dir.Read("systemctl.log"),
              "daemon-reload\nenable NIMBREL_PYX.service\ndisable --now NIMBREL_PYX.service\ndaemon-reload\n");

    // The unit file is already gone here: a restart goes by the name alone and leaves the outcome
    // to systemctl.
    EXPECT_TRUE(Run({"prog", "/Restart"}));
    EXPECT_NE(dir.Read("systemctl.log").find("restart NIMBREL_PYX.service\n"), std::string::npos);
}

TEST_F(ServiceWrapperTest, RunServiceStartsWaitsAndStops) {
    std::vector<std::string> calls;
    // Quit is called from within the start, or the run would wait for an end that does not come.
    // The expected order shows that work queued before Quit is still done, and done before the
    // stop handler.
    wrapper.OnStart([&] {
        calls.push_back("start");
        platform::TMainThread::Queue([&] { calls.push_back("queued"); });
        platform::TMainThread::Quit();
    });
    wrapper.OnStop([&] { calls.push_back("stop"); });
    EXPECT_TRUE(Run({"prog", "-RunService"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "queued", "stop"}));
}

TEST_F(ServiceWrapperTest, ASystemctlStepThatFailsMarksTheRunFailed) {
    // systemctl exits 1 for the step named in FAIL_ON, 0 for the others.
    dir.Write("bin/systemctl", Systemctl("case \"$1\" in \"$FAIL_ON\") exit 1;; esac\n"));
    chmod(dir.File("bin/systemctl").c_str(), 0755);
    // `failOn` is the systemctl command that fails; "none" matches no command. Installs come
    // before uninstalls, so there is a unit to remove.
    struct Case {
        const char* failOn;
        const char* sw;
        bool failed;
    } cases[] = {
        {"none", "/install", false}, {"enable", "/install", true},   {"daemon-reload", "/install", true},
        {"none", "/uninstall", false}, {"disable", "/uninstall", true}, {"daemon-reload", "/uninstall", true},
        {"none", "/restart", false}, {"restart", "/restart", true},
    };
    for (auto& c : cases) {
        setenv("FAIL_ON", c.failOn, 1);
        testing::internal::CaptureStderr();
        // The run counts as handled even when a step fails.
        EXPECT_TRUE(Run({"prog", c.sw}));
        const std::string err = testing::internal::GetCapturedStderr();
        // One wrapper serves all the cases, so this also shows that each run starts with the mark
        // cleared: the successful uninstall follows a failed install.
        EXPECT_EQ(wrapper.Failed(), c.failed) << c.sw << " " << c.failOn << ": " << err;
        if (c.failed) {
            EXPECT_NE(err.find(std::string("systemctl ") + c.failOn), std::string::npos) << err;
            EXPECT_NE(err.find("falhou (código 1)"), std::string::npos) << err;
        } else {
            // A run without failures must leave stderr empty, so no warning slips through.
            EXPECT_EQ(err, "") << c.sw;
        }
    }
    unsetenv("FAIL_ON");
    // An uninstall removes the unit file even when systemctl could not disable it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));

    // No systemctl at all.
    setenv("PATH", dir.File("empty").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Run({"prog", "/restart"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("systemctl não pôde ser executado"), std::string::npos);
    EXPECT_TRUE(wrapper.Failed());
}

TEST_F(ServiceWrapperTest, AUnitFileThatCannotBeWrittenFailsTheInstall) {
    // A plain file in the folder's place stops the writing even for root, which missing
    // permissions would not do.
    dir.Write("units", "a file where the unit folder should be");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Run({"prog", "/install"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Não foi possível gravar"), std::string::npos);
    EXPECT_TRUE(wrapper.Failed());
    // systemctl must not be asked to reload or enable a unit that was not written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
}

// The service's own user: the default one is created when missing, a named one must exist; the unit runs as
// it, in the working folder that systemd hands over to it before each start.
TEST_F(ServiceWrapperTest, InstallWritesAUnitThatRunsAsAUserOfItsOwn) {
    const char* absent = "nimbrel_nouser_t";
    // The cases need a user that this machine does not have. The fake useradd creates nobody, so
    // the name stays absent from one case to the next.
    ASSERT_EQ(getpwnam(absent), nullptr);
    // The settings file must be there before the install, which checks for it. The blank in the
    // folder name tests how the paths are written into the unit.
    dir.Write("cfg dir/Vidazori.ini", "[NIMBREL_PYX]\n");
    const std::string cfg = dir.File("cfg dir/");
    wrapper.WorkingFolder(cfg).RequiredFile("Vidazori.ini");
    // A named user goes before the default one and is not created when missing: "named user
    // missing" fails although its default, "nobody", exists. The superuser is refused by either
    // way.
    struct Case {
        const char* name;
        const char* defaultUser;
        const char* named;  // --service-user, or ""
        const char* useraddExit;
        bool failed;
        const char* user;     // User= of the unit, or nullptr: no unit written
        const char* useradd;  // what useradd was asked, or "" for nothing
        const char* said;     // on stderr, when failed
    } cases[] = {
        {"default user missing", absent, "", "0", false, absent,
         "--system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin nimbrel_nouser_t\n", ""},
        {"default user present", "nobody", "", "0", false, "nobody", "", ""},
        {"named user present", absent, "nobody", "0", false, "nobody", "", ""},
        {"named user missing", "nobody", absent, "0", true, nullptr, "", "o usuário nimbrel_nouser_t não existe"},
        {"useradd fails", absent, "", "9", true, nullptr, "--system", "useradd --system"},
        {"no user name", "nobody", "a b", "0", true, nullptr, "", "\"a b\" não é um nome de usuário"},
        {"the superuser named", absent, "root", "0", true, nullptr, "", "o usuário root é o superusuário (uid 0)"},
        {"the superuser by default", "root", "", "0", true, nullptr, "", "o usuário root é o superusuário (uid 0)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the last case left is removed, so a file found or missing below speaks for this
        // case alone.
        std::filesystem::remove_all(dir.File("units"));
        std::filesystem::remove(dir.File("useradd.log"));
        std::filesystem::remove(dir.File("systemctl.log"));
        std::filesystem::remove(dir.File("chown.log"));
        setenv("USERADD_EXIT", c.useraddExit, 1);
        // Both are set in each round because the wrapper is reused; the empty name takes back the
        // one named in the round before.
        wrapper.DefaultServiceUser(c.defaultUser).ServiceUser(c.named);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Run({"prog", "-INSTALL"}));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(wrapper.Failed(), c.failed) << err;
        if (c.failed) {
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
        }
        if (*c.useradd) {
            EXPECT_NE(dir.Read("useradd.log").find(c.useradd), std::string::npos) << dir.Read("useradd.log");
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.File("useradd.log")));
        }
        // When the user is refused or cannot be made, the install ends before it writes a unit or
        // calls systemctl.
        if (!c.user) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));
            EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
            continue;
        }
        const std::string unit = dir.Read("units/NIMBREL_PYX.service");
        const std::string user = c.user;
        // The line breaks on both sides make this a comparison of the whole line, so "nobody2"
        // would not pass for "nobody".
        EXPECT_NE(unit.find("\nUser=" + user + "\n"), std::string::npos) << unit;
        EXPECT_NE(unit.find("\nWorkingDirectory=" + cfg + "\n"), std::string::npos) << unit;
        // The folder is handed over once, at the install, not before each start.
        EXPECT_EQ(unit.find("ExecStartPre"), std::string::npos) << unit;
        // The handover is compared when the tests run as root, since an ordinary user cannot give
        // files away. The colon with nothing after it stands for the user's login group.
        if (geteuid() == 0) {
            EXPECT_EQ(dir.Read("chown.log"), "-R " + user + ": " + cfg + "\n");
        }
        // These paths are quoted and WorkingDirectory is not: systemd splits this list at blanks,
        // but takes the other value as one path up to the end of the line.
        EXPECT_NE(unit.find("\nReadWritePaths=\"" + cfg + "\"\n"), std::string::npos) << unit;
        EXPECT_NE(unit.find("\nProtectSystem=strict\n"), std::string::npos) << unit;
        EXPECT_NE(unit.find("\n" + TServiceWrapper::UnitSandbox()), std::string::npos) << unit;
        EXPECT_EQ(dir.Read("systemctl.log"), "daemon-reload\nenable NIMBREL_PYX.service\n");
    }
}

// A control character in a place or a name would put a line of its own into the unit (a line break before
// "ReadWritePaths=/" undoes the sandbox): refused, nothing written, nobody made.
TEST_F(ServiceWrapperTest, InstallRefusesAPlaceOrNameWithAControlCharacter) {
    const std::string cfg = dir.File("cfg/");
    dir.Write("cfg/Vidazori.ini", "[NIMBREL_PYX]\n");
    // Each case spoils one value and keeps the others good. DEL (0x7F) has a case of its own
    // because it lies outside the range below 0x20 that holds the other control characters.
    struct Case {
        const char* name;
        std::string folder, product, argument, description;
    } cases[] = {
        {"line feed in the folder", cfg + "\nReadWritePaths=", "", "", "d"},
        {"carriage return in the product folder", cfg, "/srv/p\r", "", "d"},
        {"tab in an argument", cfg, "", "/srv/a\tb", "d"},
        {"DEL in the description", cfg, "", "", "d\x7f"},
        {"another C0 character", cfg, "", "/srv/\x01", "d"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file is put at the odd path too, so its absence is not a second reason to
        // refuse. Write takes names relative to the temp folder, so that part is cut off the
        // front.
        if (c.folder != cfg) dir.Write(c.folder.substr(dir.File("").size()) + "Vidazori.ini", "[NIMBREL_PYX]\n");
        // A new wrapper for each case keeps the fixture's arguments and the values of the last
        // case out of this one.
        TServiceWrapper w;
        w.ServiceName("NIMBREL_PYX").Description(c.description).WorkingFolder(c.folder).ProductFolder(c.product)
            .RequiredFile("Vidazori.ini").DefaultServiceUser("nimbrel_nouser_t");
        // The switch is passed only where a case gives a value, so the other cases do not test an
        // empty folder as well.
        if (!c.argument.empty()) w.ServiceArguments({"--product-dir", c.argument});
        std::vector<std::string> args{"prog", "-INSTALL"};
        auto argv = Argv(args);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(w.RunAsService(static_cast<int>(args.size()), argv.data()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(w.Failed());
        EXPECT_NE(err.find("tem um caractere de controle"), std::string::npos) << err;
        // The three missing files show that the refusal comes before the unit is written, the user
        // is made or the folder is handed over.
        EXPECT_FALSE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("useradd.log")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("chown.log")));
    }
}

// The unit as systemd's own checker reads it: clean, and sandboxed to an exposure of at most 4.0, with the
// program's places outside home folders and inside one.
TEST_F(ServiceWrapperTest, TheWrittenUnitPassesSystemdsChecksAndIsSandboxed) {
    // The exit code is not 0 when the tool is missing, and the test is then skipped and not
    // failed.
    if (std::system("systemd-analyze --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze";
    for (const std::string& folder : {dir.File("cfg/"), std::string("/root/nimbrel-cfg/")}) {
        SCOPED_TRACE(folder);
        wrapper.WorkingFolder(folder).ProductFolder(folder + "product/").DefaultServiceUser("nimbrel_pyx");
        // UnitFileText gives the text without an install, so no user or folder is made. /bin/true
        // serves as the program because the checker looks for an existing executable.
        dir.Write("analyze/NIMBREL_PYX.service", wrapper.UnitFileText("/bin/true"));
        // The name must end in ".service", since systemd-analyze tells the kind of unit from it.
        const std::string unit = dir.File("analyze/NIMBREL_PYX.service");
        const std::string out = dir.File("analyze/out");
        EXPECT_EQ(std::system(("systemd-analyze verify --man=no '" + unit + "' > '" + out + "' 2>&1").c_str()), 0)
            << dir.Read("analyze/out");
        // The checker can warn and still exit with 0, so its output must be empty as well.
        EXPECT_EQ(dir.Read("analyze/out"), "");
        // The threshold counts in tenths: 40 stands for an exposure of 4.0, and a higher one makes
        // the command fail. Offline, the file is judged by itself, without the running systemd.
        ASSERT_EQ(std::system(("systemd-analyze security --offline=true --threshold=40 '" + unit + "' > '" + out +
                               "' 2>&1").c_str()), 0)
            << dir.Read("analyze/out");
        const std::string said = dir.Read("analyze/out");
        const auto at = said.find("Overall exposure level");
        ASSERT_NE(at, std::string::npos) << said;
        // Reads the number after the first ": " that follows the words found above; a line ending
        // in ": 3.4 OK" gives 3.4, as atof stops at the blank.
        const double score = std::atof(said.c_str() + said.find(": ", at) + 2);
        EXPECT_LE(score, 4.0) << said.substr(at);
    }
}

TEST_F(ServiceWrapperTest, InstallRefusesAWorkingFolderWithoutTheSettingsFile) {
    // The folder "empty/" is not created, so the settings file cannot be in it.
    wrapper.WorkingFolder(dir.File("empty/")).RequiredFile("Vidazori.ini").DefaultServiceUser("nimbrel_nouser_t");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Run({"prog", "/install"}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(wrapper.Failed());
    EXPECT_NE(err.find("a pasta de configuração " + dir.File("empty/") + " não tem Vidazori.ini"), std::string::npos)
        << err;
    // Not even the unit folder may appear: the settings file is looked for before anything is
    // made.
    EXPECT_FALSE(std::filesystem::exists(dir.File("units")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("useradd.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
}

// A unit folder that systemd does not read (by the unit path systemctl tells, else the usual folders): the
// unit is written and the operator told to link and enable it; systemctl is not asked to enable it.
TEST_F(ServiceWrapperTest, AUnitFolderOutsideSystemdsOwnNeedsTheOperatorsEnable) {
    // In the first case systemctl names two folders and the test's is not among them. In the
    // second it fails to answer, so the usual folders decide, and a temp folder is none of those.
    struct Case {
        const char* name;
        std::string systemctl;
    } cases[] = {
        {"not in the unit path", Systemctl("", "/usr/lib/systemd/system")},
        {"systemctl cannot tell", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("systemctl.log") +
                                      "\"\ncase \"$1\" in show) exit 1;; esac\nexit 0\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("systemctl.log"));
        dir.Write("bin/systemctl", c.systemctl);
        chmod(dir.File("bin/systemctl").c_str(), 0755);
        // The hint is read from stdout, because this install has worked and just leaves a step to
        // the operator; Failed() stays false.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Run({"prog", "/install"}));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(wrapper.Failed());
        EXPECT_TRUE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));
        EXPECT_NE(out.find("fora das pastas de unidades do systemd: habilite-a você mesmo (systemctl link " +
                           dir.File("units/NIMBREL_PYX.service")),
                  std::string::npos) << out;
        // The log is searched for "enable" and not compared as a whole, since the second script
        // also logs the `show` call.
        EXPECT_EQ(dir.Read("systemctl.log").find("enable"), std::string::npos) << dir.Read("systemctl.log");
    }
}
