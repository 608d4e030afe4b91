/*
 * Tests the menu bar control: its layout at different resolutions, hit testing, and mouse presses
 * that run item actions, drag the main window, or close or minimize it. It also covers arrow-key
 * focus and the rendered look against reference images. Each test builds a bar through the
 * fixture's MakeBar, which owns the QActions and records which captions were triggered, then
 * drives the bar with synthetic Qt events and reads the geometry back from its renderer. The
 * fixture pins the screen to 96 pixels per inch and clears the icon cache around each test, so a
 * test that changes the resolution clears the cache again before it builds its bar.
 */
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// A main window that counts its close requests instead of closing.
class TTestWindow : public QWidget {
public:
    // The bar spans this 880-pixel width in the layout tests; PressCount stays zero as long as the
    // bar keeps its presses to itself.
    TTestWindow() { setGeometry(100, 100, 880, 495); }
    int CloseCount = 0;
    int PressCount = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++PressCount; }
    // Ignoring the close event keeps the window alive, so a test can press the close glyph more
    // than once and count each request.
    void closeEvent(QCloseEvent* event) override {
        ++CloseCount;
        event->ignore();
    }
};

class TTestMenuBar : public TBrelvo3MenuBar {
public:
    using TBrelvo3MenuBar::TBrelvo3MenuBar;

    // The layers as a paint would draw them, with focus and hover forced.
    QImage Snapshot(bool focused = false) {
        // Re-reads the runtime properties and re-lays the renderer out before drawing, so caption
        // or settings changes made since the last snapshot show both in the image and in the
        // renderer's rectangles. Hover is forced off, so only the indexes set through the
        // item-index setters show. copy() detaches the result from the renderer's bitmap, so a
        // later snapshot leaves an image already taken unchanged.
        AssignRuntimeProperties();
        Renderer().SetDevicePixelRatio(DevicePixelRatio());
        Renderer().SetControl(LayerSize().width(), LayerSize().height());
        Renderer().SetFocused(focused);
        Renderer().SetHovered(false);
        Renderer().Update(true);
        Renderer().CombineBitmaps();
        return Renderer().CombinedBitmap().copy();
    }
};

class MenuBarTest : public TGuiScreenTest {
protected:
    MenuBarTest() : TGuiScreenTest(clWhite) {}
    void SetUp() override {
        TGuiScreenTest::SetUp();
        // Every test starts at 96 pixels per inch, the resolution that the pixel values in the
        // layout tests assume.
        SetScreenPixelsPerInchOverride(96, 96);
        // The icon cache renders at the resolution of its first use.
        FinalizeBrelvo3UIIcons();
    }
    void TearDown() override {
        TGuiScreenTest::TearDown();
        // Clearing the cache again after teardown keeps icons rendered at this test's resolution
        // out of the next test.
        FinalizeBrelvo3UIIcons();
    }

    // A bar across the test window with one item per caption.
    std::unique_ptr<TTestMenuBar> MakeBar(const std::vector<std::string>& captions) {
        // Actions accumulate in the fixture across calls, so a test that builds more than one bar
        // clears Actions first; otherwise the next bar would also get the earlier actions. The bar
        // receives raw pointers while the fixture keeps ownership, and resetting an entry is how
        // tests take an action away from its item.
        for (const std::string& caption : captions) {
            auto action = std::make_unique<QAction>(QString::fromStdString(caption));
            // Each trigger appends the caption to Triggered, so a test can tell which item ran,
            // and how often, from that list.
            QObject::connect(action.get(), &QAction::triggered,
                             [this, caption] { Triggered.push_back(caption); });
            Actions.push_back(std::move(action));
        }
        TBrelvo3MenuBarActions actions;
        for (const auto& action : Actions)
            actions.push_back(action.get());
        auto bar = std::make_unique<TTestMenuBar>(&Window, actions, TBrelvoMenuBarDesignSettings{});
        // One snapshot lays the bar out. Before it the renderer has only the fallback item
        // rectangles, so geometry checks made right after MakeBar depend on this call.
        bar->Snapshot();
        return bar;
    }

