// A key that removes an account while the service is being asked for it, or while its request
// waits its turn, acts at once: the window is not held up by the look-ups, the answer for the
// removed account is dropped and nothing is stored for it.

#include "../foundation/SettingsTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "QueuedKeySupport.h"
#include "TestSupport.FakeService.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

using namespace std::chrono;

// Removes the first account on any key, as the account overview does, and notes whether the
// look-ups were still running then.
class AccountRemover : public QWidget {
public:
    int Removed = 0;
    int RemovedDuringLookups = 0;

protected:
    void keyPressEvent(QKeyEvent*) override {
        TBrelvo3HelmvaneController& controller = *HelmvaneController();
        THelmvaneAccounts& accounts = *controller.Accounts;
        if (accounts.Count() == 0)
            return;
        if (controller.LookupsUnderWay())
            ++RemovedDuringLookups;
        accounts.Remove(0);
        ++Removed;
    }
};

class AccountRemovalDuringLookup : public TSettingsTest {
protected:
    void SetUp() override {
        TSettingsTest::SetUp();
        setenv("BRELVO_BREACH_SERVICE_URL", Service.BaseUrl().c_str(), 1);
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();
    }
    void TearDown() override {
        Release();
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        TSettingsTest::TearDown();
    }
    // Keys reach the window only while it is the active one and nothing modal or popped up
    // takes them.
    static bool ReadyForKeys(AccountRemover& window) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            ADD_FAILURE() << "the window never became active";
            return false;
        }
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            ADD_FAILURE() << "a modal or popup widget was left open";
            return false;
        }
        return true;
    }
    void PressKey(AccountRemover& window) {
        if (!ReadyForKeys(window))
            return;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    }
    // Runs the event loop until `condition` holds, for 20 s at most.
    template <class TCondition> static bool Await(TCondition condition) {
        const auto deadline = steady_clock::now() + seconds(20);
        while (!condition() && steady_clock::now() < deadline) {
            QEventLoop pause;
            QTimer::singleShot(10, &pause, &QEventLoop::quit);
            if (pause.exec() != 0) {
                ADD_FAILURE() << "the event loop ends at once: the application was told to quit";
                return false;
            }
        }
        return condition();
    }
    // Lets the answers held by the service go.
    void Release() {
        std::lock_guard guard(FHeld);
        FRelease = true;
        FReleased.notify_all();
    }
    std::mutex FHeld;
    std::condition_variable FReleased;
    bool FRelease = false;
    TFakeService Service; // after what its handlers wait on: it ends first
};

TEST_F(AccountRemovalDuringLookup, RemovedAccountsAnswersAreDroppedAndNothingIsStored) {
    // A first run: both accounts are asked for, one after the other. The service holds its
    // answer for jdoe until both keys were handled.
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.AccountsUsernames.SetValue("jdoe,jane,kept");
    Service.Handle("/api/v2/breachedaccount/jdoe",
                   [this](const httplib::Request&, httplib::Response& response) {
                       std::unique_lock held(FHeld);
                       FReleased.wait(held, [this] { return FRelease; });
                       response.status = 200;
                       response.set_content(R"([{"Name":"Slow"}])", "application/json");
                   });
    Service.Answer("/api/v2/breachedaccount/jane", 200, R"([{"Name":"Waiting"}])");
    Service.Answer("/api/v2/breachedaccount/kept", 200, R"([{"Name":"Kept"}])");
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    ASSERT_EQ(controller->Accounts->Count(), 3u);
    EXPECT_TRUE(controller->Accounts->GetAccount(0)->LookingUp());

    AccountRemover window;
    window.resize(200, 100);
    window.show();
    // The list of all breaches goes first; then jdoe while the service is answering him, then
    // jane while her request waits its turn.
    const bool asked =
        Await([&] { return Service.RequestCount("/api/v2/breachedaccount/jdoe") == 1; });
    EXPECT_TRUE(asked) << "jdoe was never asked for";
    if (asked) {
        PressKey(window);
        Await([&] { return window.Removed == 1; });
        PressKey(window);
        Await([&] { return window.Removed == 2; });
    }
    Release();
    Await([&] { return window.Removed == 2 && !controller->LookupsUnderWay(); });

    EXPECT_EQ(window.Removed, 2);
    EXPECT_EQ(window.RemovedDuringLookups, 2);
    ASSERT_EQ(controller->Accounts->Count(), 1u);
    const THelmvaneAccount& kept = *controller->Accounts->GetAccount(0);
    EXPECT_EQ(kept.Identifier, "kept");
    EXPECT_EQ(kept.Breaches->Count(), 1u);
    EXPECT_EQ(stored.AccountsUsernames.GetValue(), "kept");
    // The request under way ran to its end, the waiting one never went out; neither answer
    // left anything behind.
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 1);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jane"), 0);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/kept"), 1);
    for (const char* name : {"jdoe", "jane"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FileExists(THelmvaneAccount(name, hvatUsername).LookupDataFileName()));
    }
    EXPECT_TRUE(FileExists(kept.LookupDataFileName()));
    const std::string log = ReadFile(GetAppConfigDir() + "Brelvo3.log");
    EXPECT_EQ(log.find("Queryied jdoe"), std::string::npos);
    EXPECT_NE(log.find("Queryied kept"), std::string::npos);
}

} // namespace
