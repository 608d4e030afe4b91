#pragma once
// Runs the product's list screens against a fake breach service: settings in a temporary home,
// the breach client and accounts controller, the styles and frame base, a stand-in window that
// opens screens and goes back like the real one, and fake dialogs.

#include "../foundation/SettingsTestSupport.h"
#include "../shell/ShellTestSupport.h"
#include "Brelvo3.UI.Style.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.Files.h"
#include "Platform.Gui.Hooks.h"
#include "Platform.MainThread.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.GuiDialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>

class TScreensTest : public TSettingsTest {
protected:
    static constexpr const char* AllBreaches = "/api/v2/breaches";

    void SetUp() override {
        TSettingsTest::SetUp();
        setenv("BRELVO_BREACH_SERVICE_URL", Service.BaseUrl().c_str(), 1);
        // The spacing between requests passes on a fake clock, so no test sleeps.
        SetHaveIBeenPawnedClock({[this] { return FakeNow; },
                                 [this](std::chrono::milliseconds duration) {
                                     FakeNow += duration.count() / MSecsPerDay;
                                 }});
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();
        SetBrelvo3StyleClock([] { return 45000.5; });
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeHelmvaneUIFrameAccounts();
        InitializeHelmvaneUIFrameBreachedSites();
        InitializeHelmvaneUIFrameAccountOverview();
        InitializeHelmvaneUIFrameAccountDetails();
    }

    void TearDown() override {
        Window.reset();
        FinalizeBrelvo3UIFrameBase();
        SetBrelvo3StyleClock(nullptr);
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
        SetHaveIBeenPawnedClock({});
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        TSettingsTest::TearDown();
    }

    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    // Stores accounts with cached answers, so the controller reads them without asking the
    // service; an account without an answer has no cache file. An empty answer is the service's
    // "not breached".
    struct TStoredAccount {
        THelmvaneAccountType Type;
        std::string Identifier;
        std::optional<std::string> CachedAnswer;
    };
    void StoreAccounts(const std::vector<TStoredAccount>& accounts) {
        std::string emails, usernames;
        for (const auto& account : accounts) {
            std::string& list = account.Type == hvatEmailAddress ? emails : usernames;
            list += (list.empty() ? "" : ",") + account.Identifier;
            if (account.CachedAnswer) {
                THelmvaneAccount probe(account.Identifier, account.Type);
                ForceDirectories(ExtractFilePath(probe.LookupDataFileName()));
                WriteFileAtomic(probe.LookupDataFileName(), *account.CachedAnswer);
            }
        }
        Stored().AccountsEmailAddresses.SetValue(emails);
        Stored().AccountsUsernames.SetValue(usernames);
        // Later than every recorded list, so fetching the list refreshes no account.
        Stored().LastModifiedDate.SetValue(46100);
        Stored().ThisModifiedDate.SetValue(46100);
    }

    // With the accounts' cache files in, as the screens show them a moment after the first paint.
    TBrelvo3HelmvaneController& Controller() {
        TBrelvo3HelmvaneController* controller = HelmvaneController();
        controller->WaitForCachedAnswers();
        return *controller;
    }

    // Lets the look-ups under way end and the screens take their answers, as a user who waits
    // for them would see it.
    static void WaitForAnswers() {
        QCoreApplication::processEvents();
        HelmvaneController()->WaitForLookups();
        QCoreApplication::processEvents(); // what the answers posted (a message box)
    }

    // Shows the stand-in window and waits until it is the active one, before any screen is in it.
    // Activated later, it would hand the keyboard focus to the first list that takes it then,
    // with its focus mark, or to none when that list's answer had not come yet: a screen opened
    // in it shows no focus mark until a test gives it the focus by a click or a key.
    static void ShowActive(QWidget& window) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
    }

    // Opens a screen in the stand-in window (made on first use).
    template <class TFrame> TFrame* Open() {
        Controller();
        if (!Window) {
            Window = std::make_unique<TStandInWindow>();
            ShowActive(*Window);
        }
        auto* frame = static_cast<TFrame*>(Window->Open(TFrame::Class()));
        QCoreApplication::processEvents(); // lays the table out in the shown frame
        WaitForAnswers();
        return frame;
    }
    TBrelvo3Frame* Current() const { return Window ? Window->CurrentFrame : nullptr; }

    // The texts of every row of a category, one vector per row.
    static std::vector<std::vector<std::string>> Rows(const TBrelvo3TableDataCategory& category) {
        std::vector<std::vector<std::string>> rows;
        for (int32_t i = 0; i < category.Count(); ++i)
            rows.push_back(category.GetEntry(i)->Items().Strings());
        return rows;
    }

    // A left click on a header action ("Add user name..."), where the header draws it.
    static void ClickHeaderAction(TBrelvo3Table& table, const QAction* action) {
        table.AssignRuntimeProperties();
        TBrelvo3TableBitmapCreator& renderer = table.Renderer();
        renderer.GetControlHeight();
        const qsizetype k = table.Header().Actions().indexOf(action);
        ASSERT_GE(k, 0);
        ASSERT_LT(static_cast<size_t>(k), renderer.ActionRects.size());
        const TRect& r = renderer.ActionRects[static_cast<size_t>(k)];
        QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>((r.Left + r.Right) / 2 / table.RendererScale()),
                                 static_cast<int>((r.Top + r.Bottom) / 2 / table.RendererScale())));
        QApplication::processEvents();
    }

    // A left click in the row's cell of `column` (-1: in the gap after column 0).
    static void ClickRow(TBrelvo3Table& table, int32_t category, int32_t entry, int32_t column) {
        table.AssignRuntimeProperties();
        TBrelvo3TableBitmapCreator& renderer = table.Renderer();
        renderer.GetControlHeight();
        const TRect& row = renderer.EntryRects.at(category).at(entry);
        const TBrelvo3TableColumnHeader* header = table.Headers().GetHeader(std::max(column, 0));
        const int x = column >= 0 ? header->Left + 4 : header->Left + header->Width + 2;
        const QPoint at(static_cast<int>(x / table.RendererScale()),
                        static_cast<int>((row.Top + 3) / table.RendererScale()));
        QMouseEvent release(QEvent::MouseButtonRelease, at, table.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&table, &release);
    }

    // A breach record of the service, cut down to the fields the screens show (derived test data).
    static std::string Breach(const std::string& name, const std::string& breachDate,
                              const std::string& modified = "2020-01-01T00:00:00Z",
                              long long pwnCount = 10) {
        return R"({"Name":")" + name + R"(","Title":")" + name + R"(","Domain":")" + name +
               R"(.example","BreachDate":")" + breachDate +
               R"(","AddedDate":"2019-01-01T00:00:00Z",)" + R"("ModifiedDate":")" + modified +
               R"(","PwnCount":)" + std::to_string(pwnCount) +
               R"(,"DataClasses":["Email addresses"],"IsVerified":true})";
    }
    static std::string Answer(const std::vector<std::string>& breaches) {
        std::string body = "[";
        for (size_t i = 0; i < breaches.size(); ++i)
            body += (i ? "," : "") + breaches[i];
        return body + "]";
    }

    TFakeService Service;
    TFakeDialogs Dialogs;
    std::unique_ptr<TStandInWindow> Window;
    TDateTime FakeNow = EncodeDateTime(2026, 1, 1, 12, 0, 0, 0);
};
