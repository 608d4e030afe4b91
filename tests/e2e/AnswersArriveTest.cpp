// Answers of the service that arrive while the user works: every screen stays on what the user
// chose, what a screen lists is what a click on it opens, and what is known is shown from the
// first paint on.

#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Platform.CommaText.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiToolTip.h"

#include <QCursor>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono;

const char* Jdoe = "jdoe";
const char* JdoeSearch = "/api/v2/breachedaccount/jdoe";
const char* Gone = "The service no longer lists this breach for the account.";

std::string Breach(const std::string& name, const std::string& breachDate,
                   const std::string& modified = "2017-03-01T10:00:00Z") {
    return R"({"Name":")" + name + R"(","Title":")" + name + R"(","Domain":")" + name +
           R"(.example","BreachDate":")" + breachDate +
           R"(","AddedDate":"2017-01-01T10:00:00Z","ModifiedDate":")" + modified +
           R"(","PwnCount":1000,"Description":"About )" + name +
           R"(.","DataClasses":["Email addresses"],"IsVerified":true})";
}

std::string Answer(const std::vector<std::string>& breaches) {
    std::string text = "[";
    for (const std::string& breach : breaches)
        text += (text.size() > 1 ? "," : "") + breach;
    return text + "]";
}

class AnswersArriveTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeList();
    }

    void TearDown() override {
        Release = true;
        TProgramTest::TearDown();
    }

    void ServeList() {
        Service->Answer(AllBreaches, 200, ReadTestData(OlderList), {}, "application/octet-stream");
    }

    // The search for `target` is answered with `status` and `body` once Release is set.
    void Hold(const std::string& target, int status, std::string body) {
        Service->Handle(target,
                        [this, status, body](const httplib::Request&, httplib::Response& response) {
                            for (int i = 0; i < 2000 && !Release; ++i)
                                std::this_thread::sleep_for(milliseconds(10));
                            response.status = status;
                            response.set_content(body, "application/json");
                        });
    }

    // Stores the user names with cached answers (none for nullopt) and leaves the store as a
    // run does after which the service's list changed: every account is asked again.
    void
    StoreUsernames(const std::vector<std::pair<std::string, std::optional<std::string>>>& names) {
        Start();
        std::vector<std::string> identifiers;
        for (const auto& [name, cached] : names) {
            identifiers.push_back(name);
            const std::string file = CacheFile(name, hvatUsername);
            DeleteFile(file);
            if (cached) {
                ForceDirectories(ExtractFilePath(file));
                WriteFileAtomic(file, *cached);
            }
        }
        Stored().AccountsUsernames.SetValue(WriteCommaText(identifiers));
        Quit();
        OutdateLastRun();
    }

    template <class TCondition> static bool WaitUntil(TCondition done) {
        const auto deadline = steady_clock::now() + seconds(30);
        while (!done() && steady_clock::now() < deadline)
            QTest::qWait(5);
        QApplication::processEvents();
        return done();
    }

    static THelmvaneAccount* Account(const std::string& name) {
        return HelmvaneController()->Accounts->FindAccount(name, hvatUsername);
    }

    // Waits until the account's look-up under way has been answered and taken over.
    static bool Answered(const std::string& name) {
        return WaitUntil([&name] {
            const THelmvaneAccount* account = Account(name);
            return account && !account->LookingUp();
        });
    }

    TFrameHelmvaneAccounts* OpenAccounts() {
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts", false);
        return Current<TFrameHelmvaneAccounts>();
    }

    // The overview of the user name in row `row`, through clicks.
    TFrameHelmvaneAccountDetails* OpenOverview(int32_t row) {
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        if (!accounts)
            return nullptr;
        ClickEntry(*accounts->GetMainTable(), 1, row, 0);
        return Current<TFrameHelmvaneAccountDetails>();
    }

    // The keyboard focus on `target`, reached with Tab as a user reaches it.
    void TabTo(QWidget& target) {
        Window->activateWindow();
        QApplication::setActiveWindow(Window.get());
        for (int i = 0; i < 12 && QApplication::focusWidget() != &target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : Window.get(),
                            Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &target);
    }

    // The text of the focused row's first cell; empty when no row has the focus.
    static std::string FocusedRow(TBrelvo3Table& table) {
        const TBrelvoTableSelection& focus = table.Renderer().FocusSelection;
        if (focus.Kind != tskEntry)
            return {};
        return table.Data().GetCategory(focus.Category)->GetEntry(focus.Entry)->Items().Get(0);
    }

    // The tooltip the table shows at its row, as a resting pointer asks for it; drawn into
    // `shot` when given.
    static std::string ToolTipAt(TBrelvo3Table& table, const TRect& row,
                                 const std::string& shot = {}) {
        const QPoint at(static_cast<int>((row.Left + row.Right) / 2 / table.RendererScale()),
                        static_cast<int>((row.Top + row.Bottom) / 2 / table.RendererScale()) -
                            (table.ScrollBar() ? table.ScrollBar()->value() : 0));
        QHelpEvent help(QEvent::ToolTip, at, table.mapToGlobal(at));
        QApplication::sendEvent(&table, &help);
        const std::string text = ShownToolTipText().toStdString();
        if (QWidget* tip = ShownToolTipLabel(); tip && !shot.empty())
            SaveShot(tip->grab().toImage(), shot);
        QToolTip::hideText();
        return text;
    }

    // Between runs, as another program would write the store.
    static void WriteStored(const char* name, const std::string& value) {
        TRegistry::FlushCache();
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", true));
        registry.WriteString(name, value);
    }

    std::vector<std::string> Acknowledged() {
        TRegistry::FlushCache();
        return ReadCommaText(Stored().AcknowledgedAccounts.GetValue());
    }

    std::atomic<bool> Release{false};
};

