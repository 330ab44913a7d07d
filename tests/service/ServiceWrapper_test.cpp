// The service wrapper against a fake systemctl first on PATH and a unit folder of the test's own.
#include "platform/service/MainThread.h"
#include "platform/service/ServiceWrapper.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using platform::TServiceWrapper;
using testing_support::TTempDir;

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

class ServiceWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("bin/systemctl", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("systemctl.log") + "\"\nexit 0\n");
        chmod(dir.File("bin/systemctl").c_str(), 0755);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
        setenv("NIMBREL_SYSTEMD_UNIT_DIR", dir.File("units").c_str(), 1);
        wrapper.ServiceName("NIMBREL_PYX")
            .DisplayName("NIMBREL_PYX")
            .Description("Serviço de integração NIMBREL_PYX")
            .ServiceArguments({"--config-dir", "/srv/nimbrel dir/"});
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("NIMBREL_SYSTEMD_UNIT_DIR");
    }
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
    EXPECT_FALSE(Run({"prog"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
}

TEST_F(ServiceWrapperTest, InstallWritesAndEnablesTheUnitUninstallRemovesIt) {
    EXPECT_TRUE(Run({"prog", "/install"}));
    std::string unit = dir.Read("units/NIMBREL_PYX.service");
    EXPECT_NE(unit.find("Description=Serviço de integração NIMBREL_PYX"), std::string::npos);
    EXPECT_NE(unit.find(" -RunService --config-dir \"/srv/nimbrel dir/\"\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
    EXPECT_EQ(dir.Read("systemctl.log"), "daemon-reload\nenable NIMBREL_PYX.service\n");

    EXPECT_TRUE(Run({"prog", "-UNINSTALL"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("units/NIMBREL_PYX.service")));
    EXPECT_EQ(dir.Read("systemctl.log"),
              "daemon-reload\nenable NIMBREL_PYX.service\ndisable --now NIMBREL_PYX.service\ndaemon-reload\n");

    EXPECT_TRUE(Run({"prog", "/Restart"}));
    EXPECT_NE(dir.Read("systemctl.log").find("restart NIMBREL_PYX.service\n"), std::string::npos);
}

TEST_F(ServiceWrapperTest, RunServiceStartsWaitsAndStops) {
    std::vector<std::string> calls;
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
    dir.Write("bin/systemctl", "#!/bin/sh\necho \"$@\" >> \"" + dir.File("systemctl.log") +
                                   "\"\ncase \"$1\" in \"$FAIL_ON\") exit 1;; esac\nexit 0\n");
    chmod(dir.File("bin/systemctl").c_str(), 0755);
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
        EXPECT_TRUE(Run({"prog", c.sw}));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(wrapper.Failed(), c.failed) << c.sw << " " << c.failOn << ": " << err;
        if (c.failed) {
            EXPECT_NE(err.find(std::string("systemctl ") + c.failOn), std::string::npos) << err;
            EXPECT_NE(err.find("falhou (código 1)"), std::string::npos) << err;
        } else {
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
    dir.Write("units", "a file where the unit folder should be");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Run({"prog", "/install"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Não foi possível gravar"), std::string::npos);
    EXPECT_TRUE(wrapper.Failed());
    EXPECT_FALSE(std::filesystem::exists(dir.File("systemctl.log")));
}
