// Closing the window ends the program at once, whatever the services do: what is under way is
// aborted and what was owed stays owed. A copy started while another one ends does not hand its
// command line to the window that is going: it waits for that copy and opens its own window.

#include "../foundation/SettingsTestSupport.h"
#include "ChildProgramTestSupport.h"
#include "Platform.CommaText.h"
#include "Platform.Registry.h"
#include "TestSupport.FakeService.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

using namespace std::chrono;

// The targets of the three services, as prefixes.
constexpr const char* List = "/api/v2/breaches";
constexpr const char* Search = "/api/v2/breachedaccount/";
constexpr const char* UpdateCheck = "/api/version/";

class ClosingTest : public TSettingsTest {
protected:
    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    // The service of one run: every target answers at once, but those in `held` never send a
    // byte.
    static std::unique_ptr<TFakeService> Service(const std::vector<const char*>& held) {
        auto service = std::make_unique<TFakeService>();
        const std::string list = ReadTestData("hibp/breaches_v2_2024-11-21.json");
        service->HandlePrefix(List, [list](const httplib::Request&, httplib::Response& rs) {
            rs.status = 200;
            rs.set_content(list, "application/json");
        });
        service->HandlePrefix(
            Search, [](const httplib::Request&, httplib::Response& rs) { rs.status = 404; });
        service->HandlePrefix(UpdateCheck, [](const httplib::Request&, httplib::Response& rs) {
            rs.status = 200;
            rs.set_content(R"({"version":"1.0","changelog":"","downloadlink":""})",
                           "application/json");
        });
        for (const char* prefix : held)
            service->HoldPrefix(prefix);
        return service;
    }

    // A copy sharing this test's per-user folder, with the update check on and an account of
    // its own, which has no saved answer: the copy asks the service for it. A relaunch keeps
    // the account of the copy before.
    std::unique_ptr<QProcess> Start(const TFakeService& service, bool relaunch = false,
                                    const char* executable = BRELVO_EXECUTABLE) {
        if (!relaunch) {
            Account = "closing" + std::to_string(++FRuns) + "@example.org";
            Stored().AccountsEmailAddresses.SetValue(Account);
            Stored().AutoCheck.SetValue(true);
        }
        QProcessEnvironment environment =
            ChildProgramEnvironment(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
        environment.insert("BRELVO_BREACH_SERVICE_URL", QString::fromStdString(service.BaseUrl()));
        environment.insert("BRELVO_VERSION_SERVICE_URL", QString::fromStdString(service.BaseUrl()));
        // A relaunch tells when its window has been painted, and ends.
        if (relaunch)
            environment.insert("BRELVO_REPORT_FIRST_PAINT", "1");
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(environment);
        copy->start(executable, {});
        EXPECT_TRUE(copy->waitForStarted(10000));
        return copy;
    }

    // Whether a request to each of `prefixes` has come (and, with `answered`, gone back).
    static bool Seen(const TFakeService& service, const std::vector<const char*>& prefixes,
                     bool answered) {
        const std::vector<TFakeService::TRequest> requests = service.Requests();
        return std::all_of(prefixes.begin(), prefixes.end(), [&](const char* prefix) {
            return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
                return request.Target.starts_with(prefix) &&
                       (!answered || request.Answered != steady_clock::time_point());
            });
        });
    }

    template <class TCondition> static bool WaitFor(QProcess& copy, TCondition condition) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (!condition() && copy.state() == QProcess::Running && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(20));
        return condition();
    }

    // Whether the copy listens for the command lines of copies started later.
    bool Listening() const {
        const QDir folder(QString::fromStdString(GetAppConfigDir() + "run"));
        return !folder.entryList({"*.socket"}, QDir::System | QDir::Files).isEmpty();
    }

    // Runs a copy until the requests to the targets in `held` are under way (with none held,
    // until every service has answered and the copy is idle), closes it the way a log-out does
    // and returns the time from the signal to its end; none when the run went wrong.
    std::optional<milliseconds> EndOfRun(const std::vector<const char*>& held) {
        auto service = Service(held);
        auto copy = Start(*service);
        const bool up =
            held.empty()
                ? WaitFor(*copy,
                          [&] {
                              return Seen(*service, {List, Search, UpdateCheck}, true);
                          })
                : WaitFor(*copy, [&] { return Seen(*service, held, false) && Listening(); });
        if (!up) {
            ADD_FAILURE() << "the copy did not come up: "
                          << copy->readAllStandardError().toStdString();
            StopChildProgram(*copy);
            return std::nullopt;
        }
        // Time to take over what came: the copy is idle, or waits only for the services.
        std::this_thread::sleep_for(milliseconds(300));
        const auto start = steady_clock::now();
        kill(static_cast<pid_t>(copy->processId()), SIGTERM);
        if (!copy->waitForFinished(30000))
            StopChildProgram(*copy);
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        if (copy->exitStatus() != QProcess::NormalExit || copy->exitCode() != 0) {
            ADD_FAILURE() << "the copy did not end in order: "
                          << copy->readAllStandardError().toStdString();
            return std::nullopt;
        }
        return took;
    }

    // The accounts a run left owed to the next one.
    std::vector<std::string> Owed() {
        TRegistry::FlushCache();
        return ReadCommaText(Stored().UnansweredAccounts.GetValue());
    }

    std::string Account;