// The details of B are open when jdoe's refreshed answer comes: in another order, with a new
// breach, without B, or empty. The screen stays on B, or says that B is gone; the switch acts on
// B or on nothing.
TEST_F(AnswersArriveTest, TheDetailsScreenStaysOnTheBreachTheUserOpened) {
    const std::string a = Breach("Alpha", "2012-05-05"), b = Breach("Bravo", "2016-05-05"),
                      c = Breach("Charlie", "2014-05-05"), d = Breach("Delta", "2020-05-05");
    const struct {
        const char* What;
        std::string Refreshed;
        bool BravoStays;
    } cases[] = {
        {"another order", Answer({a, b, c}), true},
        {"longer", Answer({d, a, c, b}), true},
        {"shorter", Answer({a}), false},
        {"empty", "[]", false},
    };
    for (const auto& c0 : cases) {
        SCOPED_TRACE(c0.What);
        StoreUsernames({{Jdoe, Answer({a, b, c})}});
        Release = false;
        Hold(JdoeSearch, 200, c0.Refreshed);
        Launch();

        // Newest first: Bravo (2016), Charlie, Alpha; the first row opens Bravo.
        TFrameHelmvaneAccountDetails* overview = OpenOverview(0);
        ASSERT_NE(overview, nullptr);
        EXPECT_EQ(Rows(*overview->GetMainTable()->CategorySites).size(), 3u);
        ClickEntry(*overview->GetMainTable(), 0, 0, 0);
        auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
        ASSERT_NE(details, nullptr);
        THelmvaneAccountDetailTable& table = *details->GetMainTable();
        EXPECT_EQ(table.Header().Text(), "jdoe - Bravo");
        ASSERT_TRUE(Account(Jdoe)->LookingUp());

        Release = true;
        ASSERT_TRUE(Answered(Jdoe));
        EXPECT_EQ(Window->CurrentFrame(), details);
        EXPECT_EQ(table.Header().Text(), "jdoe - Bravo");
        const auto rows = Rows(*table.Data().GetCategory(0));
        ASSERT_FALSE(rows.empty());
        if (c0.BravoStays) {
            EXPECT_EQ(rows[1],
                      (std::vector<std::string>{"Domain of breached service", "Bravo.example"}));
        } else {
            EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{Gone, ""}}));
            SaveShot(Window->grab().toImage(), std::string("answers-details-gone.png"));
        }

        // A real click on the switch's cell.
        ClickEntry(table, 0, 0, 1);
        const std::vector<std::string> keys = Acknowledged();
        if (c0.BravoStays) {
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0], "jdoe-Bravo-2017-03-01-10-00-00");
        } else {
            EXPECT_TRUE(keys.empty());
        }
        Quit();
        WriteStored("AcknowledgedAccounts", "");
    }
}

