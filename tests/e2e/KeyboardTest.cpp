// The window driven by the keyboard alone, as a user who never touches the mouse: where Tab
// stops and whether each stop shows the focus, what the bottom bar shows after Return, Space and
// Escape, lists that follow the focus down to their end, and documents that scroll at once.

#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Document.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <QCursor>
#include <QScrollBar>

#include <algorithm>
#include <set>

namespace {

constexpr const char* Many = "many@example.org";

class KeyboardTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListJaneAndMany();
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

    // Whether `rect` (device pixels, moved by `dx`, `dy`) of the window's picture holds a few
    // pixels in the colour `mark`.
    static bool DrawnIn(const QImage& window, const TRect& rect, int dx, int dy,
                        const QColor& mark) {
        int count = 0;
        for (int y = rect.Top + dy; y < rect.Bottom + dy; ++y)
            for (int x = rect.Left + dx; x < std::min(window.width(), rect.Right + dx); ++x) {
                const QColor c = window.pixelColor(x, y);
                if (std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) +
                        std::abs(c.blue() - mark.blue()) <
                    40)
                    ++count;
            }
        return count >= 4;
    }

    // The places of `table` (rows "c.e", captions "c") that the window's picture draws in the
    // style's mark colour, among those in view above the bottom bar.
    std::vector<std::string> MarkedPlaces(TBrelvo3Table& table, const QImage& window) const {
        const double ratio = ScreenDevicePixelRatio();
        const TBrelvo3TableBitmapCreator& r = table.Renderer();
        const TBrelvoTableDesignSettings& d = table.DesignSettings();
        const QPoint origin = table.mapTo(Window.get(), QPoint(0, 0));
        const int scroll = table.ScrollBar() && table.ScrollBar()->isVisible()
                               ? static_cast<int>(table.ScrollBar()->value() * ratio)
                               : 0;
        const int viewTop = static_cast<int>(std::max(0, origin.y()) * ratio);
        const int viewBottom = static_cast<int>(Window->ButtonBar()->y() * ratio);
        auto marked = [&](const TRect& rect, TColor colour) {
            const int dx = static_cast<int>(origin.x() * ratio);
            const int dy = static_cast<int>(origin.y() * ratio) - scroll;
            if (rect.Top + dy < viewTop || rect.Bottom + dy > viewBottom)
                return false;
            return DrawnIn(window, rect, dx, dy, ColorToQColor(colour));
        };
        std::vector<std::string> places;
        for (int32_t c = 0; c < table.Data().Count(); ++c) {
            const TBrelvo3TableDataCategory* category = table.Data().GetCategory(c);
            if (category->ShowCategoryCaption() &&
                c < static_cast<int32_t>(r.CaptionRects.size()) &&
                marked(r.CaptionRects[c], d.TableCategoryFont.FontFocusedColor))
                places.push_back(std::to_string(c));
            if (!category->Opened() || c >= static_cast<int32_t>(r.EntryRects.size()))
                continue;
            for (int32_t e = 0; e < static_cast<int32_t>(r.EntryRects[c].size()); ++e)
                if (marked(r.EntryRects[c][e], d.TableDataFont.FontFocusedColor))
                    places.push_back(std::to_string(c) + "." + std::to_string(e));
        }
        return places;
    }

    // Whether the window's picture draws the header action `caption` of `table` in the mark
    // colour.
    bool ActionMarked(TBrelvo3Table& table, const std::string& caption,
                      const QImage& window) const {
        const double ratio = ScreenDevicePixelRatio();
        const TBrelvo3TableBitmapCreator& r = table.Renderer();
        const QColor mark =
            ColorToQColor(table.DesignSettings().Header.ActionFont.FontFocusedColor);
        const QPoint origin = table.mapTo(Window.get(), QPoint(0, 0));
        const auto& actions = table.Header().Actions();
        for (qsizetype k = 0; k < actions.size(); ++k) {
            if (!actions[k] || actions[k]->text().toStdString() != caption)
                continue;
            return DrawnIn(window, r.ActionTextRects[k], static_cast<int>(origin.x() * ratio),
                           static_cast<int>(origin.y() * ratio), mark);
        }
        ADD_FAILURE() << "no action " << caption;
        return false;
    }

    // The focused place of `table` as MarkedPlaces names it.
    static std::string FocusedPlace(const TBrelvo3Table& table) {
        const TBrelvoTableSelection& s = table.Renderer().FocusSelection;
        return s.Kind == tskCategory ? std::to_string(s.Category)
                                     : std::to_string(s.Category) + "." + std::to_string(s.Entry);
    }

    // The pointer onto a row of `table`, as a user moves it (every row it crosses on the way).
    static void PointAt(TBrelvo3Table& table, int32_t category, int32_t entry) {
        const TBrelvo3TableBitmapCreator& r = table.Renderer();
        const TRect& row = r.EntryRects[category][entry];
        const double ratio = table.RendererScale();
        const int scroll =
            table.ScrollBar() && table.ScrollBar()->isVisible() ? table.ScrollBar()->value() : 0;
        const QPoint to(static_cast<int>((row.Left + 40) / ratio),
                        static_cast<int>((row.Top + row.Bottom) / 2 / ratio) - scroll);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&table, QPoint(to.x(), to.y() * step / 4));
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
            // The screen's list has the keys at once.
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

