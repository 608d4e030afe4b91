/*
 * Tests for a button bar glued to the bottom of its parent window, driven through a subclass whose
 * clock the test sets, so each animation step lands at an exact moment. The fixture gives every
 * test a shown 880 by 495 parent at 96 pixels per inch. Items get actions that append their
 * captions to Triggered, so clicks and keys can be checked by what ran. Layouts, hit tests,
 * heights and animation offsets are read from the bar and its renderer. Drawing tests count pixels
 * in snapshots or compare stacked snapshots with reference images.
 */
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// One millisecond as a fraction of a day (86,400,000 ms), the unit the bar's clock counts in; 25
// of them move the clock 25/86400000 of a day.
constexpr TDateTime Millisecond = 1.0 / 86400000;

// A bar on a clock the test moves.
class TTestButtonBar : public TBrelvo3ButtonBar {
public:
    using TBrelvo3ButtonBar::TBrelvo3ButtonBar;

    // The time Now returns while RealClock is false; tests step it forward, or back, to put an
    // animation step at a chosen moment.
    TDateTime Clock = 46000.5;
    // When set, Now defers to the bar's own clock; only the timer-driven test needs it, since it
    // waits on real ticks.
    bool RealClock = false;
    using TBrelvo3ButtonBar::TimerAction;

    // The layers as a paint would draw them, with focus and hover forced.
    QImage Snapshot(bool focused = false, bool hovered = false) {
        // Properties and device ratio come first so the renderer lays out for the current state
        // and density; copy() gives a deep copy, so later snapshots leave earlier ones unchanged.
        AssignRuntimeProperties();
        Renderer().SetDevicePixelRatio(DevicePixelRatio());
        Renderer().SetControl(LayerSize().width(), LayerSize().height());
        Renderer().SetFocused(focused);
        Renderer().SetHovered(hovered);
        Renderer().Update(true);
        Renderer().CombineBitmaps();
        return Renderer().CombinedBitmap().copy();
    }
    // Runs animation steps until the animation has ended.
    void Settle() {
        // The movements measured here end by 101 ms after they start, so one step 200 ms on always
        // lands after the end and leaves offset 0.
        Clock += 200 * Millisecond;
        AnimateButtonBar();
    }

protected:
    // Every animation step reads its time here, which is what makes the offsets in these tests
    // exact.
    TDateTime Now() const override { return RealClock ? TBrelvo3ButtonBar::Now() : Clock; }
};

class ButtonBarTest : public TGuiScreenTest {
protected:
    // A white window, so the drawing tests can count clWhite pixels as places where nothing was
    // drawn.
    ButtonBarTest() : TGuiScreenTest(clWhite) {}
    void SetUp() override {
        TGuiScreenTest::SetUp();
        // At 96 pixels per inch logical and device pixels agree, which the heights and rects below
        // assume.
        SetScreenPixelsPerInchOverride(96, 96);
        // Called here, in TearDown and after each density change in this file, always before the
        // bars that follow are made.
        FinalizeBrelvo3UIIcons();
        // The bar is glued to the bottom, so a collapsed 52-pixel bar sits at y 495 - 52 = 443.
        Window.resize(880, 495);
        // Resize events reach the bar only from a shown window.
        Window.show();
    }
    void TearDown() override {
        // The base fixture tears down first, then the icons are released again so none carry into
        // the next test.
        TGuiScreenTest::TearDown();
        FinalizeBrelvo3UIIcons();
    }

    // Bars are made after SetUp, as children of Window, and are owned by the test.
    std::unique_ptr<TTestButtonBar> MakeBar() {
        auto bar = std::make_unique<TTestButtonBar>(&Window, TBrelvoButtonBarDesignSettings{});
        // One snapshot up front lays the collapsed bar out, so its renderer rects can be read
        // straight away.
        bar->Snapshot();
        return bar;
    }
    // Items whose actions record their captions; item i gets subCounts[i] sub-items.
    void AddItems(TTestButtonBar& bar, const std::vector<int>& subCounts) {
        // For {0, 2}: "Item 0" without sub-items, and "Item 1" with "Item 1.0" and "Item 1.1".
        for (size_t i = 0; i < subCounts.size(); ++i) {
            const std::string caption = "Item " + std::to_string(i);
            TBrelvoButtonBarItem* item =
                bar.Items().Add(caption, siActionStart, NewAction(caption));
            for (int j = 0; j < subCounts[i]; ++j) {
                const std::string sub = caption + "." + std::to_string(j);
                item->SubItems().Add(sub, siActionFix, NewAction(sub));
            }
        }
    }
    QAction* NewAction(const std::string& caption) {
        // The fixture keeps the actions, so they outlive every bar a test makes; the lambda
        // captures the caption by value.
        Actions.push_back(std::make_unique<QAction>(QString::fromStdString(caption)));
        QObject::connect(Actions.back().get(), &QAction::triggered,
                         [this, caption] { Triggered.push_back(caption); });
        return Actions.back().get();
    }

    static void Mouse(QWidget& bar, QEvent::Type type, QPoint at) { SendMouse(bar, type, at); }
    static void Click(QWidget& bar, QPoint at) { SendClick(bar, at); }
    // Returns whether the bar accepted the key, which tests use to tell handled keys from
    // passed-on ones.
    static bool Key(QWidget& bar, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
        return event.isAccepted();
    }
    static void Enter(QWidget& bar) {
        // The point lies inside the collapsed bar's row of cells.
        QEnterEvent enter(QPointF(5, 30), QPointF(5, 30), QPointF(5, 30));
        QApplication::sendEvent(&bar, &enter);
    }
    static void Leave(QWidget& bar) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
    }

    QWidget Window;
    std::vector<std::unique_ptr<QAction>> Actions;
    // Captions of the actions run, in order, across the whole test.
    std::vector<std::string> Triggered;
};