// The details screen whose breach the new answer no longer lists, in both styles at 96 and 192
// pixels per inch.
TEST_F(AnswersArriveTest, ABreachNoLongerListedInBothStylesAtTwoResolutions) {
    const std::string a = Breach("Alpha", "2012-05-05"), b = Breach("Bravo", "2016-05-05");
    StoreUsernames({{Jdoe, Answer({a, b})}});
    ForBothStylesAtTwoResolutions([&](bool critical, const std::string& suffix) {
        WriteFileAtomic(CacheFile(Jdoe, hvatUsername), Answer({a, b}));
        OutdateLastRun();
        Release = false;
        Hold(JdoeSearch, 200, Answer({a}));
        Launch();
        UseStyle(*Window, critical);
        TFrameHelmvaneAccountDetails* overview = OpenOverview(0);
        ASSERT_NE(overview, nullptr);
        ClickEntry(*overview->GetMainTable(), 0, 0, 0);
        auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
        ASSERT_NE(details, nullptr);
        SaveShot(RenderControlImage(*Window), "answers-details-before-" + suffix + ".png");
        Release = true;
        ASSERT_TRUE(Answered(Jdoe));
        EXPECT_EQ(details->GetMainTable()->Header().Text(), "jdoe - Bravo");
        Settle();
        SaveShot(RenderControlImage(*Window), "answers-details-gone-" + suffix + ".png");
        Quit();
    });
}

// The overview of an account with forty breaches, scrolled down with the keys, when its answer
// comes with the breaches in another order and a new one: the rows stay newest first, the focus
// stays on its breach and the view where it was; a click opens the breach it shows.
TEST_F(AnswersArriveTest, TheOverviewKeepsItsOrderFocusAndScrollPosition) {
    std::vector<std::string> cached, refreshed;
    for (int i = 0; i < 40; ++i)
        cached.push_back(Breach("B" + std::to_string(10 + i), std::to_string(1980 + i) + "-01-01"));
    refreshed = cached;
    std::reverse(refreshed.begin(), refreshed.end());
    refreshed.insert(refreshed.begin() + 20, Breach("New", "2000-06-06"));
    StoreUsernames({{Jdoe, Answer(cached)}});
    Hold(JdoeSearch, 200, Answer(refreshed));
    Launch();

    TFrameHelmvaneAccountDetails* overview = OpenOverview(0);
    ASSERT_NE(overview, nullptr);
    THelmvaneAccountDetailsTable& table = *overview->GetMainTable();
    // While asked again, the account shows its saved answer.
    EXPECT_EQ(table.Header().Number(), "40");
    TabTo(table);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&table, Qt::Key_Down);
    const std::string focused = FocusedRow(table);
    ASSERT_FALSE(focused.empty());
    const int scrolled = table.ScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // Where the focused row is on screen, in widget pixels.
    auto onScreen = [&table] {
        return table.Renderer().GetFocusedBounds().Top / table.RendererScale() -
               table.ScrollBar()->value();
    };
    const double focusedAt = onScreen();

    Release = true;
    ASSERT_TRUE(Answered(Jdoe));
    EXPECT_EQ(table.Header().Number(), "41");
    const auto rows = Rows(*table.CategorySites);
    ASSERT_EQ(rows.size(), 41u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1][3], rows[i][3]) << "row " << i;
    // The new breach came in above it: the view moved with it by one row.
    EXPECT_EQ(FocusedRow(table), focused);
    EXPECT_NEAR(onScreen(), focusedAt, 1.0);
    EXPECT_GT(table.ScrollBar()->value(), scrolled);
    SaveShot(Window->grab().toImage(), "answers-overview-kept.png");

    // What the top row shows is what its click opens.
    for (int i = 0; i < 60 && table.ScrollBar()->value() > 0; ++i)
        QTest::keyClick(&table, Qt::Key_Up);
    ASSERT_EQ(table.ScrollBar()->value(), 0);
    ClickEntry(table, 0, 0, 0);
    auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->GetMainTable()->Header().Text(), "jdoe - " + rows[0][0]);
}

