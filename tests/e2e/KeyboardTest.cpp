// The window driven by the keyboard alone, as a user who never touches the mouse: where Tab
// stops and whether each stop shows the focus, what the bottom bar shows after Return, Space and
// Escape, lists that follow the focus down to their end, and documents that scroll at once.

#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Document.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Platform.Gui.Screen.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <QScrollBar>

#include <set>

namespace {

constexpr const char* Many = "many@example.org";

class KeyboardTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListAndJane();
        // An account in every breach of the list: an overview of hundreds of rows.
        Service->Answer("/api/v2/breachedaccount/many%40example.org", 200, ReadTestData(NewerList));
    }

    // The window as the one a user types into.
    void Activate() {
        Window->activateWindow();
        QApplication::setActiveWindow(Window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    void Press(Qt::Key key) {
        QWidget* receiver =
            QApplication::focusWidget() ? QApplication::focusWidget() : Window.get();
        QTest::keyClick(receiver, key);
        QApplication::processEvents();
    }

    // What the window shows once animations have ended.
    QImage Shot() {
        Settle();
        return RenderControlImage(*Window);
    }

    // Tabs round the current screen from no focus at all: every stop once, in order. Each stop
    // must show the focus: the window with the focus there differs from the window without it.
    std::vector<QWidget*> WalkTabStops(const std::string& shotPrefix) {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        const QImage none = Shot();
        std::vector<QWidget*> stops;
        for (int i = 0; i < 12; ++i) {
            Press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (!focused || (!stops.empty() && focused == stops.front()))
                break;
            stops.push_back(focused);
            const QImage image = Shot();
            EXPECT_NE(image, none) << shotPrefix << ": no focus shown on stop " << i << ", a "
                                   << focused->metaObject()->className();
            SaveShot(image, shotPrefix + "-" + std::to_string(i) + ".png");
        }
        return stops;
    }

    // The bottom bar's part of the window's picture.
    QImage BarPicture(const QImage& window) const {
        const double ratio = ScreenDevicePixelRatio();
        const QRect bar = Window->ButtonBar()->geometry();
        return window.copy(QRect(QPoint(0, static_cast<int>(bar.top() * ratio)),
                                 QSize(window.width(), static_cast<int>(bar.height() * ratio))));
    }

    void AddAccount(const std::string& identifier) {
        HelmvaneController()->Accounts->AddAccount(identifier, hvatEmailAddress);
        WaitForAnswers();
    }
};

TEST_F(KeyboardTest, EveryTabStopShowsTheFocusInBothStylesAtTwoResolutions) {
    Start();
    AddAccount("jane.doe@example.org");
    Quit();
    ForBothStylesAtTwoResolutions([this](bool critical, const std::string& suffix) {
        Start();
        UseStyle(*Window, critical);
        Activate();

        // The wheel and the list; the menu bar, the status buttons and the bottom bar take
        // a click only and are passed by.
        const std::vector<QWidget*> start = WalkTabStops("focus-start-" + suffix);
        const std::vector<QWidget*> expected = {StartScreen()->Wheel(),
                                                StartScreen()->GetStatusTable()};
        EXPECT_EQ(std::set<QWidget*>(start.begin(), start.end()),
                  std::set<QWidget*>(expected.begin(), expected.end()));

        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(WalkTabStops("focus-accounts-" + suffix),
                  std::vector<QWidget*>{accounts->GetMainTable()});
        Quit();
    });
}

TEST_F(KeyboardTest, TheBottomBarKeepsItsCaptionAndOpensNoPanel) {
    Start();
    Activate();
    TBrelvo3ButtonBar& bar = *Window->ButtonBar();
    const QImage startBar = BarPicture(Shot());

    // A click on the bar's caption gives it no focus, so the keys that follow reach the screen;
    // then the same keys on the list.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, bar.height() - 15));
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    for (int round = 0; round < 2; ++round) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
            Press(key);
            const QImage shot = Shot();
            EXPECT_EQ(Window->CurrentFrame(), StartScreen()) << key;
            EXPECT_EQ(BarPicture(shot), startBar) << key;
            EXPECT_EQ(bar.height(), 52) << key;
        }
        while (QApplication::focusWidget() != StartScreen()->GetStatusTable())
            Press(Qt::Key_Tab);
    }

    // On a screen further on, Escape goes back and the bar shows the start screen's caption.
    ClickAction(*StartScreen()->GetStatusTable(), "Services");
    ASSERT_NE(Current<TFrameHelmvaneSites>(), nullptr);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Return);
    Press(Qt::Key_Space);
    EXPECT_NE(Current<TFrameHelmvaneSites>(), nullptr);
    EXPECT_EQ(bar.height(), 52);
    Press(Qt::Key_Escape);
    EXPECT_EQ(Window->CurrentFrame(), StartScreen());
    EXPECT_EQ(BarPicture(Shot()), startBar);
}

