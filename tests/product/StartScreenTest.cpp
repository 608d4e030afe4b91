/*
 * Checks the main window's start screen: what the wheel, the status buttons and the statistics
 * table show before and after the accounts are read, how a failed, missing or slow download of the
 * breach list is told, what an unreadable settings file does, and which screens the wheel and
 * header actions open. Each test stores accounts with cached answers, serves a breach list from
 * the fake service, shows the form and reads its texts and progress values; the fake dialogs'
 * Calls count what the user was told. The unreadable-store case runs in a child process started by
 * a separate test, so it can drop root's rights.
 */
#include "Kalvum.PoFile.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.DateFormat.h"
#include "StartScreenTestSupport.h"

#include "Platform.Registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class StartScreenTest : public TStartScreenTest {
protected:
    // Four breaches of one account, modified before the stored date.
    static std::string FourBreaches() {
        // All four keep Breach's default modification date; only names and breach dates differ.
        return Answer({Breach("Alpha", "2019-01-01"), Breach("Beta", "2019-02-01"),
                       Breach("Gamma", "2019-03-01"), Breach("Delta", "2019-04-01")});
    }
};

// The form is built and shown by hand so a filter can see its first paint; the second address's
// empty answer leaves one breached address of two.
TEST_F(StartScreenTest, TheFirstPaintComesBeforeTheAccountsAndClaimsNothing) {
    ServeTwoBreaches();
    StoreAccounts({{hvatEmailAddress, "one@example.com", FourBreaches()},
                   {hvatEmailAddress, "two@example.com", ""}});
    // What the window shows the first time the start screen's wheel is painted.
    struct TFirstPaint : QObject {
        TFormBrelvo3Helmvane* Form = nullptr;
        bool Seen = false;
        std::string EmailTitle, EmailSubtitle, WheelSubtitle, Statistics;
        double EmailProgress = -1, WheelProgress = -1;
        TBrelvo3WheelTickMode Tick = tmStatus;
        // Records only the first Paint of any wheel; returning false lets every event reach its
        // widget as usual.
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* wheel = dynamic_cast<TBrelvo3Wheel*>(watched);
            if (Seen || !wheel || event->type() != QEvent::Paint)
                return false;
            Seen = true;
            EmailTitle = Form->StatusButtonEmailAddresses->StatusTitle();
            EmailSubtitle = Form->StatusButtonEmailAddresses->Subtitle();
            EmailProgress = Form->StatusButtonEmailAddresses->Progress();
            WheelSubtitle = wheel->Subtitle();
            WheelProgress = wheel->RuntimeSettings().FinalProgress;
            Tick = wheel->TickMode();
            return false;
        }
    } firstPaint;
    Form = std::make_unique<TFormBrelvo3Helmvane>();
    firstPaint.Form = Form.get();
    SetApplicationMainForm(Form.get());
    // Installed on the application before show, so the wheel's first paint cannot pass unseen.
    qApp->installEventFilter(&firstPaint);
    Form->show();
    // The list comes from the worker: wait for it, not only for what is queued now.
    for (int i = 0; i < 500 && StatisticsRows()[0][1] == "?"; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Removed before the checks: the filter is a local object, and the application would keep
    // calling it after it is gone.
    qApp->removeEventFilter(&firstPaint);
    ASSERT_TRUE(firstPaint.Seen);
    // No count and no all-clear before the accounts are read: only the spinning wheel.
    EXPECT_EQ(firstPaint.EmailTitle, "Email addresses...");
    EXPECT_EQ(firstPaint.EmailSubtitle, "");
    EXPECT_DOUBLE_EQ(firstPaint.EmailProgress, 0.0);
    EXPECT_EQ(firstPaint.WheelSubtitle.find("breach"), std::string::npos)
        << firstPaint.WheelSubtitle;
    EXPECT_DOUBLE_EQ(firstPaint.WheelProgress, 0.0);
    EXPECT_EQ(firstPaint.Tick, tmContinuous);
    // Then they are read and counted.
    EXPECT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "2 email addresses");
    EXPECT_EQ(Form->StatusButtonEmailAddresses->Subtitle(), "4 breaches in 1 accounts.");
    EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "4 new breaches!");
    EXPECT_EQ(StartScreen()->Wheel()->TickMode(), tmStatus);
}