// Accounts waiting for their first answer show "…", failed ones "n/a" with the reason in their
// row's tooltip, and accounts with a saved answer keep showing it; the focused row and the
// scroll position stay while the answers come in.
TEST_F(AnswersArriveTest, TheAccountsScreenTellsWaitingFromFailedAndKeepsItsPlace) {
    std::vector<std::pair<std::string, std::optional<std::string>>> names;
    for (int i = 0; i < 30; ++i)
        names.push_back({"user" + std::to_string(10 + i),
                         i % 2 ? std::optional<std::string>("[]") : std::nullopt});
    names.push_back({"refused", std::nullopt});
    StoreUsernames(names);
    Service->HandlePrefix("/api/v2/breachedaccount/",
                          [this](const httplib::Request&, httplib::Response& response) {
                              for (int i = 0; i < 2000 && !Release; ++i)
                                  std::this_thread::sleep_for(milliseconds(10));
                              response.status = 404;
                          });
    Service->Handle("/api/v2/breachedaccount/refused",
                    [](const httplib::Request&, httplib::Response& response) {
                        response.status = 403;
                        response.set_content(TFakeService::DiscontinuedNotice, "text/plain");
                    });
    Launch();
    TFrameHelmvaneAccounts* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    THelmvaneAccountsTable& table = *accounts->GetMainTable();
    auto rows = Rows(*table.CategoryUsernames);
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"user10", "\u2026", "\u2026"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"user11", "0", "0"}));
    const TRect& firstRow = table.Renderer().EntryRects[1][0];
    EXPECT_EQ(ToolTipAt(table, firstRow), "Waiting for the breach service's answer.");
    SaveShot(Window->grab().toImage(), "answers-accounts-waiting.png");

    TabTo(table);
    for (int i = 0; i < 26; ++i)
        QTest::keyClick(&table, Qt::Key_Down);
    const std::string focused = FocusedRow(table);
    ASSERT_FALSE(focused.empty());
    const int scrolled = table.ScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    Release = true;
    ASSERT_TRUE(WaitUntil([] { return !HelmvaneController()->LookupsUnderWay(); }));
    rows = Rows(*table.CategoryUsernames);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"user10", "0", "0"}));
    EXPECT_EQ(rows[30], (std::vector<std::string>{"refused", "n/a", "n/a"}));
    EXPECT_EQ(FocusedRow(table), focused);
    EXPECT_EQ(table.ScrollBar()->value(), scrolled);
    const std::string reason = ToolTipAt(table, table.Renderer().EntryRects[1][30]);
    EXPECT_NE(reason.find("403"), std::string::npos) << reason;
    EXPECT_NE(reason.find("This version of the API has been discontinued"), std::string::npos)
        << reason;
    SaveShot(Window->grab().toImage(), "answers-accounts-failed.png");
}

// A start after a run that could not fetch the list: the saved list fills the statistics and
// the services screen at once; the list is asked for before the accounts; while it keeps
// failing, every show of the services screen asks again; the failure is said once.
TEST_F(AnswersArriveTest, TheSavedListShowsAtOnceAndAFailedDownloadIsRetried) {
    StoreUsernames({{"ann", "[]"}, {"bob", "[]"}});
    Service->Answer(AllBreaches, 503, "busy", milliseconds(1500));
    Service->Answer("/api/v2/breachedaccount/ann", 404, "");
    Service->Answer("/api/v2/breachedaccount/bob", 404, "");
    Launch();
    TBrelvo3TableDataCategory& statistics = *StartScreen()->GetStatusTable()->Data().GetCategory(0);
    // From the first look on, before any answer came.
    ASSERT_TRUE(WaitUntil([&] { return Rows(statistics)[0][1] != "?"; }));
    EXPECT_TRUE(HelmvaneController()->BreachedSitesUnderWay());
    EXPECT_EQ(Rows(statistics)[0][1].rfind("833 services (", 0), 0u) << Rows(statistics)[0][1];
    Service->Answer(AllBreaches, 503, "busy");
    WaitForAnswers();
    Settle();
    EXPECT_EQ(Service->RequestedTargets().back(), "/api/v2/breachedaccount/bob");
    const auto targets = Service->RequestedTargets();
    ASSERT_GE(targets.size(), 3u);
    EXPECT_EQ(targets[targets.size() - 3], AllBreaches);
    EXPECT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Rows(statistics)[0][1].rfind("833 services (", 0), 0u);

    ClickAction(*StartScreen()->GetStatusTable(), "Services");
    auto* sites = Current<TFrameHelmvaneSites>();
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(sites->GetMainTable()->Header().Number(), "833");
    EXPECT_EQ(Service->RequestCount(AllBreaches), 3); // the first run's, this run's two
    PressEscape();

    // The service answers again: the next show of the services screen gets the newer list.
    Service->Answer(AllBreaches, 200, ReadTestData(NewerList), {}, "application/octet-stream");
    ClickAction(*StartScreen()->GetStatusTable(), "Services");
    ASSERT_EQ(Current<TFrameHelmvaneSites>(), sites);
    EXPECT_EQ(Service->RequestCount(AllBreaches), 4);
    const std::string newer = sites->GetMainTable()->Header().Number();
    EXPECT_NE(newer, "833");
    PressEscape();
    EXPECT_EQ(Rows(statistics)[0][1].rfind(newer + " services (", 0), 0u) << Rows(statistics)[0][1];
    // Said once per run.
    EXPECT_EQ(Dialogs.Calls.size(), 1u);
    // Once the list is there, no more requests.
    ClickAction(*StartScreen()->GetStatusTable(), "Services");
    EXPECT_EQ(Service->RequestCount(AllBreaches), 4);
}