    static void Press(QWidget& bar, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(bar, QEvent::MouseButtonPress, at, button);
    }
    // The global position is what dragging follows: the window moves by the global offset from the
    // press point.
    static void Move(QWidget& bar, QPoint at, QPoint global) {
        QMouseEvent event(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    static void Release(QWidget& bar, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(bar, QEvent::MouseButtonRelease, at, button);
    }
    static void Key(QWidget& bar, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }

    TTestWindow Window;
    std::vector<std::unique_ptr<QAction>> Actions;
    std::vector<std::string> Triggered;
};

// Measures a caption in the default design font; at 96 pixels per inch an item is this width plus
// 16 pixels.
int TextWidth(const std::string& text) {
    TBrelvoMenuBarDesignSettings ds;
    return QFontMetrics(TBrelvo3ControlBitmapCreator::MakeFont(ds.Font))
        .horizontalAdvance(QString::fromStdString(text));
}

TEST_F(MenuBarTest, StandardLayoutAt96PixelsPerInch) {
    auto bar = MakeBar({"Settings", "Help"});
    // The bar takes the full 880-pixel window width and is 42 pixels high.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 880, 42));
    const TBrelvo3MenuBarBitmapCreator& r = bar->Renderer();
    EXPECT_EQ(r.CloseRect(), Rect(853, 14, 867, 28));
    EXPECT_EQ(r.MinimizeRect(), Rect(826, 14, 840, 28));
    ASSERT_EQ(r.ItemRects().size(), 2u);
    // Help's right edge is the minimize glyph's left edge less 13 and 70, plus the 16-pixel
    // padding: 826 - 13 - 70 + 16 = 759. Its left edge is 743 minus the text width, 16 pixels
    // before the right edge plus the text.
    EXPECT_EQ(r.ItemRects()[1], Rect(743 - TextWidth("Help"), 0, 759, 42));
    // Neighbouring items sit 38 pixels apart.
    EXPECT_EQ(r.ItemRects()[0].Right, r.ItemRects()[1].Left - 38);
    EXPECT_EQ(r.ItemRects()[0].Width(), TextWidth("Settings") + 16);
    // The logo keeps its own size: 202 x 24 at 96 pixels per inch.
    EXPECT_EQ(r.LogoRect(), Rect(40, 9, 242, 33));
}

TEST_F(MenuBarTest, LayoutScalesWithTheResolution) {
    // The window is resized to twice its size so the doubled layout fits, and the icon cache is
    // cleared so the icons render at 192.
    SetScreenPixelsPerInchOverride(192, 192);
    FinalizeBrelvo3UIIcons();
    Window.resize(1760, 990);
    auto bar = MakeBar({"Help"});
    EXPECT_EQ(bar->height(), 84);
    const TBrelvo3MenuBarBitmapCreator& r = bar->Renderer();
    EXPECT_EQ(r.CloseRect(), Rect(1706, 28, 1734, 56));
    EXPECT_EQ(r.MinimizeRect(), Rect(1652, 28, 1680, 56));
    // The 16-pixel paddings stay 16 at every resolution.
    EXPECT_EQ(r.ItemRects()[0].Right, 1652 - 26 - 140 + 16);
    EXPECT_EQ(r.LogoRect(), Rect(80, 18, 484, 66));
}

TEST_F(MenuBarTest, OnAHighDensityScreenTheLayersAreInDevicePixels) {
    SetScreenPixelsPerInchOverride(192, 192);
    // A device ratio of 2: the widget keeps its logical 880 x 42 geometry while the renderer's
    // layers and rectangles are in device pixels.
    SetScreenDevicePixelRatioOverride(2);
    FinalizeBrelvo3UIIcons();
    auto bar = MakeBar({"Help"});
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 880, 42));
    const TBrelvo3MenuBarBitmapCreator& r = bar->Renderer();
    EXPECT_EQ(r.Width(), 1760);
    EXPECT_EQ(r.CloseRect(), Rect(1706, 28, 1734, 56));
    // The paddings double with the ratio.
    EXPECT_EQ(r.ItemRects()[0].Right, 1652 - 26 - 140 + 32);
    // Mouse positions are logical; the bar scales them by the ratio before hit testing, so x 860
    // becomes 1720, inside the close glyph's 1706 to 1734.
    Press(*bar, QPoint(860, 20)); // device (1720, 40)
    EXPECT_EQ(Window.CloseCount, 1);
}