// Collapsed 52 plus 109 gives the expanded 161; a sub-menu adds a row of up to six sub-items, each
// 131 high after the first: 3 sub-items give 322, 7 and 12 give 453, 13 give 584. An item without
// sub-items (index 0), an index past the items (9) and an unknown state (7) still give the heights
// shown.
TEST_F(ButtonBarTest, IntendedHeightsOfTheStates) {
    auto bar = MakeBar();
    AddItems(*bar, {0, 3, 7, 12, 13});
    const struct {
        int32_t State;
        int32_t Index;
        int32_t Height;
    } cases[] = {{bbsCollapsed, -1, 52}, {bbsExpanded, -1, 161},
                 {bbsSubMenu, 1, 322},   {bbsSubMenu, 0, 322},
                 {bbsSubMenu, 2, 453},   {bbsSubMenu, 3, 453},
                 {bbsSubMenu, 4, 584},   {bbsSubMenu, 9, 322},
                 {bbsPageView, -1, 52},  {7, -1, 52}};
    for (const auto& c : cases)
        EXPECT_EQ(bar->GetIntendedHeight(c.State, c.Index), c.Height) << c.State << "/" << c.Index;

    // On one row even 12 sub-items need only the first sub-menu height, 322.
    TBrelvoButtonBarDesignSettings single;
    single.SubMenuMultiRow = false;
    bar->SetDesignSettings(single);
    EXPECT_EQ(bar->GetIntendedHeight(bbsSubMenu, 3), 322);
}

// Bottom edge kept: 495 - 52 = 443, then after the resize 520 - 52 = 468.
TEST_F(ButtonBarTest, GluedToTheBottomOfItsParent) {
    auto bar = MakeBar();
    EXPECT_EQ(bar->geometry(), QRect(0, 443, 880, 52));
    Window.resize(900, 520);
    EXPECT_EQ(bar->geometry(), QRect(0, 468, 900, 52));
}

TEST_F(ButtonBarTest, OnAHighDensityScreenHeightsAreLogicalAndTheLayersDevicePixels) {
    // Twice the density: geometry stays in logical pixels while the renderer's rects are in device
    // pixels.
    SetScreenPixelsPerInchOverride(192, 192);
    SetScreenDevicePixelRatioOverride(2);
    auto bar = MakeBar();
    EXPECT_EQ(bar->geometry(), QRect(0, 443, 880, 52));
    EXPECT_EQ(bar->Renderer().CloseRect(), Rect(1697, 41, 1739, 83));
    // The grip is device rows 88 to 103, the bottom 16 rows of the 104-row bar.
    EXPECT_EQ(bar->Renderer().ResizeBorderRect(), Rect(0, 88, 1760, 104));
    bar->Expand();
    EXPECT_EQ(bar->geometry(), QRect(0, 334, 880, 161));
    // The offset is in device pixels: 2 × 109.
    EXPECT_EQ(bar->AnimationOffset(), 218);
    bar->Settle();
    bar->Collapse();
    bar->Settle();
    EXPECT_EQ(bar->geometry(), QRect(0, 443, 880, 52));
    // The grip is the bottom 16 device pixels: logical 44 is on it, 43 is not.
    Mouse(*bar, QEvent::MouseButtonPress, QPoint(300, 43));
    // A drag that began off the grip leaves the window height alone.
    Mouse(*bar, QEvent::MouseMove, QPoint(300, 53));
    EXPECT_EQ(Window.height(), 495);
    Mouse(*bar, QEvent::MouseButtonRelease, QPoint(300, 43));
    Mouse(*bar, QEvent::MouseButtonPress, QPoint(300, 44));
    // A press on logical 44 (device 88) drags: moving 10 logical pixels adds 10 to the window, 495
    // to 505.
    Mouse(*bar, QEvent::MouseMove, QPoint(300, 54));
    EXPECT_EQ(Window.height(), 505);
    Mouse(*bar, QEvent::MouseButtonRelease, QPoint(300, 44));
}

TEST_F(ButtonBarTest, CollapsedAndPageViewLayout) {
    auto bar = MakeBar();
    const TBrelvo3ButtonBarBitmapCreator& r = bar->Renderer();
    // Six cells even without items, each 146 wide (876 of 880 pixels), on the bar's rows 10 to 52.
    ASSERT_EQ(r.CellRects().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.CellRects()[i], Rect(146 * i, 10, 146 * (i + 1), 52)) << i;
        // The icon band lies above the bar's own top, from -59 to 10.
        EXPECT_EQ(r.IconRects()[i].Top, -59);
        EXPECT_EQ(r.IconRects()[i].Bottom, 10);
    }
    EXPECT_EQ(r.CloseRect(), Rect(849, 20, 870, 41));
    EXPECT_EQ(r.PageViewTextRect(), Rect(40, 10, 849, 39));
    // The jumper is 30 wide, centred on 880 / 2 = 440.
    EXPECT_EQ(r.JumperRect(), Rect(425, 26, 455, 36));
    // The bottom 8 rows, 44 to 52, are the resize grip.
    EXPECT_EQ(r.ResizeBorderRect(), Rect(0, 44, 880, 52));
}