// With no account stored, the wheel is full at 1.0 and both status buttons count zero.
TEST_F(StartScreenTest, WithoutAccountsEverythingIsFullAndTheStatisticsAreFilled) {
    ServeTwoBreaches();
    ShowForm();
    TFrameBrelvo3Helmvane* start = StartScreen();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Form->CurrentFrame(), start);

    TBrelvo3Wheel* wheel = start->Wheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->Title(), "Helmvane");
    EXPECT_EQ(wheel->Subtitle(), "No breaches found.");
    EXPECT_EQ(wheel->TextMode(), txmTwoLines);
    EXPECT_EQ(wheel->TickMode(), tmStatus);
    EXPECT_DOUBLE_EQ(wheel->RuntimeSettings().FinalProgress, 1.0);
    EXPECT_TRUE(start->WheelAnimated);

    const THelmvaneIdentityStatus emails =
        GetIdentityStatus(*Controller().Accounts, hvatEmailAddress);
    EXPECT_EQ(emails.Title, "0 email addresses");
    EXPECT_EQ(emails.Subtitle, "0 breaches in 0 accounts.");
    EXPECT_DOUBLE_EQ(emails.Progress, 1.0);
    EXPECT_EQ(GetIdentityStatus(*Controller().Accounts, hvatUsername).Title, "0 user names");

    // Beta's modification time in the locale's long date format, so the expectation fits whatever
    // locale the test runs in.
    const std::string latest = FormatLocaleLongDate(EncodeDateTime(2021, 6, 1, 8, 30, 0, 0));
    EXPECT_EQ(StatisticsRows(), (std::vector<std::vector<std::string>>{
                                    {"Number of sources checked (courtesy to Have I Been Pwned)",
                                     "2 services (6.912 accounts)"},
                                    {"Latest breach used", "Beta (updated on " + latest + ")"}}));
    THelmvaneStatusTable* table = start->GetStatusTable();
    EXPECT_EQ(table->Header().Text(), "Brelvo Helmvane");
    // The Close action exists but is not listed.
    ASSERT_EQ(table->Header().Actions().size(), 2);
    EXPECT_EQ(table->Header().Actions()[0]->text(), "Services");
    EXPECT_EQ(table->Header().Actions()[1]->text(), "My Accounts");
    EXPECT_NE(table->CloseAction(), nullptr);
    // Nothing failed, so no dialog was shown.
    EXPECT_TRUE(Dialogs.Calls.empty());
}