TEST_F(MenuBarTest, BeforeTheLayersExistItemsHaveTheFallbackWidth) {
    // A renderer with items but no control size shows where items sit before any layout.
    TBrelvoMenuBarItems items;
    QAction a("A"), b("B");
    items.Add(&a);
    items.Add(&b);
    TBrelvo3MenuBarBitmapCreator renderer;
    renderer.SetItems(&items);
    renderer.SetDesignSettings(TBrelvoMenuBarDesignSettings{});
    ASSERT_EQ(renderer.ItemRects().size(), 2u);
    // Without a size each item is 100 wide with zero height, and the items are placed leftwards so
    // that the last one ends at x 0.
    EXPECT_EQ(renderer.ItemRects()[0], Rect(-200, 0, -100, 0));
    EXPECT_EQ(renderer.ItemRects()[1], Rect(-100, 0, 0, 0));
}

TEST_F(MenuBarTest, HitTestLooksAtXOnlyWithEdgesInside) {
    auto bar = MakeBar({"Settings", "Help"});
    const TBrelvo3MenuBarBitmapCreator& r = bar->Renderer();
    const int helpLeft = r.ItemRects()[1].Left;
    // Each case pairs an x position with its expected code: a non-negative item index or one of
    // the mbh constants.
    const struct {
        int X;
        int32_t Code;
    } cases[] = {{759, 1},           {helpLeft, 1},
                 {760, mbhEmpty},    {853, mbhClose},
                 {867, mbhClose},    {868, mbhEmpty},
                 {840, mbhMinimize}, {826, mbhMinimize},
                 {841, mbhEmpty},    {40, mbhLogo},
                 {242, mbhLogo},     {243, mbhEmpty},
                 {39, mbhEmpty},     {r.ItemRects()[0].Left, 0}};
    // Each x is tried at y values inside the 42-pixel bar, on its edges and far outside it,
    // including a negative one, because only x decides. Edges count as inside: 759 is still Help
    // and 760 is empty, 867 is still close and 868 is empty.
    for (const auto& c : cases)
        for (int y : {0, 20, 41, 500, -3})
            EXPECT_EQ(r.ItemIndexAtMousePosition(c.X, y), c.Code) << c.X << "," << y;
}

TEST_F(MenuBarTest, PressActsAtOnceWhateverTheButton) {
    // Replaces sets ReplacesSystemWindowTitleBar, Triggered is the caption expected to run (empty
    // for none), and Drags is the dragging state right after the press.
    const struct {
        const char* Name;
        bool Replaces;
        Qt::MouseButton Button;
        int X;
        const char* Triggered;
        bool Drags;
    } cases[] = {
        {"right press on an item executes it", true, Qt::RightButton, 750, "Help", false},
        {"left press on an item executes it", true, Qt::LeftButton, 750, "Help", false},
        {"left press on empty space drags", true, Qt::LeftButton, 400, "", true},
        {"right press on empty space does not drag", true, Qt::RightButton, 400, "", false},
        {"right press on the logo drags", true, Qt::RightButton, 100, "", true},
        {"left press on empty space without title-bar role", false, Qt::LeftButton, 400, "", false},
        {"the logo drags without title-bar role", false, Qt::MiddleButton, 100, "", true},
    };
    // x 750 lies in Help, 400 in empty space and 100 in the logo. Clearing Actions keeps the
    // earlier cases' actions off each new bar.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Triggered.clear();
        Actions.clear();
        auto bar = MakeBar({"Help"});
        TBrelvoMenuBarDesignSettings ds;
        ds.ReplacesSystemWindowTitleBar = c.Replaces;
        bar->SetDesignSettings(ds);
        Press(*bar, QPoint(c.X, 30), c.Button);
        EXPECT_EQ(Triggered.empty() ? "" : Triggered.front(), std::string(c.Triggered));
        EXPECT_EQ(bar->Dragging(), c.Drags);
        // Every release ends the drag, whichever button started it.
        Release(*bar, QPoint(c.X, 30), c.Button);
        EXPECT_FALSE(bar->Dragging());
    }
    // The window counts any press passed on from the bar, so zero means none of the presses
    // reached it.
    EXPECT_EQ(Window.PressCount, 0) << "the bar keeps its presses";
}

