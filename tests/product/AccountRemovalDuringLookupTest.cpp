// A click or key that removes an account while the controller waits between requests must not
// free the account it is looking up: the wait handles paints and timers but holds input back
// until the look-up is over.

#include "../foundation/SettingsTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "QueuedKeySupport.h"
#include "TestSupport.FakeService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Removes the first account on any key, as the account overview does.
class AccountRemover : public QWidget {
public:
    int Removed = 0;

protected:
    void keyPressEvent(QKeyEvent*) override {
        THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
        if (accounts.Count() > 0) {
            accounts.Delete(0);
            accounts.SaveAccounts();
            ++Removed;
        }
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
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        TSettingsTest::TearDown();
    }
    TFakeService Service;
};

TEST_F(AccountRemovalDuringLookup, RemovalWaitsUntilTheRefreshIsOver) {
    // Cached from an earlier run; the service has changed since, so QueryOnce refreshes it.
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.AccountsUsernames.SetValue("jdoe");
    stored.LastModifiedDate.SetValue(45000);
    stored.ThisModifiedDate.SetValue(45000);
    const std::string cache = GetAppConfigDir() + "storage/username-jdoe.json";
    ForceDirectories(ExtractFilePath(cache));
    WriteFileAtomic(cache, "[]");
    Service.Answer("/api/v2/breaches", 200, R"([{"Name":"New","ModifiedDate":"2025-03-01"}])");
    Service.Answer("/api/v2/breachedaccount/jdoe", 200, R"([{"Name":"New"}])");
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    ASSERT_EQ(controller->Accounts->Count(), 1u);

    AccountRemover window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
    // Pressed while the account's request waits its turn behind the list's.
    QTimer::singleShot(300, [&] {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    });
    EXPECT_EQ(controller->QueryOnce(), lbsSuccess);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 1);
    EXPECT_EQ(window.Removed, 0);
    ASSERT_EQ(controller->Accounts->Count(), 1u);
    EXPECT_EQ(controller->Accounts->GetAccount(0)->Breaches->Count(), 1u);

    QCoreApplication::processEvents(); // the main loop's next pass delivers the key
    EXPECT_EQ(window.Removed, 1);
    EXPECT_EQ(controller->Accounts->Count(), 0u);
    EXPECT_EQ(stored.AccountsUsernames.GetValue(), "");
}

} // namespace
