// The program ends the orderly way on the signals of a log-out and of Ctrl+C: the units finish
// and the controller stores its date as after closing the window.

#include "../foundation/SettingsTestSupport.h"
#include "ChildProgramTestSupport.h"
#include "Platform.Registry.h"
#include "TestSupport.FakeService.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <signal.h>

namespace {

class SignalTest : public TSettingsTest {
protected:
    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    double Read(TBrelvo3SettingDateTimeValue& value) {
        TRegistry::FlushCache();
        return value.GetValue();
    }
};

TEST_F(SignalTest, TermIntAndHupEndTheRunAsClosingTheWindowDoes) {
    TFakeService service;
    service.Answer("/api/v2/breaches", 200, ReadTestData("hibp/breaches_v2_2024-11-21.json"));
    // The copy shares this test's per-user folder, so the test reads what it stored.
    QProcessEnvironment environment =
        ChildProgramEnvironment(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
    environment.insert("BRELVO_BREACH_SERVICE_URL", QString::fromStdString(service.BaseUrl()));

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Stored().LastModifiedDate.SetValue(0);
        Stored().ThisModifiedDate.SetValue(0);
        QProcess copy;
        copy.setProcessEnvironment(environment);
        copy.start(BRELVO_EXECUTABLE, {});
        ASSERT_TRUE(copy.waitForStarted(10000));
        // Running once it has stored the date of the list it fetched.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Read(Stored().ThisModifiedDate) == 0 && copy.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double listDate = Read(Stored().ThisModifiedDate);
        ASSERT_NE(listDate, 0) << copy.readAllStandardError().toStdString();
        EXPECT_EQ(Read(Stored().LastModifiedDate), 0);

        ASSERT_EQ(kill(static_cast<pid_t>(copy.processId()), signal), 0);
        if (!copy.waitForFinished(30000))
            StopChildProgram(copy);
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
        EXPECT_EQ(Read(Stored().LastModifiedDate), listDate);
    }
}

} // namespace