TEST_F(MenuBarTest, DraggingMovesTheMainWindowUntilReleaseOrFocusLoss) {
    auto bar = MakeBar({"Help"});
    const QPoint origin = Window.pos();
    // The press point in global coordinates. Each move below is given relative to it, and the
    // window is expected to move by exactly that offset from where it stood at the press.
    const QPoint start = bar->mapToGlobal(QPoint(100, 20));
    Press(*bar, QPoint(100, 20), Qt::RightButton);
    Move(*bar, QPoint(100, 20), start + QPoint(30, -20));
    EXPECT_EQ(Window.pos(), origin + QPoint(30, -20));
    Move(*bar, QPoint(100, 20), start + QPoint(45, 5));
    EXPECT_EQ(Window.pos(), origin + QPoint(45, 5));
    Release(*bar, QPoint(100, 20), Qt::RightButton);
    // After the release, moves no longer shift the window, which stays at the last offset.
    Move(*bar, QPoint(100, 20), start + QPoint(90, 90));
    EXPECT_EQ(Window.pos(), origin + QPoint(45, 5));

    // The window manager may swallow the release; losing the focus ends the drag too.
    Press(*bar, QPoint(100, 20), Qt::RightButton);
    ASSERT_TRUE(bar->Dragging());
    // A focus-out ends the drag without any release.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(bar.get(), &focusOut);
    EXPECT_FALSE(bar->Dragging());
}