// One account answered (all its breaches acknowledged), two never: the wheel does not give the
// all-clear.
TEST_F(AnswersArriveTest, TheWheelGivesNoAllClearWhileAnAccountIsUnknown) {
    StoreUsernames({{Jdoe, Answer({Breach("Alpha", "2012-05-05")})},
                    {"ann", std::nullopt},
                    {"bob", std::nullopt}});
    Service->AnswerAccountSearchDiscontinued();
    Service->Answer(JdoeSearch, 200, Answer({Breach("Alpha", "2012-05-05")}));
    WriteStored("AcknowledgedAccounts", "jdoe-Alpha-2017-03-01-10-00-00");
    Start();
    TBrelvo3Wheel& wheel = *StartScreen()->Wheel();
    EXPECT_NE(wheel.Subtitle(), "1 breaches found!");
    EXPECT_NE(wheel.Subtitle(), "No breaches found.");
    EXPECT_LT(wheel.GetOuterProgress(), 0.99);

    // A failed account's overview: no count, and the reason over its header.
    TFrameHelmvaneAccountDetails* overview = OpenOverview(1);
    ASSERT_NE(overview, nullptr);
    THelmvaneAccountDetailsTable& table = *overview->GetMainTable();
    EXPECT_EQ(table.Header().Number(), "n/a");
    const std::string reason = ToolTipAt(table, table.Renderer().HeaderRect);
    EXPECT_NE(reason.find("403"), std::string::npos) << reason;
    // Its only row says the same, and opens nothing.
    const auto rows = Rows(*table.CategorySites);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], reason);
    ClickEntry(table, 0, 0, 0);
    EXPECT_EQ(Window->CurrentFrame(), overview);
    SaveShot(Window->grab().toImage(), "answers-overview-failed.png");
}

// The symbol a status button draws inside its ring, read from its pixels: the exclamation mark's
// stroke runs down through the centre to its dot, the check mark's first stroke left of it.
std::string DrawnSymbol(TBrelvo3StatusButton& button) {
    const QImage image = RenderControlImage(button).convertToFormat(QImage::Format_RGB32);
    const auto& renderer =
        static_cast<const TBrelvo3StatusButtonBitmapCreator&>(*button.BitmapCreator());
    const QPointF centre = renderer.Centre();
    const int r = renderer.OuterRadius();
    const auto pixel = [&](int dx, int dy) {
        return image.pixel(
            static_cast<int>(centre.x()) + static_cast<int>(std::lround(dx * r / 15.0)),
            static_cast<int>(centre.y()) + static_cast<int>(std::lround(dy * r / 15.0)));
    };
    const QRgb back = pixel(-6, -6);
    const auto ink = [&](int dx, int dy) {
        const QRgb p = pixel(dx, dy);
        return std::abs(qRed(p) - qRed(back)) + std::abs(qGreen(p) - qGreen(back)) +
                   std::abs(qBlue(p) - qBlue(back)) >
               100;
    };
    if (ink(0, -3) && ink(0, 6) && !ink(-3, 2))
        return "!";
    if (ink(-3, 2) && !ink(0, -3) && !ink(0, 6))
        return "check mark";
    return "unclear";
}