private:
    int FRuns = 0;
};

// The look-ups and the list go out one after another on one worker, so they are held in turn;
// the update check goes out beside them.
TEST_F(ClosingTest, TheProgramEndsAtOnceWhateverTheServicesDo) {
    const struct {
        const char* Name;
        std::vector<const char*> Held;
    } cases[] = {
        {"the list and the update check held, the look-up waiting behind the list",
         {List, UpdateCheck}},
        {"a look-up and the update check held", {Search, UpdateCheck}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A run that misses is measured again after a fresh ordinary end, so a moment of
        // load on the machine does not decide.
        milliseconds floor{}, took{};
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<milliseconds> ordinary = EndOfRun({});
            ASSERT_TRUE(ordinary);
            const std::optional<milliseconds> held = EndOfRun(c.Held);
            ASSERT_TRUE(held);
            floor = *ordinary;
            took = *held;
            if (took <= floor + milliseconds(500))
                break;
        }
        std::cout << "[          ] " << c.Name << ": ended in " << took.count()
                  << " ms (an ordinary end: " << floor.count() << " ms)" << std::endl;
        EXPECT_LE(took, floor + milliseconds(500)) << "an ordinary end: " << floor.count() << " ms";
        // The account the service did not answer is asked for again by the next run.
        const std::vector<std::string> owed = Owed();
        EXPECT_NE(std::find(owed.begin(), owed.end(), "email:" + Account), owed.end())
            << Stored().UnansweredAccounts.GetValue();
    }
}

// A user who starts the program again right after closing it gets a window, also when the copy
// that was closed takes a moment to end.
TEST_F(ClosingTest, ACopyStartedWhileTheFirstEndsShowsItsWindow) {
    auto service = Service({List, Search, UpdateCheck});
    auto first = Start(*service);
    ASSERT_TRUE(WaitFor(*first, [&] {
        return Seen(*service, {List, UpdateCheck}, false);
    })) << first->readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor(*first, [&] { return Listening(); }));

    ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
    std::this_thread::sleep_for(milliseconds(200));
    auto second = Start(*service, true);
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(second->readAllStandardOutput().contains("painted"))
        << "the second copy showed no window";

    if (!first->waitForFinished(30000))
        StopChildProgram(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
}

// However the loop ends, the copy stops listening before it waits for its workers to stop: here
// an event handler fails, which ends the loop through the program's trap, while the update check
// waits for its answer.
TEST_F(ClosingTest, ALoopEndedByAFailedEventStopsListeningAtOnce) {
    auto service = Service({UpdateCheck});
    auto copy = Start(*service, false, BRELVO_TRAP_PROGRAM);
    ASSERT_TRUE(WaitFor(*copy, [&] { return Seen(*service, {UpdateCheck}, false) && Listening(); }))
        << copy->readAllStandardError().toStdString();
    ASSERT_EQ(kill(static_cast<pid_t>(copy->processId()), SIGUSR1), 0);
    if (!copy->waitForFinished(30000))
        StopChildProgram(*copy);
    const std::string errors = copy->readAllStandardError().toStdString();
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 1) << errors;
    EXPECT_NE(errors.find("stopped after an error: "), std::string::npos) << errors;
    EXPECT_EQ(copy->readAllStandardOutput().toStdString(), "after the loop: not listening\n");
    EXPECT_FALSE(Listening());
}

} // namespace