// A screen opened forward takes the keys at once, on its list's first place: opened by a key
// the mark shows there at once, opened by a click from the first key on. Down then marks the
// next place, without a Tab first.
TEST_F(KeyboardTest, AScreenOpenedForwardTakesTheKeysAtOnce) {
    Start();
    AddAccount("jane.doe@example.org");
    Quit();
    ForBothStylesAtTwoResolutions([this](bool critical, const std::string& suffix) {
        Start();
        UseStyle(*Window, critical);
        Activate();
        Settle();
        // The pointer out of the way: what is marked below is the keys' doing.
        QTest::mouseMove(Window->ButtonBar(), QPoint(5, 5));

        // Keys only: Tab onto the wheel, Return opens the accounts screen.
        TBrelvo3Wheel* wheel = StartScreen()->Wheel();
        while (QApplication::focusWidget() != wheel) {
            Press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
        }
        Press(Qt::Key_Return);
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        ASSERT_NE(accounts, nullptr);
        TBrelvo3Table& list = *accounts->GetMainTable();
        EXPECT_EQ(QApplication::focusWidget(), &list);
        const QImage opened = Shot();
        EXPECT_EQ(MarkedPlaces(list, opened), std::vector<std::string>{"0"});
        SaveShot(opened, "forward-accounts-" + suffix + ".png");
        Press(Qt::Key_Down);
        EXPECT_EQ(MarkedPlaces(list, Shot()), std::vector<std::string>{"0.0"});

        // By clicks: an account, a breach, "Services", "Settings". Each list has the keys; the
        // first Down marks the place after its first one. (Once in each style, the suite's time
        // being bounded.)
        if (suffix != "standard-96" && suffix != "critical-192") {
            Quit();
            return;
        }
        const auto expectKeysTaken = [&](TBrelvo3Frame* screen, const std::string& name) {
            SCOPED_TRACE(name);
            ASSERT_NE(screen, nullptr);
            TBrelvo3Table* table = screen->FullTable();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), table);
            const std::string first = FocusedPlace(*table);
            QTest::mouseMove(Window->ButtonBar(), QPoint(5, 5));
            Press(Qt::Key_Down);
            const QImage shot = Shot();
            EXPECT_NE(FocusedPlace(*table), first);
            EXPECT_EQ(MarkedPlaces(*table, shot), std::vector<std::string>{FocusedPlace(*table)});
            SaveShot(shot, "forward-" + name + "-down-" + suffix + ".png");
        };
        ClickEntry(list, 0, 0, 0);
        Settle();
        auto* overview = Current<TFrameHelmvaneAccountDetails>();
        expectKeysTaken(overview, "overview");
        EXPECT_EQ(FocusedPlace(*overview->GetMainTable()), "0.1");
        ClickEntry(*overview->GetMainTable(), 0, 0, 0);
        Settle();
        expectKeysTaken(Current<TFrameBrelvo3HelmvaneAccountDetail>(), "details");
        for (int i = 0; i < 3; ++i)
            Press(Qt::Key_Escape);
        ASSERT_EQ(Window->CurrentFrame(), StartScreen());
        ClickAction(*StartScreen()->GetStatusTable(), "Services");
        Settle();
        expectKeysTaken(Current<TFrameHelmvaneSites>(), "services");
        Press(Qt::Key_Escape);
        TBrelvo3MenuBar& menu = *Window->MenuBar();
        const TRect& settings = menu.Renderer().ItemRects().at(0);
        const double ratio = ScreenDevicePixelRatio();
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>((settings.Left + settings.Right) / 2 / ratio),
                                 static_cast<int>((settings.Top + settings.Bottom) / 2 / ratio)));
        Settle();
        expectKeysTaken(Current<TFrameBrelvo3Setting>(), "settings");
        Quit();
    });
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