TEST_F(ButtonBarTest, ExpandedAndSubMenuLayouts) {
    auto bar = MakeBar();
    AddItems(*bar, {3, 8});
    bar->Expand();
    bar->Settle();
    bar->Snapshot();
    const TBrelvo3ButtonBarBitmapCreator& r = bar->Renderer();
    EXPECT_EQ(bar->height(), 161);
    // Expanded, the cells move to the bottom rows 119 to 161, with the icons above them.
    EXPECT_EQ(r.CellRects()[0], Rect(0, 119, 146, 161));
    // Icons are 69 wide and centred in 146-wide cells: 146 × i + (146 - 69) / 2, that is 146 × i +
    // 38.
    const int iconLefts[] = {38, 184, 330, 476, 622, 768};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.IconRects()[i], Rect(iconLefts[i], 50, iconLefts[i] + 69, 119)) << i;
    EXPECT_EQ(r.JumperRect(), Rect(425, 26, 455, 36));

    bar->ExpandSubMenu(0);
    bar->Settle();
    bar->Snapshot();
    EXPECT_EQ(bar->height(), 322);
    ASSERT_EQ(r.SubCellRects().size(), 3u);
    // The sub-menu row lies above the main row, which moves down by 161 to rows 280 to 322.
    EXPECT_EQ(r.SubRowBottom(), 161);
    for (int j = 0; j < 3; ++j) {
        // Three sub-items spread over the width: 880 / 3 gives 293-pixel cells, icons centred at
        // 293 × j + (293 - 69) / 2.
        EXPECT_EQ(r.SubCellRects()[j], Rect(293 * j, 119, 293 * (j + 1), 161)) << j;
        EXPECT_EQ(r.SubIconRects()[j], Rect(293 * j + 112, 50, 293 * j + 181, 119)) << j;
    }
    EXPECT_EQ(r.CellRects()[0], Rect(0, 280, 146, 322));

    bar->ExpandSubMenu(1);
    bar->Settle();
    bar->Snapshot();
    EXPECT_EQ(bar->height(), 453);
    ASSERT_EQ(r.SubCellRects().size(), 8u);
    // Eight sub-items take two rows of 146-wide cells; the first six sit in the lower row, 250 to
    // 292, and sub-items 6 and 7 131 pixels higher, at 119.
    EXPECT_EQ(r.SubCellRects()[0], Rect(0, 250, 146, 292));
    EXPECT_EQ(r.SubCellRects()[6], Rect(0, 119, 146, 161));
    EXPECT_EQ(r.SubCellRects()[7], Rect(146, 119, 292, 161));
    EXPECT_EQ(r.SubIconRects()[7].Top, r.SubIconRects()[1].Top - 131);
}

// Multi-row and spread: 3 sub-items spread to 880 / 3 = 293, unspread keep 146; a single row of 8
// gets 880 / 8 = 110 either way; 6 spread still give 146; 13 take three rows, the last 2 × 131 =
// 262 above the first.
TEST_F(ButtonBarTest, SubMenuRowWidthOptions) {
    const struct {
        bool MultiRow;
        bool Spread;
        int Count;
        int32_t Cell;
        int32_t LastRowUp; // how far the last sub-item lies above the first
    } cases[] = {{true, true, 3, 293, 0},   {true, false, 3, 146, 0}, {false, true, 8, 110, 0},
                 {false, false, 8, 110, 0}, {true, true, 6, 146, 0},  {true, true, 13, 146, 262}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + (c.MultiRow ? " multi" : "") +
                     (c.Spread ? " spread" : ""));
        auto bar = MakeBar();
        TBrelvoButtonBarDesignSettings ds;
        ds.SubMenuMultiRow = c.MultiRow;
        ds.SubMenuSpreadSingleRowWidth = c.Spread;
        bar->SetDesignSettings(ds);
        AddItems(*bar, {c.Count});
        bar->ExpandSubMenu(0);
        bar->Snapshot();
        const auto& cells = bar->Renderer().SubCellRects();
        ASSERT_EQ(cells.size(), static_cast<size_t>(c.Count));
        EXPECT_EQ(cells[0].Width(), c.Cell);
        EXPECT_EQ(cells[0].Top - cells.back().Top, c.LastRowUp);
    }
}