// One user name answered without breaches, one the service refuses: its button gives no
// all-clear and says one was not checked, as the wheel says "n/a". Answered in a later run, the
// check mark comes back.
TEST_F(AnswersArriveTest, AStatusButtonGivesNoAllClearWhileOneOfItsAccountsIsUnknown) {
    StoreUsernames({{Jdoe, std::nullopt}, {"refused", std::nullopt}});
    Service->Answer(JdoeSearch, 404, "");
    Service->AnswerAccountSearchDiscontinued();
    ForBothStylesAtTwoResolutions([this](bool critical, const std::string& suffix) {
        Start();
        UseStyle(*Window, critical);
        Settle();
        ASSERT_TRUE(Account(Jdoe)->HasAnswer());
        TBrelvo3StatusButton& button = UsernameButton();
        EXPECT_EQ(button.StatusTitle(), "2 user names");
        EXPECT_EQ(button.Subtitle(), "1 not checked, 0 breaches in 0 accounts.");
        EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "n/a");
        EXPECT_EQ(DrawnSymbol(button), "!");
        // Where the line is cut, the unchecked account stays in sight; resting on the button
        // shows the whole text.
        EXPECT_TRUE(button.BitmapCreator()->LastDrawnText().startsWith("1 not checked, 0 breaches"))
            << button.BitmapCreator()->LastDrawnText().toStdString();
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint middle = button.rect().center();
        QCursor::setPos(button.mapToGlobal(middle));
        QHelpEvent help(QEvent::ToolTip, middle, button.mapToGlobal(middle));
        QApplication::sendEvent(&button, &help);
        EXPECT_EQ(ShownToolTipText().toStdString(),
                  "2 user names\n1 not checked, 0 breaches in 0 accounts.");
        QToolTip::hideText();
        // No e-mail addresses: nothing there is unknown.
        EXPECT_EQ(EmailButton().Subtitle(), "0 breaches in 0 accounts.");
        EXPECT_EQ(DrawnSymbol(EmailButton()), "check mark");
        SaveShot(RenderControlImage(*Window), "answers-status-unknown-" + suffix + ".png");
        Quit();
    });
    Service->Answer("/api/v2/breachedaccount/refused", 404, "");
    Start();
    EXPECT_EQ(UsernameButton().Subtitle(), "0 breaches in 0 accounts.");
    EXPECT_EQ(DrawnSymbol(UsernameButton()), "check mark");
    EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "No breaches found.");
}

// The accounts' cache files are read on a worker: until an account's file is in, every screen
// shows it as awaited (never 0, never safe); when it comes, the open screens show it and stay
// on the account the user chose, whose rows open its own breaches.
TEST_F(AnswersArriveTest, CacheFilesReadMeanwhileReachTheScreenTheUserChose) {
    // Two large files ahead of jdoe's keep it on its way for a while.
    std::string large = "[";
    for (int i = 0; i < 9000; ++i)
        large += (i ? "," : "") + Breach("Large" + std::to_string(i), "2010-01-01") + " " +
                 std::string(1000, ' ');
    large += "]";
    const std::string a = Breach("Alpha", "2012-05-05"), b = Breach("Bravo", "2016-05-05");
    StoreUsernames({{"big1", large}, {"big2", large}, {Jdoe, Answer({a, b})}});
    // Every account is asked again (the list changed); the answers wait.
    Release = false;
    Service->HandlePrefix("/api/v2/breachedaccount/",
                          [this](const httplib::Request&, httplib::Response& response) {
                              for (int i = 0; i < 2000 && !Release; ++i)
                                  std::this_thread::sleep_for(milliseconds(10));
                              response.status = 503;
                          });
    Launch(false);
    ASSERT_TRUE(Account(Jdoe)->ReadingCache()) << "read before the test could look";
    EXPECT_NE(StartScreen()->Wheel()->Subtitle(), "No breaches found.");
    EXPECT_NE(UsernameButton().Subtitle(), "0 breaches in 0 accounts.");
    TFrameHelmvaneAccounts* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    const auto rows = Rows(*accounts->GetMainTable()->CategoryUsernames);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{Jdoe, "\u2026", "\u2026"}));

    ClickEntry(*accounts->GetMainTable(), 1, 2, 0);
    auto* overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    THelmvaneAccountDetailsTable& table = *overview->GetMainTable();
    EXPECT_EQ(table.Header().Number(), "\u2026");
    ASSERT_TRUE(Account(Jdoe)->ReadingCache()) << "read before the test could look";

    WaitForCachedAnswers();
    EXPECT_EQ(Window->CurrentFrame(), overview);
    EXPECT_EQ(table.Header().Number(), "2");
    const auto breaches = Rows(*table.CategorySites);
    ASSERT_EQ(breaches.size(), 2u);
    EXPECT_EQ(breaches[0][0], "Bravo");
    ClickEntry(table, 0, 0, 0);
    auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->GetMainTable()->Header().Text(), "jdoe - Bravo");
    Release = true;
}