TEST_F(MenuBarTest, GlyphsCloseAndMinimizeTheMainWindow) {
    auto bar = MakeBar({"Help"});
    Window.show();
    // y 40 is below the cross's 14 to 28 band, but hit testing ignores y, so this still closes;
    // the right button works like the left.
    Press(*bar, QPoint(860, 40), Qt::RightButton); // below the cross, in its column
    EXPECT_EQ(Window.CloseCount, 1);
    // x 833 lies in the minimize glyph's 826 to 840 column.
    Press(*bar, QPoint(833, 2));
    EXPECT_TRUE(Window.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(Window.CloseCount, 1);
    EXPECT_TRUE(Triggered.empty());
}

TEST_F(MenuBarTest, GlyphsAndDragsActOnTheApplicationsMainForm) {
    TTestWindow mainForm;
    // With an application main form set, the glyphs and dragging act on it instead of on the bar's
    // parent window.
    SetApplicationMainForm(&mainForm);
    // The guard is declared after mainForm, so it is destroyed first and clears the main form
    // before the form itself goes, even if the test stops early.
    struct TReset {
        ~TReset() { SetApplicationMainForm(nullptr); }
    } reset;
    auto bar = MakeBar({"Help"});
    Press(*bar, QPoint(860, 20));
    EXPECT_EQ(mainForm.CloseCount, 1);
    EXPECT_EQ(Window.CloseCount, 0);
    const QPoint origin = mainForm.pos();
    Press(*bar, QPoint(100, 20), Qt::RightButton);
    Move(*bar, QPoint(100, 20), bar->mapToGlobal(QPoint(100, 20)) + QPoint(7, 9));
    EXPECT_EQ(mainForm.pos(), origin + QPoint(7, 9));
}

TEST_F(MenuBarTest, ArrowKeysMoveTheFocusAndWrap) {
    // Items is the item count, From is the index focused beforehand (-1 for none), and To is the
    // expected index after the key.
    const struct {
        int Items;
        int32_t From;
        int Key;
        int32_t To;
    } cases[] = {{0, -1, Qt::Key_Left, -1}, {0, -1, Qt::Key_Right, 0}, {3, -1, Qt::Key_Left, 2},
                 {3, -1, Qt::Key_Right, 0}, {3, 2, Qt::Key_Right, 0},  {3, 0, Qt::Key_Left, 2},
                 {3, 1, Qt::Key_Right, 2}};
    // With no items, Right still moves the focus to 0 while Left leaves it at -1. Otherwise the
    // focus wraps at both ends, and from no focus Left goes to the last item. The key is accepted
    // in every case.
    for (const auto& c : cases) {
        std::vector<std::string> captions;
        for (int i = 0; i < c.Items; ++i)
            captions.push_back("Item " + std::to_string(i));
        auto bar = MakeBar(captions);
        bar->SetItemIndexFocused(c.From);
        QKeyEvent event(QEvent::KeyPress, c.Key, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &event);
        EXPECT_EQ(bar->GetItemIndexFocused(), c.To) << c.Items << " " << c.From;
        EXPECT_TRUE(event.isAccepted());
        // Clearing Actions keeps this case's actions off the next case's bar.
        Actions.clear();
    }
}

TEST_F(MenuBarTest, ReturnAndSpaceDoNotExecuteTheFocusedItem) {
    auto bar = MakeBar({"Help"});
    bar->SetItemIndexFocused(0);
    // Neither key runs the focused item's action.
    Key(*bar, Qt::Key_Return);
    Key(*bar, Qt::Key_Space);
    EXPECT_TRUE(Triggered.empty());
}

TEST_F(MenuBarTest, ItemsFollowTheirActions) {
    TBrelvoMenuBarItems items;
    auto action = std::make_unique<QAction>("Help");
    TBrelvoMenuBarItem* item = items.Add(action.get());
    // Adding the same action again returns the existing item instead of a second one.
    EXPECT_EQ(items.Add(action.get()), item);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(item->Caption(), "Help");
    // Caption reads the action's current text, so renaming the action renames the item.
    action->setText("Manual");
    EXPECT_EQ(item->Caption(), "Manual");
    // Destroying the action clears the item's pointer to it.
    action.reset();
    EXPECT_EQ(item->GetAction(), nullptr);
}

TEST_F(MenuBarTest, PressesBeyondTheItemsOrWithoutActionDoNothing) {
    auto bar = MakeBar({"Help", "About"});
    // Item 1 keeps its place but loses its action, and indexes 2 and -1 lie outside the two items,
    // so none of the three calls triggers anything.
    Actions[1].reset(); // the second item loses its action
    bar->PerformItemAction(1);
    bar->PerformItemAction(2);
    bar->PerformItemAction(-1);
    EXPECT_TRUE(Triggered.empty());
}

TEST_F(MenuBarTest, ACaptionChangeShowsAtTheNextPaint) {
    auto bar = MakeBar({"Help"});
    const int32_t before = bar->Renderer().ItemRects()[0].Left;
    Actions[0]->setText("A much longer caption");
    // Changing the text alone does not move the layout; the snapshot re-lays the items.
    bar->Snapshot();
    EXPECT_LT(bar->Renderer().ItemRects()[0].Left, before);
    // Items grow leftwards from a fixed right edge, 759 as in the standard layout.
    EXPECT_EQ(bar->Renderer().ItemRects()[0].Right, 759);
}

TEST_F(MenuBarTest, HoverFollowsThePointerAndEndsOnLeave) {
    auto bar = MakeBar({"Settings", "Help"});
    // x 750 is over Help and x 100 is over the logo.
    Move(*bar, QPoint(750, 5), bar->mapToGlobal(QPoint(750, 5)));
    EXPECT_EQ(bar->ItemIndexHovered(), 1);
    Move(*bar, QPoint(100, 5), bar->mapToGlobal(QPoint(100, 5)));
    EXPECT_EQ(bar->ItemIndexHovered(), mbhLogo);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.get(), &leave);
    EXPECT_EQ(bar->ItemIndexHovered(), -1);
}