TEST_F(StartScreenTest, WheelAndStatusCountNewBreachesAndBreachedAccounts) {
    ServeTwoBreaches();
    StoreAccounts({{hvatEmailAddress, "one@example.com", FourBreaches()},
                   {hvatEmailAddress, "two@example.com", ""},
                   {hvatUsername, "someone", ""}});
    // Acknowledging the third breach (index 2) leaves 3 of 4 new; the test expects 0.25 on the
    // wheel, and 0.5 on the email status, where one of the two addresses has breaches.
    THelmvaneAccount& one = *Controller().Accounts->GetAccount(0);
    Controller().AddAcknowledgedBreach(one, *one.Breaches->Items(2));
    ShowForm();

    const THelmvaneIdentityStatus emails =
        GetIdentityStatus(*Controller().Accounts, hvatEmailAddress);
    EXPECT_EQ(emails.Title, "2 email addresses");
    EXPECT_EQ(emails.Subtitle, "4 breaches in 1 accounts.");
    EXPECT_DOUBLE_EQ(emails.Progress, 0.5);
    const THelmvaneIdentityStatus users = GetIdentityStatus(*Controller().Accounts, hvatUsername);
    EXPECT_EQ(users.Title, "1 user names");
    EXPECT_EQ(users.Subtitle, "0 breaches in 0 accounts.");
    EXPECT_DOUBLE_EQ(users.Progress, 1.0);

    TBrelvo3Wheel* wheel = StartScreen()->Wheel();
    EXPECT_EQ(wheel->Subtitle(), "3 new breaches!");
    EXPECT_DOUBLE_EQ(wheel->RuntimeSettings().FinalProgress, 0.25);

    // Back on the start screen after acknowledging the rest: set at once, no new animation;
    // the statistics are not fetched again.
    const TDateTime animationStart = wheel->AnimationStart();
    // Taken before leaving the start screen, to show below that coming back neither restarts the
    // animation nor fetches the list again.
    const int requests = Service.RequestCount(AllBreaches);
    Form->miAccountsClick();
    // Indices 0, 1 and 3, with 2 from before, acknowledge all four, so the wheel turns to "4
    // breaches found!" at full progress.
    for (int32_t i : {0, 1, 3})
        Controller().AddAcknowledgedBreach(one, *one.Breaches->Items(i));
    Form->DoFrameCloseRequest(Form->CurrentFrame());
    ASSERT_EQ(Form->CurrentFrame(), StartScreen());
    EXPECT_EQ(wheel->Subtitle(), "4 breaches found!");
    EXPECT_DOUBLE_EQ(wheel->GetOuterProgress(), 1.0);
    EXPECT_EQ(wheel->AnimationStart(), animationStart);
    EXPECT_EQ(Service.RequestCount(AllBreaches), requests);
}