TEST_F(ButtonBarTest, HitTests) {
    auto bar = MakeBar();
    const TBrelvo3ButtonBarBitmapCreator& r = bar->Renderer();
    // Close rect is 849 to 870 by 20 to 41 with right and bottom edges outside: (849, 20) hits,
    // (870, 30) and (860, 41) miss.
    EXPECT_FALSE(r.CoordinateIsCloseButton(870, 30));
    EXPECT_TRUE(r.CoordinateIsCloseButton(849, 20));
    EXPECT_FALSE(r.CoordinateIsCloseButton(860, 41));
    // The jumper likewise includes 425 but excludes its right edge 455.
    EXPECT_TRUE(r.CoordinateIsJumper(425, 26));
    EXPECT_FALSE(r.CoordinateIsJumper(455, 30));
    EXPECT_TRUE(r.CoordinateIsFormResizeBorder(0, 44));
    EXPECT_FALSE(r.CoordinateIsFormResizeBorder(0, 43));
    // Cells are hit without items, both edges inside, and over the icon band above the bar.
    const struct {
        int X, Y;
        int32_t Index;
    } cases[] = {{0, 10, 0},    {146, 30, 0}, {147, 30, 1},  {875, 52, 5}, {876, 30, 5},
                 {877, 30, -1}, {10, -59, 0}, {10, -60, -1}, {10, 53, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(r.ItemIndexAtMousePosition(c.X, c.Y), c.Index) << c.X << "," << c.Y;
    // Without an open sub-menu the sub-item test finds nothing even where a sub-cell would be.
    EXPECT_EQ(r.SubItemIndexAtMousePosition(10, 130), -1) << "no sub-menu open";
}

TEST_F(ButtonBarTest, CollapseKeepsTheHeightWhileTheContentMovesDown) {
    auto bar = MakeBar();
    bar->Expand();
    bar->Settle();
    ASSERT_EQ(bar->geometry(), QRect(0, 334, 880, 161));

    bar->Collapse();
    // Collapse keeps the height at 161 and moves the content down instead; the state changes at
    // once.
    EXPECT_EQ(bar->State(), bbsCollapsed);
    EXPECT_EQ(bar->AnimationOffset(), 1);
    // Fast at first, slow toward the end: sqrt of the share that has passed.
    const TDateTime start = bar->Clock;
    const struct {
        int Ms;
        int32_t Offset;
    } steps[] = {{0, 0}, {25, 54}, {50, 77}, {75, 94}, {99, 108}};
    for (const auto& step : steps) {
        bar->Clock = start + step.Ms * Millisecond;
        bar->AnimateButtonBar();
        EXPECT_EQ(bar->height(), 161) << step.Ms;
        EXPECT_EQ(bar->AnimationOffset(), step.Offset) << step.Ms;
    }
    bar->Clock = start + 101 * Millisecond;
    bar->AnimateButtonBar();
    // Past the end the offset is 0 and only then does the bar shrink to 52 at y 443.
    EXPECT_EQ(bar->AnimationOffset(), 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 443, 880, 52));
    // The timer keeps running at a slower 1000 ms once the movement is over.
    EXPECT_TRUE(bar->Timer().isActive());
    EXPECT_EQ(bar->Timer().interval(), 1000);
}

TEST_F(ButtonBarTest, ExpandGrowsAtOnceAndTheContentRises) {
    auto bar = MakeBar();
    const TDateTime start = bar->Clock;
    bar->Expand();
    // Expanding resizes at once; the content starts 109 pixels down, the whole height added.
    EXPECT_EQ(bar->geometry(), QRect(0, 334, 880, 161));
    EXPECT_EQ(bar->AnimationOffset(), 109);
    // Movement steps come every 50 ms.
    EXPECT_EQ(bar->Timer().interval(), 50);
    EXPECT_TRUE(bar->Timer().isActive());
    bar->Clock = start + 75 * Millisecond; // a quarter remains: sqrt(0.25) * 109
    bar->AnimateButtonBar();
    EXPECT_EQ(bar->AnimationOffset(), 54);
    bar->Clock = start + 101 * Millisecond;
    bar->AnimateButtonBar();
    EXPECT_EQ(bar->AnimationOffset(), 0);
    EXPECT_EQ(bar->height(), 161);
}

// Collapsed and page view share the 52-pixel height, so switching moves nothing and the offset
// stays 0.
TEST_F(ButtonBarTest, PageViewFromCollapsedOnlyRepaints) {
    auto bar = MakeBar();
    bar->ShowPageView("Brelvo Helmvane - Accounts");
    EXPECT_EQ(bar->State(), bbsPageView);
    EXPECT_EQ(bar->PageViewText(), "Brelvo Helmvane - Accounts");
    EXPECT_EQ(bar->height(), 52);
    bar->Clock += 50 * Millisecond;
    bar->AnimateButtonBar();
    EXPECT_EQ(bar->AnimationOffset(), 0);
    bar->Settle();
    EXPECT_EQ(bar->geometry(), QRect(0, 443, 880, 52));
}

TEST_F(ButtonBarTest, AClockThatWentBackEndsTheMovement) {
    auto bar = MakeBar();
    bar->Expand();
    // A step 1000 ms before the start sees a negative elapsed time; the offset stays at its full
    // 109, with no shrinking or jump.
    bar->Clock -= 1000 * Millisecond;
    bar->AnimateButtonBar();
    EXPECT_EQ(bar->height(), 161);
    EXPECT_EQ(bar->AnimationOffset(), 109) << "p is held at 1";
}

TEST_F(ButtonBarTest, TimerTicksRunStepsThroughPostedMessages) {
    // Made without MakeBar and with default design settings, since no snapshot or layout is read.
    auto bar = std::make_unique<TTestButtonBar>(&Window);
    bar->RealClock = true;
    bar->Expand();
    ASSERT_EQ(bar->AnimationOffset(), 109);
    QElapsedTimer elapsed;
    elapsed.start();
    // Real ticks until the interval falls back to 1000, the sign the expansion ended, with 5
    // seconds at most.
    while (bar->Timer().interval() != 1000 && elapsed.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(bar->Timer().interval(), 1000);
    EXPECT_EQ(bar->AnimationOffset(), 0);
    EXPECT_TRUE(bar->Timer().isActive());

    // Ticks still queued when the bar goes must not reach it.
    bar->Collapse();
    // Two ticks run by hand while the collapse is under way, then the bar is destroyed before
    // processEvents delivers whatever they queued; the test passes by not crashing.
    bar->TimerAction();
    bar->TimerAction();
    bar.reset();
    QApplication::processEvents();
    SUCCEED();
}

TEST_F(ButtonBarTest, HoverExpandsACollapsedBarAndLeavingCollapsesIt) {
    auto bar = MakeBar();
    AddItems(*bar, {0, 2});
    // With items, entering a collapsed bar expands it and leaving collapses it.
    Enter(*bar);
    EXPECT_EQ(bar->State(), bbsExpanded);
    Leave(*bar);
    EXPECT_EQ(bar->State(), bbsCollapsed);

    bar->ShowPageView("Caption");
    // In page view entering keeps the state and puts the focus on the jumper.
    Enter(*bar);
    EXPECT_EQ(bar->State(), bbsPageView);
    EXPECT_TRUE(bar->GetJumperFocused());
    EXPECT_FALSE(bar->GetCloseButtonFocused());
}

TEST_F(ButtonBarTest, PageViewKeys) {
    auto bar = MakeBar();
    int closed = 0;
    // Counts calls and checks the sender is the bar itself.
    bar->OnPageViewClosed = [&](QObject* sender) {
        EXPECT_EQ(sender, bar.get());
        ++closed;
    };
    bar->ShowPageView("Caption");
    Enter(*bar); // without a back triangle the focus goes to the jumper
    ASSERT_TRUE(bar->GetJumperFocused());
    bar->SetCloseButtonAvailable(true);
    // Left and Right move between the only two stops, close button and jumper, wrapping either
    // way.
    EXPECT_TRUE(Key(*bar, Qt::Key_Left));
    EXPECT_TRUE(bar->GetCloseButtonFocused());
    EXPECT_FALSE(bar->GetJumperFocused());
    EXPECT_TRUE(Key(*bar, Qt::Key_Left));
    EXPECT_TRUE(bar->GetJumperFocused());
    EXPECT_TRUE(Key(*bar, Qt::Key_Right));
    EXPECT_TRUE(bar->GetCloseButtonFocused());
    // Keys the bar does not use are left unaccepted.
    EXPECT_FALSE(Key(*bar, Qt::Key_A));
    // Without items Return and Space neither empty the bar nor open an empty panel.
    for (int key : {Qt::Key_Return, Qt::Key_Space}) {
        for (bool onClose : {true, false}) {
            bar->SetCloseButtonFocused(onClose);
            bar->SetJumperFocused(!onClose);
            Key(*bar, key);
            EXPECT_EQ(bar->State(), bbsPageView) << key << onClose;
        }
    }
    // With items the keyboard leaves the page view by collapsing, never by going back.
    AddItems(*bar, {0});
    bar->SetJumperFocused(false);
    bar->SetCloseButtonFocused(true);
    Key(*bar, Qt::Key_Return);
    EXPECT_EQ(bar->State(), bbsCollapsed);
    EXPECT_EQ(closed, 0);

    // Escape is the window's key for going back: the page view stays for the screen it reaches.
    bar->ShowPageView("Caption");
    // Escape is accepted, yet the bar stays in page view.
    EXPECT_TRUE(Key(*bar, Qt::Key_Escape));
    EXPECT_EQ(bar->State(), bbsPageView);
}

TEST_F(ButtonBarTest, ABarWithoutItemsOpensNoPanelAndTakesNoTabStop) {
    auto bar = MakeBar();
    bar->SetCloseButtonAvailable(true);
    bar->ShowPageView("Caption");
    // Without items the bar takes no keyboard focus at all.
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    Enter(*bar);
    // The jumper is not drawn without items; the focus would go to the back triangle.
    EXPECT_TRUE(bar->GetCloseButtonFocused());
    EXPECT_FALSE(bar->GetJumperFocused());
    Leave(*bar);
    bar->Collapse();
    Enter(*bar);
    // With no items hovering a collapsed bar leaves it collapsed.
    EXPECT_EQ(bar->State(), bbsCollapsed);
    AddItems(*bar, {0});
    bar->ShowPageView("Caption");
    // Adding an item makes the bar a tab stop again.
    EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ButtonBarTest, EscapeFromAnOpenedBarReturnsToWhatItShowedBefore) {
    auto bar = MakeBar();
    AddItems(*bar, {0, 2});
    bar->SetCloseButtonAvailable(true);
    const struct {
        bool PageView;
        bool SubMenu;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    // Each case opens from page view or collapsed, with or without item 1's sub-menu; the bar is
    // reused, so the caption from the first case stays set throughout.
    for (const auto& c : cases) {
        if (c.PageView)
            bar->ShowPageView("Caption");
        else
            bar->Collapse();
        bar->Expand();
        if (c.SubMenu)
            bar->ExpandSubMenu(1);
        EXPECT_TRUE(Key(*bar, Qt::Key_Escape));
        EXPECT_EQ(bar->State(), c.PageView ? bbsPageView : bbsCollapsed) << c.SubMenu;
        EXPECT_EQ(bar->PageViewText(), "Caption");
        bar->Settle();
        // After settling, whichever state Escape returned to takes the 52-pixel height again.
        EXPECT_EQ(bar->CurrentHeight(), 52);
    }
}

TEST_F(ButtonBarTest, ClickOnTheCloseAreaGoesBackEvenWhenUnavailable) {
    // A new bar for each case; the previous one is destroyed at the end of its pass.
    for (bool available : {true, false}) {
        auto bar = MakeBar();
        int closed = 0;
        bar->OnPageViewClosed = [&](QObject*) { ++closed; };
        bar->SetCloseButtonAvailable(available);
        bar->ShowPageView("Caption");
        // (860, 30) lies in the close area whether or not the button is drawn; (800, 30) lies
        // outside it.
        Click(*bar, QPoint(860, 30));
        EXPECT_EQ(closed, 1) << available;
        Click(*bar, QPoint(800, 30));
        EXPECT_EQ(closed, 1) << available;
    }
}

TEST_F(ButtonBarTest, KeysInTheRows) {
    auto bar = MakeBar();
    const struct {
        int Key;
        int32_t To;
    } empty[] = {{Qt::Key_Left, -1}, {Qt::Key_Right, 0}};
    // Without items Left from 0 gives -1 and Right stays on 0.
    for (const auto& c : empty) {
        bar->SetItemIndexFocused(0);
        EXPECT_TRUE(Key(*bar, c.Key));
        EXPECT_EQ(bar->GetItemIndexFocused(), c.To);
    }
    // Without a sub-menu Up and Down are not accepted and the focus stays on the item row.
    EXPECT_FALSE(Key(*bar, Qt::Key_Up));
    EXPECT_FALSE(Key(*bar, Qt::Key_Down));
    EXPECT_EQ(bar->GetFocusLevel(), 0);

    AddItems(*bar, {0, 4});
    bar->SetItemIndexFocused(1);
    // With two items Right wraps from the last to the first, and Left wraps back.
    Key(*bar, Qt::Key_Right);
    EXPECT_EQ(bar->GetItemIndexFocused(), 0) << "wraps after the last item";
    Key(*bar, Qt::Key_Left);
    EXPECT_EQ(bar->GetItemIndexFocused(), 1);
    bar->ExpandSubMenu(1);
    // Up moves into the sub-menu: level 1, no item focused, first sub-item focused; Left then
    // wraps to the last of four.
    Key(*bar, Qt::Key_Up);
    EXPECT_EQ(bar->GetFocusLevel(), 1);
    EXPECT_EQ(bar->GetItemIndexFocused(), -1);
    EXPECT_EQ(bar->GetSubItemIndexFocused(), 0);
    Key(*bar, Qt::Key_Left);
    EXPECT_EQ(bar->GetSubItemIndexFocused(), 3);
    Key(*bar, Qt::Key_Return);
    EXPECT_EQ(Triggered, std::vector<std::string>{"Item 1.3"});
    // Down returns to the item whose sub-menu is open.
    Key(*bar, Qt::Key_Down);
    EXPECT_EQ(bar->GetFocusLevel(), 0);
    EXPECT_EQ(bar->GetItemIndexFocused(), 1);
    EXPECT_EQ(bar->GetSubItemIndexFocused(), -1);
    EXPECT_TRUE(Key(*bar, Qt::Key_Escape));
    EXPECT_EQ(bar->State(), bbsCollapsed);
}

TEST_F(ButtonBarTest, ClicksOnItemsSubItemsAndTheJumper) {
    auto bar = MakeBar();
    AddItems(*bar, {0, 2});
    bar->Expand();
    bar->Settle();
    // (60, 80) is in item 0's icon, 38 to 107 by 50 to 119.
    Click(*bar, QPoint(60, 80)); // icon band of item 0
    EXPECT_EQ(Triggered, std::vector<std::string>{"Item 0"});
    // Cell 3, 438 to 584, has no item, so nothing runs.
    Click(*bar, QPoint(500, 140)); // a position without an item
    EXPECT_EQ(Triggered.size(), 1u);

    // (200, 140) lies in cell 1, 146 to 292.
    Click(*bar, QPoint(200, 140)); // item 1 opens its sub-menu, then runs its action
    EXPECT_EQ(bar->State(), bbsSubMenu);
    EXPECT_EQ(bar->GetItemIndexOpened(), 1);
    EXPECT_EQ(Triggered.back(), "Item 1");
    bar->Settle();
    // Two spread sub-items get cells 440 wide, so x 600 is the second.
    Click(*bar, QPoint(600, 140)); // second sub-item of two, cells 440 wide
    EXPECT_EQ(Triggered.back(), "Item 1.1");

    // (430, 30) lies within the jumper, 425 to 455 by 26 to 36.
    Click(*bar, QPoint(430, 30)); // the jumper collapses a bar with items
    EXPECT_EQ(bar->State(), bbsCollapsed);
}

TEST_F(ButtonBarTest, OpeningAnItemByIndex) {
    auto bar = MakeBar();
    AddItems(*bar, {0, 9});
    // Opening an item switches to the sub-menu state and its height: 322 with no sub-items, 453
    // for nine, which take two rows.
    bar->SetItemIndexOpened(0);
    EXPECT_EQ(bar->State(), bbsSubMenu);
    EXPECT_EQ(bar->height(), 322);
    bar->SetItemIndexOpened(1);
    EXPECT_EQ(bar->height(), 453);
}

TEST_F(ButtonBarTest, ResizeGripChangesTheWindowHeight) {
    auto bar = MakeBar();
    // y 48 is on the grip, 44 to 52; a 20-pixel drag gives 495 + 20 = 515.
    Mouse(*bar, QEvent::MouseButtonPress, QPoint(300, 48));
    Mouse(*bar, QEvent::MouseMove, QPoint(300, 68));
    EXPECT_EQ(Window.height(), 515);
    EXPECT_EQ(bar->geometry(), QRect(0, 463, 880, 52)) << "follows the bottom edge";
    Mouse(*bar, QEvent::MouseButtonRelease, QPoint(300, 48));
    EXPECT_EQ(Window.height(), 515);
    // After release moving the mouse no longer resizes.
    Mouse(*bar, QEvent::MouseMove, QPoint(300, 20));
    EXPECT_EQ(Window.height(), 515);
}

// ---------------------------------------------------------------------------------------------
// Drawing

QRgb Rgb(TColor color) {
    // The colour as the images store it, for comparing with pixel().
    return ColorToQColor(color).rgb();
}

int CountColour(const QImage& image, const TRect& r, QRgb colour) {
    int count = 0;
    // The rect is clipped to the image; its right and bottom edges are excluded.
    for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST_F(ButtonBarTest, PageViewCloseButtonAndItsDecorations) {
    auto bar = MakeBar();
    bar->ShowPageView("Caption");
    bar->Settle();
    const TRect glyph = Rect(849, 20, 871, 42);
    const TRect around = Rect(845, 16, 875, 46);
    // With the close button unavailable every pixel of its glyph area stays white.
    EXPECT_EQ(CountColour(bar->Snapshot(), glyph, Rgb(clWhite)), glyph.Width() * glyph.Height());

    bar->SetCloseButtonAvailable(true);
    const QImage plain = bar->Snapshot();
    // Available, the glyph's upright edge at x 870 shows at least 20 pixels of the plain colour.
    EXPECT_GE(CountColour(plain, Rect(870, 20, 871, 42), Rgb(0x808080)), 20) << "upright edge";

    bar->SetCloseButtonHovered(true);
    const QImage hovered = bar->Snapshot(false, true);
    // Hovered, the same column takes another colour.
    EXPECT_GE(CountColour(hovered, Rect(870, 20, 871, 42), Rgb(0xFF9600)), 20);

    bar->SetCloseButtonHovered(false);
    bar->SetCloseButtonFocused(true);
    const QImage focused = bar->Snapshot(true, false);
    // The focus frame runs two pixels outside the glyph: some in row 18, none inside 849 to 871 by
    // 20 to 42.
    EXPECT_GT(CountColour(focused, Rect(847, 18, 873, 19), Rgb(0xFFC800)), 5) << "frame above";
    EXPECT_EQ(CountColour(focused, Rect(849, 20, 871, 42), Rgb(0xFFC800)), 0);
    // Every frame pixel within the wider area lies inside 847 to 873 by 18 to 44.
    EXPECT_EQ(CountColour(focused, around, Rgb(0xFFC800)),
              CountColour(focused, Rect(847, 18, 873, 44), Rgb(0xFFC800)));
}

TEST_F(ButtonBarTest, NoJumperWithoutItems) {
    auto bar = MakeBar();
    bar->Expand();
    bar->Settle();
    bar->SetJumperHovered(true);
    bar->SetJumperFocused(true);
    const TRect jumper = Rect(420, 20, 460, 42);
    const QImage empty = bar->Snapshot(true, true);
    // Without items neither the jumper nor its focus or hover is drawn, even when set.
    EXPECT_EQ(CountColour(empty, jumper, Rgb(clWhite)), jumper.Width() * jumper.Height());

    AddItems(*bar, {0});
    const QImage withItems = bar->Snapshot(true, true);
    // With an item the jumper's top row at y 26 is 30 pixels of the plain colour, 425 to 455.
    EXPECT_EQ(CountColour(withItems, Rect(425, 26, 455, 27), Rgb(0x808080)), 30);
    EXPECT_GT(CountColour(withItems, jumper, Rgb(0xFFC800)), 5);
}

int CountBluish(const QImage& image, const TRect& r) {
    int count = 0;
    for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x)
            count += qBlue(image.pixel(x, y)) - qRed(image.pixel(x, y)) > 60;
    return count;
}

TEST_F(ButtonBarTest, CollapsingCutsIconsAboveTheMovingShadow) {
    auto bar = MakeBar();
    AddItems(*bar, {0});
    bar->Expand();
    bar->Settle();
    // Item 0's icon, 24 pixels high, stands on the caption band at y 119.
    const TRect top = Rect(38, 95, 107, 104);
    ASSERT_GT(CountBluish(bar->Snapshot(), top), 10);
    const TDateTime start = bar->Clock;
    bar->Collapse();
    bar->Clock = start + 75 * Millisecond;
    bar->AnimateButtonBar();
    // At 75 ms the content is 94 pixels down, as in the collapse test.
    ASSERT_EQ(bar->AnimationOffset(), 94);
    const QImage moving = bar->Snapshot();
    // Above and within the shadow band at y 94 to 104 nothing of the icon shows.
    EXPECT_EQ(CountBluish(moving, Rect(0, 0, 880, 104)), 0);
    // Below the shadow the icon still shows.
    EXPECT_GT(CountBluish(moving, Rect(38, 104, 107, 119)), 10);
}

TEST_F(ButtonBarTest, LooksAsTheReference) {
    // Each style at 96 and 192 pixels per inch, the window scaled by ppi / 96.
    for (const TNamedStyle& style : StandardAndCriticalStyles())
        for (int ppi : {96, 192}) {
            const std::string name = std::string(style.Name) + "-" + std::to_string(ppi);
            SCOPED_TRACE(name);
            SetScreenPixelsPerInchOverride(ppi, ppi);
            // Icons are released again after each density change, before the bar is made.
            FinalizeBrelvo3UIIcons();
            SetMainWindowColor(style.Style.Window.BackgroundColor);
            Window.resize(880 * ppi / 96, 495 * ppi / 96);
            auto bar = MakeBar();
            bar->SetDesignSettings(style.Style.ButtonBar);
            bar->Items().Add("Scan", siActionStart);
            TBrelvoButtonBarItem* tools = bar->Items().Add("Tools", siActionFix);
            tools->SubItems().Add("Repair", siActionFix);
            tools->SubItems().Add("Report", siActionCreatePDF);
            tools->SubItems().Add("Remove", siActionDelete);
            bar->Items().Add("Clean up", siActionDelete);

            std::vector<QImage> states;
            bar->SetItemIndexHovered(1);
            states.push_back(bar->Snapshot(false, true)); // collapsed, "Tools" hovered
            bar->Expand();
            bar->Settle();
            bar->SetItemIndexHovered(-1);
            states.push_back(bar->Snapshot(true, false)); // expanded, "Scan" focused
            bar->ExpandSubMenu(1);
            bar->Settle();
            bar->SetSubItemIndexHovered(1);
            bar->SetSubItemIndexFocused(-1);
            // Clearing focus on both rows leaves only the hover to draw.
            bar->SetItemIndexFocused(-1);
            states.push_back(bar->Snapshot(false, true)); // sub-menu, "Report" hovered
            const TDateTime start = bar->Clock;
            bar->Collapse();
            // 50 ms of the 100-ms movement, the offset by then sqrt(0.5) × 109, about 77.
            bar->Clock = start + 50 * TDateTime(1.0 / 86400000);
            bar->AnimateButtonBar();
            states.push_back(bar->Snapshot()); // halfway through collapsing
            bar->Settle();
            bar->SetCloseButtonAvailable(true);
            bar->ShowPageView("Brelvo Helmvane - Breached services");
            bar->Settle();
            states.push_back(bar->Snapshot()); // page view
            bar->SetCloseButtonFocused(true);
            states.push_back(bar->Snapshot(true, false)); // page view, close button focused
            bar->SetCloseButtonFocused(false);
            bar->SetCloseButtonHovered(true);
            states.push_back(bar->Snapshot(false, true)); // page view, close button hovered
            // Seven states stacked into one image and compared with the reference for this style
            // and density.
            EXPECT_TRUE(MatchesReferenceImage(StackImages(states),
                                              TestDataPath("images/buttonbar-" + name + ".png")));
        }
}

// Both bars in a window painted as a screen with twice the density shows them: the widgets
// place themselves in logical pixels, the pictures come in device pixels.
TEST_F(ButtonBarTest, BothBarsOnAScreenOfRatioTwo) {
    for (const auto& [name, style] : StandardAndCriticalStyles()) {
        // Scoped to this pass: 96 pixels per inch at device ratio 2.
        TScreenResolutionScope screen(96, 2.0);
        FinalizeBrelvo3UIIcons();
        SetMainWindowColor(style.Window.BackgroundColor);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ColorToQColor(style.Window.BackgroundColor));
        window.setPalette(palette);
        // The window's own background is set, so the rendered image shows it between the bars.
        window.resize(880, 495);
        QAction settings("Settings"), help("Help");
        TBrelvo3MenuBar menuBar(&window, {&settings, &help}, style.MenuBar);
        menuBar.SetBrelvoIcon(siBrelvoHelmvane);
        menuBar.SetBrelvoIconNegative(siBrelvoHelmvaneNegative);
        TTestButtonBar buttonBar(&window, style.ButtonBar);
        buttonBar.SetCloseButtonAvailable(true);
        buttonBar.ShowPageView("Brelvo Helmvane - Breached services");
        buttonBar.Settle();
        EXPECT_EQ(menuBar.geometry(), QRect(0, 0, 880, 42));
        EXPECT_EQ(buttonBar.geometry(), QRect(0, 443, 880, 52));

        const QImage image = RenderControlImage(window);
        // Device pixels: 2 × 880 by 2 × 495.
        ASSERT_EQ(image.size(), QSize(1760, 990));
        // The menu bar's bottom line is two device rows; the close glyph's upright edge
        // stands at device x 1739 in the bar's rows 41 to 82.
        const QRgb line = ColorToQColor(style.MenuBar.LineColor).rgb();
        // The menu bar's 42 logical rows end at device row 84, so its line fills rows 82 and 83
        // and row 84 is background.
        EXPECT_EQ(image.pixel(400, 82), line);
        EXPECT_EQ(image.pixel(400, 83), line);
        EXPECT_EQ(image.pixel(400, 84), ColorToQColor(style.Window.BackgroundColor).rgb());
        int upright = 0;
        // The bar's top at logical 443 is device row 886; the loop checks inner rows of the
        // glyph's edge only.
        for (int y = 886 + 45; y < 886 + 78; ++y)
            upright += image.pixel(1739, y) == ColorToQColor(style.ButtonBar.JumperColor).rgb();
        EXPECT_GT(upright, 25);
        SaveShot(image, std::string("bars-window-") + name + "-ratio2.png");
    }
}

} // namespace