TEST_F(KeyboardTest, ListsKeepTheFocusedRowWholeAboveTheBottomBar) {
    Start();
    for (int i = 0; i < 24; ++i)
        AddAccount("user" + std::to_string(i) + "@example.org");
    AddAccount(Many);
    Quit();
    for (int ppi : {96, 192}) {
        TScreenResolutionScope scope(96, ppi / 96.0);
        Start();
        Activate();
        const auto open = [&](const TBrelvo3FrameClass& frameClass) {
            TFrameHelmvaneAccountDetails::AccountIndex = 24; // many@example.org
            Window->OpenBrelvo3Frame(&frameClass, nullptr, true, nullptr);
            Settle();
        };
        for (const TBrelvo3FrameClass* frameClass :
             std::initializer_list<const TBrelvo3FrameClass*>{
                 &TFrameHelmvaneSites::Class(), &TFrameHelmvaneAccounts::Class(),
                 &TFrameHelmvaneAccountDetails::Class()}) {
            const std::string name = frameClass->ClassName() + "-" + std::to_string(ppi);
            SCOPED_TRACE(name);
            open(*frameClass);
            // No focus is left behind on the screen before; Tab reaches this screen's list.
            EXPECT_EQ(QApplication::focusWidget(), nullptr);
            Press(Qt::Key_Tab);
            auto* table = dynamic_cast<TBrelvo3Table*>(QApplication::focusWidget());
            ASSERT_NE(table, nullptr);
            ASSERT_TRUE(table->isVisible());
            const int barTop = Window->ButtonBar()->y(); // where the shadow band begins
            for (int step = 1; step <= 60; ++step) {
                Press(Qt::Key_Down);
                // Where the focused row stands in the window, by the list's scroll position.
                const TRect row = table->Renderer().GetFocusedBounds();
                const double ratio = ScreenDevicePixelRatio();
                const int scroll = table->ScrollBar()->value();
                const int top = table->mapTo(Window.get(), QPoint(0, 0)).y() - scroll;
                const double rowTop = top + row.Top / ratio;
                const double rowBottom = top + row.Bottom / ratio;
                ASSERT_LE(rowBottom, barTop)
                    << "step " << step << " row " << row.Top << "-" << row.Bottom << " scroll "
                    << scroll << " kind " << table->Renderer().FocusSelection.Kind << " cat "
                    << table->Renderer().FocusSelection.Category << " entry "
                    << table->Renderer().FocusSelection.Entry << " h " << table->height();
                ASSERT_GE(rowTop, table->mapTo(Window.get(), QPoint(0, 0)).y()) << "step " << step;
            }
            EXPECT_GT(table->ScrollBar()->value(), 0) << "the list followed the focus";
            SaveShot(Shot(), "focus-list-" + name + ".png");
            Window->OpenBrelvo3Frame(StartScreen(), nullptr, true, nullptr);
        }
        Quit();
    }
}

TEST_F(KeyboardTest, DocumentScreensTakeTheFocusAndScrollAtOnce) {
    Start();
    Activate();
    bool scrolledOne = false;
    for (const TBrelvo3FrameClass* frameClass : std::initializer_list<const TBrelvo3FrameClass*>{
             &TFrameBrelvo3Manual::Class(), &TTFrameBrelvo3PrivacyPolicy::Class(),
             &TFrameBrelvo3HelmvaneTakeAction::Class(), &TFrameBrelvo3ChangeLog::Class()}) {
        SCOPED_TRACE(frameClass->ClassName());
        Window->OpenBrelvo3Frame(frameClass, nullptr, true, nullptr);
        auto* document = dynamic_cast<TCustomBrelvo3DocumentFrame*>(Window->CurrentFrame());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), document->HtmlPanel());
        QScrollBar* bar = document->HtmlPanel()->verticalScrollBar();
        if (bar->maximum() == 0)
            continue;
        scrolledOne = true;
        Press(Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);
        Press(Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        Press(Qt::Key_PageUp);
        EXPECT_LT(bar->value(), bar->maximum());
        Press(Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        Press(Qt::Key_Down);
        EXPECT_GT(bar->value(), 0);
        Press(Qt::Key_Up);
        EXPECT_EQ(bar->value(), 0);
        Press(Qt::Key_Escape);
        Settle();
    }
    EXPECT_TRUE(scrolledOne);
}

} // namespace