TEST_F(StartScreenTest, AFailedListDownloadIsReportedOnceAndLeavesEmptyStatistics) {
    // One sentence, what failed and why; the log keeps the downloader's report.
    const struct {
        const char* Name;
        bool Reachable;
        const char* Message;
        const char* Logged;
    } cases[] = {
        {"error page", true,
         "The list of breaches could not be fetched: the service answered 500: \u201cdown\u201d.",
         "The list of breaches could not be fetched (lbsLookupException, 500): Status: 500; "
         "Content Size: 4"},
        {"no network", false,
         "The list of breaches could not be fetched: the connection was refused.",
         "The list of breaches could not be fetched (lbsLookupException, 0): Status: 0; Content "
         "Size: 0; Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The error answer is set in both cases; in the second the URL points at a local address
        // that refuses the connection, so the fake service is never reached.
        Service.Answer(AllBreaches, 500, "down");
        if (!c.Reachable)
            setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9", 1);
        Dialogs.Calls.clear();
        ShowForm();
        // Exactly one message, of the ShowMessage kind rather than a MessageDlg.
        ASSERT_EQ(Dialogs.Calls.size(), 1u);
        EXPECT_EQ(Dialogs.Calls[0].Kind, TFakeDialogs::ckShowMessage);
        EXPECT_EQ(Dialogs.Calls[0].Message, c.Message);
        const std::string log = ReadFile(GetAppConfigDir() + "Brelvo3.log");
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
        // A failed list leaves zero counts and "n/a" for the latest breach.
        EXPECT_EQ(StatisticsRows()[0][1], "0 services (0 accounts)");
        EXPECT_EQ(StatisticsRows()[1][1], "n/a");

        // Shown again: no second message.
        Form->miServicesClick();
        WaitForAnswers();
        Form->DoFrameCloseRequest(Form->CurrentFrame());
        EXPECT_EQ(Dialogs.Calls.size(), 1u);

        // The next case starts a fresh run.
        SetApplicationMainForm(nullptr);
        Form.reset();
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
        setenv("BRELVO_BREACH_SERVICE_URL", Service.BaseUrl().c_str(), 1);
    }
}

TEST_F(StartScreenTest, OfflineTheSavedListFillsTheStatistics) {
    // The saved list is written before the form starts, and the unreachable URL below makes the
    // fetch fail, so only this file can fill the statistics.
    const std::string saved = GetAppConfigDir() + "storage/breaches.json";
    ForceDirectories(ExtractFilePath(saved));
    WriteFileAtomic(saved, Answer({Breach("Alpha", "2019-01-01", "2020-01-01T00:00:00Z", 1234),
                                   Breach("Beta", "2019-02-01", "2021-06-01T08:30:00Z", 5678)}));
    setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9", 1);
    ShowForm();
    ASSERT_EQ(Dialogs.Calls.size(), 1u); // the failure is still told
    EXPECT_EQ(Dialogs.Calls[0].Message, "The list of breaches could not be fetched: the "
                                        "connection was refused; the saved list is shown.");
    const std::string latest = FormatLocaleLongDate(EncodeDateTime(2021, 6, 1, 8, 30, 0, 0));
    // The saved list's figures: 1234 + 5678 = 6912 accounts, shown as "6.912", and Beta has the
    // later modification date.
    EXPECT_EQ(StatisticsRows()[0][1], "2 services (6.912 accounts)");
    EXPECT_EQ(StatisticsRows()[1][1], "Beta (updated on " + latest + ")");
    Form->miServicesClick();
    auto* sites = dynamic_cast<TFrameHelmvaneSites*>(Form->CurrentFrame());
    ASSERT_NE(sites, nullptr);
    // The services screen shows the same saved list, two entries, with no second message.
    EXPECT_EQ(sites->GetMainTable()->Header().Number(), "2");
    EXPECT_EQ(Dialogs.Calls.size(), 1u);
}

TEST_F(StartScreenTest, AStatusWhoseAccountsAreAllUnansweredSaysTheCountIsUnknown) {
    ServeTwoBreaches();
    Service.AnswerAccountSearchDiscontinued();
    // Neither account has a cache file, and the service answers neither.
    StoreAccounts({{hvatEmailAddress, "one@example.com", std::nullopt},
                   {hvatEmailAddress, "two@example.com", std::nullopt},
                   {hvatUsername, "someone", ""}});
    ShowForm();
    // Both addresses have no answer at all, so the email button counts them but says the breaches
    // are unknown at progress 0; the user name's empty answer counts as no breach, at progress 1.
    EXPECT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "2 email addresses");
    EXPECT_EQ(Form->StatusButtonEmailAddresses->Subtitle(), "Breaches unknown.");
    EXPECT_DOUBLE_EQ(Form->StatusButtonEmailAddresses->Progress(), 0.0);
    EXPECT_EQ(Form->StatusButtonUsernames->Subtitle(), "0 breaches in 0 accounts.");
    EXPECT_DOUBLE_EQ(Form->StatusButtonUsernames->Progress(), 1.0);
}