// Checks the half-open area from Left and Top up to, but not including, Right and Bottom.
bool AreaIsPlain(const QImage& image, const TRect& r, QRgb colour) {
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

TEST_F(MenuBarTest, NegativeLogoFlagShowsTheNegativeLogoOrNone) {
    auto bar = MakeBar({"Help"});
    const TRect logo = bar->Renderer().LogoRect();
    const QRgb white = qRgb(255, 255, 255);
    // The default design draws the normal logo, so the area is not plain white.
    EXPECT_FALSE(AreaIsPlain(bar->Snapshot(), logo, white));

    TBrelvoMenuBarDesignSettings ds;
    ds.NegativeLogo = true;
    bar->SetDesignSettings(ds);
    // NegativeLogo switches to the negative icon; with none set, the logo area stays blank.
    EXPECT_TRUE(AreaIsPlain(bar->Snapshot(), logo, white)) << "no negative logo set";
    bar->SetBrelvoIconNegative(siBrelvoQuarvelFreeOnelinerBlueNegative);
    EXPECT_FALSE(AreaIsPlain(bar->Snapshot(), logo, white));
}

TEST_F(MenuBarTest, FocusFrameOnlyWhileTheBarHasTheFocus) {
    auto bar = MakeBar({"Help"});
    bar->SetItemIndexFocused(0);
    const TRect item = bar->Renderer().ItemRects()[0];
    // Any pixel of this accent colour inside the focused item's rectangle is taken as the focus
    // frame.
    const QRgb accent = ColorToQColor(0xFF9600).rgb();
    auto hasAccent = [&](const QImage& image) {
        for (int y = item.Top; y < item.Bottom; ++y)
            for (int x = item.Left; x < item.Right; ++x)
                if (image.pixel(x, y) == accent)
                    return true;
        return false;
    };
    // The focused index is the same in both snapshots, but the frame is drawn only when the
    // renderer is told that the bar has the focus.
    EXPECT_FALSE(hasAccent(bar->Snapshot(false)));
    EXPECT_TRUE(hasAccent(bar->Snapshot(true)));
    // Hover colours the text whether or not the pointer is over the bar; no frame in mode 2.
    bar->SetItemIndexFocused(-1);
    bar->SetItemIndexHovered(0);
    const QImage hovered = bar->Snapshot(false);
    // The pixel one row below the item's top-left corner, where a frame would lie.
    EXPECT_NE(hovered.pixel(item.Left, item.Top + 1), accent);
}

TEST_F(MenuBarTest, LooksAsTheReference) {
    // Every standard and critical style at 96 and 192 pixels per inch is compared with its own
    // reference image.
    for (const TNamedStyle& style : StandardAndCriticalStyles())
        for (int ppi : {96, 192}) {
            const std::string name = std::string(style.Name) + "-" + std::to_string(ppi);
            SCOPED_TRACE(name);
            SetScreenPixelsPerInchOverride(ppi, ppi);
            FinalizeBrelvo3UIIcons();
            SetMainWindowColor(style.Style.Window.BackgroundColor);
            // The window is scaled so the bar keeps spanning its full width at each resolution.
            Window.resize(880 * ppi / 96, 495 * ppi / 96);
            Actions.clear();
            auto bar = MakeBar({"Settings", "Help"});
            bar->SetDesignSettings(style.Style.MenuBar);
            bar->SetBrelvoIcon(siBrelvoHelmvane);
            bar->SetBrelvoIconNegative(siBrelvoHelmvaneNegative);
            // Three states are stacked into one image: plain, Help hovered, and the first item
            // focused while the bar has the focus.
            std::vector<QImage> states;
            states.push_back(bar->Snapshot());
            bar->SetItemIndexHovered(1);
            states.push_back(bar->Snapshot());
            bar->SetItemIndexHovered(-1);
            bar->SetItemIndexFocused(0);
            states.push_back(bar->Snapshot(true));
            EXPECT_TRUE(MatchesReferenceImage(StackImages(states),
                                              TestDataPath("images/menubar-" + name + ".png")));
        }
}

} // namespace