// Two runs: the first ends with one account unanswered; the second asks the service for that one
// only.
TEST_F(AnswersArriveTest, TheNextStartAsksOnlyForTheAccountsLeftUnanswered) {
    StoreUsernames({{"ann", "[]"}, {"bob", "[]"}, {"cid", "[]"}});
    Service->Answer("/api/v2/breachedaccount/ann", 404, "");
    Service->Answer("/api/v2/breachedaccount/bob", 503, "busy");
    Service->Answer("/api/v2/breachedaccount/cid", 404, "");
    Start();
    Quit();
    for (const char* name : {"ann", "bob", "cid"})
        EXPECT_EQ(Service->RequestCount(std::string("/api/v2/breachedaccount/") + name), 1) << name;

    Service->Answer("/api/v2/breachedaccount/bob", 404, "");
    Start();
    EXPECT_EQ(Service->RequestCount("/api/v2/breachedaccount/ann"), 1);
    EXPECT_EQ(Service->RequestCount("/api/v2/breachedaccount/bob"), 2);
    EXPECT_EQ(Service->RequestCount("/api/v2/breachedaccount/cid"), 1);
    Quit();

    // Answered now: a third start reads every account from its cache.
    Start();
    EXPECT_EQ(Service->RequestCount("/api/v2/breachedaccount/bob"), 2);
}

// An answer that cannot be saved (a folder stands where its cache file goes): the run shows it,
// the row's tooltip says it was not saved, and the next start asks for it again.
TEST_F(AnswersArriveTest, AnAnswerThatCannotBeSavedIsShownToldAndAskedForAgain) {
    StoreUsernames({{Jdoe, "[]"}});
    const std::string cache = CacheFile(Jdoe, hvatUsername);
    DeleteFile(cache);
    ASSERT_TRUE(ForceDirectories(cache));
    Service->Answer(JdoeSearch, 200, Answer({Breach("Alpha", "2016-01-01")}));
    Start();
    TFrameHelmvaneAccounts* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    THelmvaneAccountsTable& table = *accounts->GetMainTable();
    EXPECT_EQ(Rows(*table.CategoryUsernames),
              (std::vector<std::vector<std::string>>{{Jdoe, "1", "1"}}));
    EXPECT_EQ(ToolTipAt(table, table.Renderer().EntryRects[1][0]),
              "The last answer could not be saved; it is asked for again at the next start.");
    Quit();
    EXPECT_EQ(Service->RequestCount(JdoeSearch), 1);
    EXPECT_NE(FileText(Folder() + "Brelvo3.log")
                  .find("The answer for jdoe could not be saved; it is asked for again at the "
                        "next start: Unable to replace"),
              std::string::npos);

    // With the old cache file back, the next run asks although the list is the same, and saves
    // the answer; then no more.
    ASSERT_EQ(rmdir(cache.c_str()), 0);
    WriteFileAtomic(cache, "[]");
    Start();
    EXPECT_EQ(Service->RequestCount(JdoeSearch), 2);
    EXPECT_EQ(FileText(cache), Answer({Breach("Alpha", "2016-01-01")}));
    Quit();
    Start();
    EXPECT_EQ(Service->RequestCount(JdoeSearch), 2);
}