// Runs as a user who cannot read a file of mode 000 (see the test below); disabled otherwise.
TEST_F(StartScreenTest, DISABLED_AnUnreadableStoreIsToldAndShowsNoAllClear) {
    // A root user could still read the file after mode 000, and the expectations below would fail
    // for a reason outside the screen.
    ASSERT_NE(geteuid(), 0u) << "must run without the right to ignore file permissions";
    // Tells the parent that this test ran at all.
    if (const char* marker = getenv("BRELVO_CHILD_RAN"))
        WriteFileAtomic(marker, "ran");
    ServeTwoBreaches();
    StoreAccounts({{hvatEmailAddress, "one@example.com", FourBreaches()}});
    const std::string store = TRegistry::FileName();
    // The file's bytes, kept to show at the end that nothing wrote over them.
    std::string before;
    ASSERT_TRUE(ReadFileToString(store, before));
    // Mode 0 takes every permission from the settings file before the form reads it.
    ASSERT_EQ(chmod(store.c_str(), 0), 0);
    TRegistry::FlushCache();
    ShowForm();

    // One error of the MessageDlg kind, with the system's text for EACCES in it.
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Kind, TFakeDialogs::ckMessageDlg);
    EXPECT_EQ(Dialogs.Calls[0].Type, mtError);
    EXPECT_EQ(Dialogs.Calls[0].Message,
              "The settings file \"" + store + "\" cannot be read (" + std::strerror(EACCES) +
                  "). Your accounts cannot be shown, and nothing you change can be saved.");
    TBrelvo3Wheel* wheel = StartScreen()->Wheel();
    // No count and no all-clear: the wheel says "n/a" at zero progress, and both buttons say the
    // breaches are unknown at zero.
    EXPECT_EQ(wheel->Subtitle(), "n/a");
    EXPECT_DOUBLE_EQ(wheel->RuntimeSettings().FinalProgress, 0.0);
    for (TBrelvo3StatusButton* button :
         {Form->StatusButtonEmailAddresses, Form->StatusButtonUsernames}) {
        EXPECT_EQ(button->Subtitle(), "Breaches unknown.");
        EXPECT_DOUBLE_EQ(button->Progress(), 0.0);
    }

    // Shown again: told once per run. Adding an account says why it cannot be kept.
    Form->miAccountsClick();
    auto* accounts = dynamic_cast<TFrameHelmvaneAccounts*>(Form->CurrentFrame());
    ASSERT_NE(accounts, nullptr);
    // The fake input dialog hands this address to the add action.
    Dialogs.InputAnswers = {"new@example.org"};
    accounts->GetMainTable()->ActionAddEmailAddress->trigger();
    Form->DoFrameCloseRequest(Form->CurrentFrame());
    // Three calls in all; the third is the save failure, and the unreadable store is not told a
    // second time.
    ASSERT_EQ(Dialogs.Calls.size(), 3u);
    EXPECT_EQ(Dialogs.Calls[2].Message, "Saving failed: the settings file cannot be read. The "
                                        "account was not added.");
    EXPECT_EQ(Dialogs.Calls.size(), 3u);

    // Nothing was written over.
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    std::string after;
    ASSERT_TRUE(ReadFileToString(store, after));
    EXPECT_TRUE(after == before);
}

