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
#include <iterator>
#include <string>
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

    // Starts a copy, waits until it runs, sends it `first` and, `gapMs` later, `second` (when
    // not 0), and checks that it ended as after a close.
    void EndRunBySignals(int first, int second, int gapMs) {
        // The copy shares this test's per-user folder, so the test reads what it stored.
        QProcessEnvironment environment =
            ChildProgramEnvironment(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
        environment.insert("BRELVO_BREACH_SERVICE_URL", QString::fromStdString(Service.BaseUrl()));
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

        const auto pid = static_cast<pid_t>(copy.processId());
        ASSERT_EQ(kill(pid, first), 0);
        if (second != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            kill(pid, second); // the copy may have ended already
        }
        if (!copy.waitForFinished(30000))
            StopChildProgram(copy);
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
        EXPECT_EQ(Read(Stored().LastModifiedDate), listDate);
    }

    void SetUp() override {
        TSettingsTest::SetUp();
        Service.Answer("/api/v2/breaches", 200, ReadTestData("hibp/breaches_v2_2024-11-21.json"));
    }

    TFakeService Service;
};

TEST_F(SignalTest, TermIntAndHupEndTheRunAsClosingTheWindowDoes) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        EndRunBySignals(signal, 0, 0);
    }
}

// A second signal while the end of the first runs (Ctrl+C pressed twice, a log-out that sends
// SIGTERM and then SIGHUP) lets that end run on: the status is 0 and the date is stored.
class SignalSweepTest : public SignalTest {};

TEST_F(SignalSweepTest, ASecondSignalWhileTheRunEndsLetsItEndInOrder) {
    const int pairs[][2] = {
        {SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}};
    int run = 0;
    for (int gapMs = 0; gapMs <= 100; gapMs += 10, ++run) {
        const auto& pair = pairs[run % std::size(pairs)];
        SCOPED_TRACE(std::string(strsignal(pair[0])) + ", " + std::to_string(gapMs) + " ms, " +
                     strsignal(pair[1]));
        EndRunBySignals(pair[0], pair[1], gapMs);
    }
}

} // namespace