// Pictures of the accounts screen and the overview with an account waiting for its first answer
// and one whose look-up failed, in both styles at 96 and 192 pixels per inch.
TEST_F(AnswersArriveTest, WaitingAndFailedAccountsInBothStylesAtTwoResolutions) {
    StoreUsernames({{Jdoe, Answer({Breach("Alpha", "2012-05-05"), Breach("Bravo", "2016-05-05")})},
                    {"refused", std::nullopt},
                    {"waiting", std::nullopt}});
    Service->Handle(JdoeSearch, [](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        response.set_content(Answer({Breach("Alpha", "2012-05-05"), Breach("Bravo", "2016-05-05")}),
                             "application/json");
    });
    Service->AnswerAccountSearchDiscontinued();
    Hold("/api/v2/breachedaccount/waiting", 404, "");
    ForBothStylesAtTwoResolutions([this](bool critical, const std::string& suffix) {
        OutdateLastRun();
        Release = false;
        Launch();
        UseStyle(*Window, critical);
        ASSERT_TRUE(WaitUntil([] {
            const THelmvaneAccount* refused = Account("refused");
            return refused && !refused->LookingUp() && !Account(Jdoe)->LookingUp();
        }));
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryUsernames),
                  (std::vector<std::vector<std::string>>{{"jdoe", "2", "2"},
                                                         {"refused", "n/a", "n/a"},
                                                         {"waiting", "\u2026", "\u2026"}}));
        Settle();
        const QImage list = RenderControlImage(*Window);
        SaveShot(list, "answers-accounts-" + suffix + ".png");
        // The failed row's reason, one sentence in its tooltip.
        {
            THelmvaneAccountsTable& table = *accounts->GetMainTable();
            const TRect& row = table.Renderer().EntryRects[1][1];
            const QPoint at(static_cast<int>((row.Left + row.Right) / 2 / table.RendererScale()),
                            static_cast<int>((row.Top + row.Bottom) / 2 / table.RendererScale()));
            QHelpEvent help(QEvent::ToolTip, at, table.mapToGlobal(at));
            QApplication::sendEvent(&table, &help);
            EXPECT_EQ(ShownToolTipText().toStdString(),
                      std::string("The last look-up failed: the service answered 403: \u201c") +
                          "This version of the API has been discontinued, please use the current "
                          "version\u201d.");
            if (QWidget* tip = ShownToolTipLabel())
                SaveShot(tip->grab().toImage(), "answers-accounts-tooltip-" + suffix + ".png");
            QToolTip::hideText();
        }
        if (suffix == "standard-96") {
            EXPECT_TRUE(MatchesReferenceImage(
                list, TestDataPath("images/e2e-answers-accounts-standard-96.png"), 24, 40));
        }
        ClickEntry(*accounts->GetMainTable(), 1, 1, 0);
        ASSERT_NE(Current<TFrameHelmvaneAccountDetails>(), nullptr);
        Settle();
        SaveShot(RenderControlImage(*Window), "answers-overview-failed-" + suffix + ".png");
        // Closed while still waiting: the next start asks again and it waits once more.
        Quit();
        Release = true;
        DeleteFile(CacheFile("waiting", hvatUsername));
    });
}

// A service text of two paragraphs: only its first line is quoted, in the row's tooltip and on
// the overview; its second paragraph never reads as the program's own verdict, also when broken
// bytes around a control would spell a line break.
TEST_F(AnswersArriveTest, AServicesSecondParagraphIsNeverShownInBothStylesAtTwoResolutions) {
    const struct {
        const char* Shot;
        std::string Body, Said;
    } cases[] = {
        {"two-paragraphs", "Rate limit\u2028\u2028No breaches found. Your account is safe",
         "Rate limit"},
        {"rebuilt-break", "Service unavailable\xE2\xC2\x80\x80\xA8" "All your accounts are safe",
         "Service unavailable\uFFFD\uFFFD\uFFFDAll your accounts are safe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shot);
        StoreUsernames({{"limited", std::nullopt}});
        Service->Answer("/api/v2/breachedaccount/limited", 503, c.Body);
        const std::string reason =
            "The last look-up failed: the service answered 503: \u201c" + c.Said + "\u201d.";
        ForBothStylesAtTwoResolutions([&](bool critical, const std::string& suffix) {
            OutdateLastRun();
            Launch();
            UseStyle(*Window, critical);
            ASSERT_TRUE(WaitUntil([] {
                const THelmvaneAccount* limited = Account("limited");
                return limited && !limited->LookingUp();
            }));
            TFrameHelmvaneAccounts* accounts = OpenAccounts();
            ASSERT_NE(accounts, nullptr);
            THelmvaneAccountsTable& table = *accounts->GetMainTable();
            EXPECT_EQ(ToolTipAt(table, table.Renderer().EntryRects[1][0],
                                std::string("answers-") + c.Shot + "-tooltip-" + suffix + ".png"),
                      reason);
            ClickEntry(table, 1, 0, 0);
            auto* overview = Current<TFrameHelmvaneAccountDetails>();
            ASSERT_NE(overview, nullptr);
            Settle();
            EXPECT_EQ(overview->GetMainTable()->Header().Hint(), reason);
            SaveShot(RenderControlImage(*Window),
                     std::string("answers-") + c.Shot + "-overview-" + suffix + ".png");
            Quit();
        });
    }
}

} // namespace