// Runs the disabled test above in a child process of this same executable, as an unprivileged user
// when the parent runs as root.
TEST(UnreadableStore, StartScreenInAChildWithoutPrivileges) {
    char folder[] = "/tmp/brelvo-child-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Opened to all users, since the child may run under another user id and must write its marker
    // here.
    chmod(folder, 0777);
    const std::string marker = std::string(folder) + "/ran";
    const pid_t child = fork();
    if (child == 0) {
        // Root reads every file: the check runs as a user who cannot.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("BRELVO_CHILD_RAN", marker.c_str(), 1);
        // Starts this executable again with a filter naming only the disabled test and the flag
        // that lets disabled tests run; execl returns only on failure, hence 127.
        execl("/proc/self/exe", "test_product",
              "--gtest_filter=StartScreenTest.DISABLED_AnUnreadableStoreIsToldAndShowsNoAllClear",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end normally with status 0, which its test run gives when the test passed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A filter that matched no test would also exit with 0, so the marker written by the child
    // test proves the check ran.
    EXPECT_TRUE(FileExists(marker)) << "the check did not run";
    std::filesystem::remove_all(folder);
}

TEST_F(StartScreenTest, WheelHeaderActionsAndStatusButtonsOpenTheirScreens) {
    ServeTwoBreaches();
    ShowForm();
    TFrameBrelvo3Helmvane* start = StartScreen();
    THelmvaneStatusTable* table = start->GetStatusTable();
    // Each case clicks one control and names the screen class it must open; after each, closing
    // the screen must lead back to the start screen.
    const struct {
        const char* Name;
        std::function<void()> Click;
        const TBrelvo3FrameClass& Opens;
    } cases[] = {
        {"wheel", [&] { start->Wheel()->PerformAction(); }, TFrameHelmvaneAccounts::Class()},
        {"Services", [&] { table->ActionServices->trigger(); }, TFrameHelmvaneSites::Class()},
        {"My Accounts", [&] { table->ActionMyAccounts->trigger(); },
         TFrameHelmvaneAccounts::Class()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Click();
        ASSERT_NE(Form->CurrentFrame(), nullptr);
        EXPECT_TRUE(Form->CurrentFrame()->ClassType().SameClass(c.Opens));
        EXPECT_TRUE(Form->CurrentFrame()->PageViewShown);
        Form->DoFrameCloseRequest(Form->CurrentFrame());
        EXPECT_EQ(Form->CurrentFrame(), start);
    }
}

// The statistics say "translation issue"; the wheel falls back to its English text, as every
// other text does.
TEST_F(StartScreenTest, ATranslationThatDoesNotFitItsArgumentsShowsTranslationIssue) {
    // The placeholders of both translations do not fit their arguments; the translations are reset
    // right after ShowForm, so the texts checked were made while the faulty catalogue was applied.
    ServeTwoBreaches();
    TPOFile catalogue;
    ASSERT_TRUE(catalogue.LoadFromString(
        "#: helmvane.ui.frame.main.rssourcescheckedvalue\n"
        "msgid \"%0:d services (%1:s accounts)\"\nmsgstr \"%0:s Dienste\"\n\n"
        "#: helmvane.ui.frame.main.rswheelnewbreaches\n"
        "msgid \"%d new breaches!\"\nmsgstr \"%1:d neue!\"\n"));
    ApplyTranslations(catalogue);
    StoreAccounts({{hvatEmailAddress, "one@example.com", FourBreaches()}});
    ShowForm();
    ResetTranslations();
    EXPECT_EQ(StatisticsRows()[0][1], "translation issue");
    EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "4 new breaches!");
}

TEST_F(StartScreenTest, TheWindowIsPaintedWhileTheListIsDownloaded) {
    // The list is answered 300 ms late, so the window can paint while the download runs.
    Service.Answer(AllBreaches, 200, Answer({Breach("Alpha", "2019-01-01")}),
                   std::chrono::milliseconds(300));
    // What the start screen shows the first time its wheel is painted.
    struct TFirstPaint : QObject {
        bool Seen = false;
        std::string Statistics;
        THelmvaneStatusTable* Table = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* wheel = dynamic_cast<TBrelvo3Wheel*>(watched);
            if (!Seen && wheel && event->type() == QEvent::Paint) {
                Seen = true;
                Statistics = Table->Data().GetCategory(0)->GetEntry(0)->Items().Text(1);
            }
            return false;
        }
    } firstPaint;
    Form = std::make_unique<TFormBrelvo3Helmvane>();
    SetApplicationMainForm(Form.get());
    qApp->installEventFilter(&firstPaint);
    Form->show();
    // The show itself runs no request: the window comes up first.
    EXPECT_EQ(Service.RequestCount(AllBreaches), 0);
    // The filter reads Table on the first paint, so it is set before the event loop runs below.
    firstPaint.Table = StartScreen()->GetStatusTable();
    // 200 rounds of up to 20 ms plus a 10 ms sleep, about 6 s at most, cover the 300 ms delay.
    for (int i = 0; i < 200 && StatisticsRows()[0][1] == "?"; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    qApp->removeEventFilter(&firstPaint);
    ASSERT_TRUE(firstPaint.Seen);
    EXPECT_EQ(firstPaint.Statistics, "?");
    // "?" at the first paint, then one breach with Breach's default count of 10.
    EXPECT_EQ(StatisticsRows()[0][1], "1 services (10 accounts)");
    EXPECT_EQ(StartScreen()->Wheel()->TickMode(), tmStatus);
}