TEST_F(KeyboardTest, AfterTheMouseTheKeysShowWhereTheFocusIsAndGoingBackGivesItBack) {
    Start();
    AddAccount("jane.doe@example.org");
    AddAccount(Many);
    Quit();
    ForBothStylesAtTwoResolutions([this](bool critical, const std::string& suffix) {
        Start();
        UseStyle(*Window, critical);
        Activate();
        Settle();

        // The pointer rests on "My Accounts" and moves on to the wheel: the action stays marked
        // until Tab brings the keys to its list.
        TBrelvo3Wheel* wheel = StartScreen()->Wheel();
        TBrelvo3Table& status = *StartScreen()->GetStatusTable();
        {
            const TRect& r = status.Renderer().ActionRects[1];
            ASSERT_EQ(status.Header().Actions()[1]->text().toStdString(), "My Accounts");
            QTest::mouseMove(
                &status, QPoint(static_cast<int>((r.Left + r.Right) / 2 / status.RendererScale()),
                                static_cast<int>((r.Top + r.Bottom) / 2 / status.RendererScale())));
        }
        QTest::mouseMove(wheel, wheel->rect().center());
        EXPECT_TRUE(ActionMarked(status, "My Accounts", Shot()));
        while (QApplication::focusWidget() != &status) {
            Press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
        }
        EXPECT_FALSE(ActionMarked(status, "My Accounts", Shot()));
        SaveShot(Shot(), "start-mouse-then-tab-" + suffix + ".png");

        // The wheel takes Return; the accounts screen opens and Escape comes back to the start
        // screen with the focus on the wheel again, so Return works at once.
        while (QApplication::focusWidget() != wheel) {
            Press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
        }
        Press(Qt::Key_Return);
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        ASSERT_NE(accounts, nullptr);
        Press(Qt::Key_Escape);
        ASSERT_EQ(Window->CurrentFrame(), StartScreen());
        EXPECT_EQ(QApplication::focusWidget(), wheel);
        SaveShot(Shot(), "back-start-" + suffix + ".png");
        Press(Qt::Key_Return);
        ASSERT_EQ(Window->CurrentFrame(), accounts);

        // Opened by Return, the accounts list has the keys and shows them on its first place;
        // the pointer crosses it, marks the second account too and clicks it: its overview.
        TBrelvo3Table& list = *accounts->GetMainTable();
        PointAt(list, 0, 1);
        EXPECT_EQ(MarkedPlaces(list, Shot()), (std::vector<std::string>{"0", "0.1"}));
        QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier,
                          list.mapFromGlobal(QCursor::pos()));
        Settle();
        auto* overview = Current<TFrameHelmvaneAccountDetails>();
        ASSERT_NE(overview, nullptr);
        TBrelvo3Table& breaches = *overview->GetMainTable();

        // There the keys take the list; the pointer then rests on the fourth breach and leaves
        // the list, which keeps that row marked. The next key moves the focus and the hover mark
        // goes, so the focus shows at once.
        while (QApplication::focusWidget() != &breaches) {
            Press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
        }
        PointAt(breaches, 0, 3);
        QTest::mouseMove(Window->ButtonBar(), QPoint(5, 5));
        EXPECT_EQ(MarkedPlaces(breaches, Shot()), std::vector<std::string>{"0.3"});
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        EXPECT_EQ(MarkedPlaces(breaches, Shot()), std::vector<std::string>{FocusedPlace(breaches)});
        SaveShot(Shot(), "mouse-then-keys-" + suffix + ".png");

        // Escape: the accounts list has the focus back (the click gave it), the arrows move it
        // and only the focused place is marked, not the row the pointer clicked.
        Press(Qt::Key_Escape);
        ASSERT_EQ(Window->CurrentFrame(), accounts);
        EXPECT_EQ(QApplication::focusWidget(), &list);
        Press(Qt::Key_Down);
        EXPECT_EQ(MarkedPlaces(list, Shot()), std::vector<std::string>{FocusedPlace(list)});
        SaveShot(Shot(), "back-accounts-" + suffix + ".png");

        // The other account's overview, on the reused list: no mark is left from the first
        // one; at most the row the pointer rests on now is marked.
        PointAt(list, 0, 0);
        QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier,
                          list.mapFromGlobal(QCursor::pos()));
        Settle();
        ASSERT_EQ(Window->CurrentFrame(), overview);
        const QPoint pointer = breaches.mapFromGlobal(QCursor::pos());
        const double ratio = breaches.RendererScale();
        const int scroll = breaches.ScrollBar()->isVisible() ? breaches.ScrollBar()->value() : 0;
        const TBrelvoTableSelection under = breaches.Renderer().GetFieldAtMousePosition(
            static_cast<int32_t>(pointer.x() * ratio),
            static_cast<int32_t>((pointer.y() + scroll) * ratio));
        const std::vector<std::string> marks = MarkedPlaces(breaches, Shot());
        if (under.Kind == tskEntry)
            EXPECT_TRUE(marks.empty() ||
                        marks == std::vector<std::string>{"0." + std::to_string(under.Entry)});
        else
            EXPECT_EQ(marks, std::vector<std::string>{});
        Quit();
    });
}

} // namespace
