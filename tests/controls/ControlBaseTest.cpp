/*
 * Tests the base control and its bitmap creator through a test renderer that counts its calls and
 * draws known pixels into the base and overlay layers, and a test control that opens the protected
 * paint path, the content height and the action and hover hooks. A paint runs from the control
 * into the renderer's Update, which is told whether the base layer must be redrawn, and then into
 * the combined layer that the tests read. Scrolling tests put the control client-aligned in a
 * shown parent and drive its own scroll bar through content height, parent size and wheel events.
 * Memory tests check that layers keep their storage across resizes and that TKeptBlock reuses
 * freed blocks. The fixture's window colour is read back with red in the lowest byte, as the pixel
 * expectations show.
 */
#include "Brelvo3.UI.Controls.Base.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// A renderer that fills its base layer, marks row 150 of the content and draws one text.
class TTestRenderer : public TBrelvo3ControlBitmapCreator {
public:
    // Built once as a function-local static, so every call returns the same descriptor; the tests
    // compare it with InheritsFrom and use its Create to make a TTestRenderer.
    static const TBrelvo3ControlBitmapCreatorClass& Class() {
        static const TBrelvo3BitmapCreatorClassOf<TTestRenderer> descriptor;
        return descriptor;
    }

    // The base class's Update runs first, and calling it alone resets the debug colour cycle. The
    // base is redrawn only when the caller marks it invalid, so BaseDrawCount shows how often the
    // cache was rebuilt. The overlay is cleared and redrawn on every call.
    void Update(bool baseBitmapInvalid) override {
        TBrelvo3ControlBitmapCreator::Update(baseBitmapInvalid);
        ++UpdateCount;
        if (baseBitmapInvalid) {
            ++BaseDrawCount;
            ClearBitmap();
            // Row 150 exists only when the layer is at least 151 rows tall. The scrolling tests
            // look for this red row to see which part of the content is shown.
            if (Height() > 150)
                Canvas(lyBase).fillRect(QRect(0, 150, Width(), 1), Qt::red);
            if (!Hole.isEmpty()) {
                QPainter& canvas = Canvas(lyBase);
                // The Clear composition mode is saved and restored so that it does not carry over
                // to later drawing on the same base painter.
                canvas.save();
                // Clear mode sets the hole's pixels to full transparency, so the combined layer
                // shows the window colour there.
                canvas.setCompositionMode(QPainter::CompositionMode_Clear);
                canvas.fillRect(Hole, Qt::black);
                canvas.restore();
            }
        }
        // Clearing first means text or a mark drawn by the previous update does not remain once it
        // moves or goes away.
        ClearOverlayBitmap();
        // With TextRect unset (Right is 0), a 200x120 layer gets Bounds(10, 10, 180, 100). Per the
        // tests below, focused or hovered text lands on the overlay and plain text on the base.
        if (!Text.empty())
            DrawBrelvoTextRect(TextRect.Right > 0 ? TextRect
                                                  : Bounds(10, 10, Width() - 20, Height() - 20),
                               Text, Font, taCenter, tlCenter, Focused(), Hovered(), false, true);
        if (!Mark.isEmpty())
            Canvas(lyOverlay).fillRect(Mark, QColor(0, 0, 255, 128));
    }

    // Counts CalculateRectangles calls, which the tests expect only on the first paint and after a
    // size change.
    int CalculateCount = 0;
    int UpdateCount = 0;
    int BaseDrawCount = 0;
    // An empty string skips text drawing entirely.
    std::string Text;
    // Zero-initialised, so Right is 0 until a test sets it, and the default rectangle is used.
    TRect TextRect{};
    // Cut out of the base, so the window's colour shows through.
    QRect Hole;
    // Drawn on the overlay with its painter.
    QRect Mark;
    // Passed to every text call, so font name, size and colour changes take effect on the next
    // Update.
    TBrelvoFontDesignSettings Font;

protected:
    void CalculateRectangles() override { ++CalculateCount; }
};

// Both descriptors share TTestRenderer; the second template argument gives the control its own
// scroll bar, and without it ScrollBar() returns null.
class TTestControl : public TCustomBrelvoBGRAControl {
public:
    static const TCustomBrelvoBGRAControlClass& PlainClass() {
        static const TCustomBrelvoBGRAControlClassOf<TTestRenderer> descriptor;
        return descriptor;
    }
    static const TCustomBrelvoBGRAControlClass& ScrollingClass() {
        static const TCustomBrelvoBGRAControlClassOf<TTestRenderer, true> descriptor;
        return descriptor;
    }

    explicit TTestControl(QWidget* parent = nullptr, bool scrolling = false)
        : TCustomBrelvoBGRAControl(scrolling ? ScrollingClass() : PlainClass(), parent) {}

    // The static_cast holds because both descriptors create a TTestRenderer.
    TTestRenderer& Renderer() { return *static_cast<TTestRenderer*>(BitmapCreator()); }
    // UpdateScrollbar runs right away, so the bar's visibility, range and position are current as
    // soon as this returns. The tests read them with no paint in between.
    void SetContentHeight(int32_t value) {
        FContentHeight = value;
        UpdateScrollbar();
    }
    // Drives the protected Paint into any image without a paint event; the painter finishes when
    // it goes out of scope.
    void PaintTo(QImage& image) {
        QPainter canvas(&image);
        Paint(canvas);
    }

    void PerformAction() override { ++ActionCount; }
    void DoGetFocusOrHover() override { ++GetFocusOrHoverCount; }
    void DoLooseFocusOrHover() override { ++LooseFocusOrHoverCount; }

    int AssignCount = 0;
    int ActionCount = 0;
    int GetFocusOrHoverCount = 0;
    int LooseFocusOrHoverCount = 0;

protected:
    void AssignRuntimeProperties() override { ++AssignCount; }
};

// pixel() on a premultiplied image returns premultiplied values; unpremultiplying gives the
// straight colour, so a half-transparent pixel can be compared by hue.
QRgb Unpremultiplied(const QImage& image, int x, int y) {
    return qUnpremultiply(image.pixel(x, y));
}

class ControlBaseTest : public TGuiScreenTest {
protected:
    // The window colour used to fill every base layer in these tests.
    ControlBaseTest() : TGuiScreenTest(0xF5F5F0) {}
};

// The two control descriptors are distinct objects even though they make the same renderer, so
// neither inherits from the other.
TEST_F(ControlBaseTest, ControlAndRendererDescriptorsKnowTheirChain) {
    const TCustomBrelvoBGRAControlClass& plain = TTestControl::PlainClass();
    const TCustomBrelvoBGRAControlClass& scrolling = TTestControl::ScrollingClass();
    EXPECT_TRUE(plain.InheritsFrom(plain));
    EXPECT_FALSE(plain.InheritsFrom(scrolling));
    EXPECT_EQ(plain.ClassName(), "TCustomBrelvoBGRAControl");
    const TBrelvo3ControlBitmapCreatorClass& renderer = TTestRenderer::Class();
    EXPECT_EQ(renderer.ClassName(), "TTestRenderer");
    EXPECT_TRUE(renderer.InheritsFrom(TBrelvo3ControlBitmapCreator::Class()));
    EXPECT_FALSE(TBrelvo3ControlBitmapCreator::Class().InheritsFrom(renderer));
    // The pointer returned by Create is held only for this expression; the test only checks its
    // dynamic type.
    EXPECT_NE(dynamic_cast<TTestRenderer*>(renderer.Create().get()), nullptr);
}

// A zero-height control skips property assignment and Update. The base stays invalid, so the first
// paint with a real size still draws it.
TEST_F(ControlBaseTest, ZeroSizePaintsNothing) {
    TTestControl control;
    control.resize(100, 0);
    QImage canvas(100, 10, QImage::Format_ARGB32_Premultiplied);
    control.PaintTo(canvas);
    EXPECT_EQ(control.AssignCount, 0);
    EXPECT_EQ(control.Renderer().UpdateCount, 0);
    EXPECT_TRUE(control.Renderer().Bitmap().isNull());
    EXPECT_TRUE(control.BaseBitmapInvalid());
}

// Tops above 65535 become 0, while 65535 itself and small values are kept.
TEST_F(ControlBaseTest, TopAbove65535IsTakenAsZero) {
    const struct { int Top, Expected; } cases[] = {{70000, 0}, {65535, 65535}, {12, 12}};
    for (const auto& c : cases) {
        TTestControl control;
        control.SetBounds(5, c.Top, 50, 20);
        EXPECT_EQ(control.y(), c.Expected) << c.Top;
        EXPECT_EQ(control.geometry(), QRect(5, c.Expected, 50, 20));
    }
}

// The first paint creates all three layers at the control's size, calculates rectangles once,
// draws the base once and marks it valid.
TEST_F(ControlBaseTest, LayersFollowTheSizeAndTheBaseLayerIsACache) {
    TTestControl control;
    control.SetBounds(0, 0, 100, 50);
    QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
    TTestRenderer& renderer = control.Renderer();

    control.PaintTo(canvas);
    EXPECT_EQ(renderer.CalculateCount, 1);
    EXPECT_EQ(renderer.Bitmap().size(), QSize(100, 50));
    EXPECT_EQ(renderer.OverlayBitmap().size(), QSize(100, 50));
    EXPECT_EQ(renderer.CombinedBitmap().size(), QSize(100, 50));
    EXPECT_EQ(renderer.BaseDrawCount, 1);
    EXPECT_FALSE(control.BaseBitmapInvalid());

    // Same size, base layer valid: only the overlay is drawn again.
    control.PaintTo(canvas);
    EXPECT_EQ(renderer.CalculateCount, 1);
    EXPECT_EQ(renderer.UpdateCount, 2);
    EXPECT_EQ(renderer.BaseDrawCount, 1);

    // Invalidation forces a base redraw on the next paint even though the size is unchanged.
    control.InvalidateBaseBitmap();
    control.PaintTo(canvas);
    EXPECT_EQ(renderer.BaseDrawCount, 2);

    // A new size recalculates rectangles and redraws the base.
    control.SetBounds(0, 0, 120, 60);
    control.PaintTo(canvas);
    EXPECT_EQ(renderer.CalculateCount, 2);
    EXPECT_EQ(renderer.Bitmap().size(), QSize(120, 60));
    EXPECT_EQ(renderer.CombinedBitmap().size(), QSize(120, 60));
    EXPECT_EQ(renderer.BaseDrawCount, 3);
    // One assignment for each of the four paints.
    EXPECT_EQ(control.AssignCount, 4);

    // The base layer starts from the window colour; the combined layer shows it opaque.
    EXPECT_EQ(renderer.Bitmap().pixel(3, 3), qRgb(0xF0, 0xF5, 0xF5));
    EXPECT_EQ(renderer.CombinedBitmap().pixel(3, 3), qRgb(0xF0, 0xF5, 0xF5));
    // The overlay stays fully transparent where nothing was drawn on it.
    EXPECT_EQ(qAlpha(renderer.OverlayBitmap().pixel(3, 3)), 0);
}

// A control that shrinks and grows again within the largest size it had draws into the same
// memory; a copy of a layer taken out keeps its pixels while the control draws and resizes on.
TEST_F(ControlBaseTest, ResizedLayersKeepTheirMemoryAndCopiesKeepTheirPixels) {
    TTestControl control;
    control.SetBounds(0, 0, 120, 60);
    QImage canvas(200, 120, QImage::Format_ARGB32_Premultiplied);
    TTestRenderer& renderer = control.Renderer();
    renderer.Font.FontName = "Work Sans";
    renderer.Font.FontSize = 14;
    control.PaintTo(canvas);
    // Addresses taken at 120x60, the largest size used, so every later size in the loop fits the
    // same memory.
    const uchar* base = renderer.Bitmap().constBits();
    const uchar* overlay = renderer.OverlayBitmap().constBits();
    // 30x120 is taller than any earlier size, but its 3600 pixels are fewer than the 7200 of
    // 120x60, and the same memory is still expected.
    for (const QSize size : {QSize(100, 50), QSize(60, 30), QSize(30, 120), QSize(120, 60)}) {
        control.SetBounds(0, 0, size.width(), size.height());
        control.PaintTo(canvas);
        EXPECT_EQ(renderer.Bitmap().size(), size);
        EXPECT_EQ(renderer.Bitmap().constBits(), base) << size.width() << "x" << size.height();
        EXPECT_EQ(renderer.OverlayBitmap().constBits(), overlay);
    }

    // The copy records the pixels; taken shares the layer, and the next draw must not change what
    // taken shows.
    const QImage taken = renderer.Bitmap();
    const QImage pixels = taken.copy();
    renderer.Text = "Hello";
    control.InvalidateBaseBitmap();
    control.PaintTo(canvas);
    EXPECT_TRUE(taken == pixels);
    EXPECT_FALSE(renderer.Bitmap() == pixels);
    control.SetBounds(0, 0, 60, 30);
    control.PaintTo(canvas);
    EXPECT_TRUE(taken == pixels);
    // After the resize the renderer draws into storage other than the one the copy holds.
    EXPECT_NE(renderer.Bitmap().constBits(), taken.constBits());

    // Larger than ever: new memory, drawn whole.
    control.SetBounds(0, 0, 160, 100);
    control.PaintTo(canvas);
    EXPECT_EQ(renderer.Bitmap().size(), QSize(160, 100));
    // A pixel outside the old 120x60 area shows the window colour, so the new layer was drawn over
    // its whole area.
    EXPECT_EQ(renderer.CombinedBitmap().pixel(155, 95), qRgb(0xF0, 0xF5, 0xF5));
}

// A control made again draws into memory its predecessor let go, not fresh pages; the reserve
// holds only large blocks, hands none out to a much smaller need, and lets small ones go when
// fresh memory is taken.
TEST_F(ControlBaseTest, LayerMemoryLetGoIsReusedByTheNextControl) {
    // Block sizes below are multiples of this.
    constexpr size_t MB = 1024 * 1024;
    // A block as large as the reserve holds lets every other go, and goes itself once the
    // reserve is full.
    { TKeptBlock flush(16 * MB); }
    // Addresses of the first control's three layers; they go to the reserve when the control is
    // destroyed at the end of the block.
    std::set<const uchar*> freed;
    {
        TTestControl control;
        control.SetBounds(0, 0, 300, 200);
        QImage canvas(300, 200, QImage::Format_ARGB32_Premultiplied);
        control.PaintTo(canvas);
        freed = {control.Renderer().Bitmap().constBits(),
                 control.Renderer().OverlayBitmap().constBits(),
                 control.Renderer().CombinedBitmap().constBits()};
    }
    {
        TTestControl control;
        // A slightly smaller control (290x190) is expected to get base and overlay from those
        // released addresses.
        control.SetBounds(0, 0, 290, 190);
        QImage canvas(300, 200, QImage::Format_ARGB32_Premultiplied);
        control.PaintTo(canvas);
        EXPECT_TRUE(freed.contains(control.Renderer().Bitmap().constBits()));
        EXPECT_TRUE(freed.contains(control.Renderer().OverlayBitmap().constBits()));
    }

    { TKeptBlock flush(16 * MB); }
    // One 1 MB block is released into the now empty reserve and is then the only block held.
    const uchar* large = nullptr;
    {
        TKeptBlock block(MB);
        large = block.Data();
    }
    EXPECT_EQ(TKeptBlock::ReserveBytes(), MB);
    struct TCase {
        size_t Bytes;
        bool Reused;
    };
    // 100 KB counts as much smaller than the kept 1 MB block and gets fresh memory; 600 KB reuses
    // it.
    for (const TCase& c : {TCase{100 * 1024, false}, TCase{600 * 1024, true}}) {
        TKeptBlock block(c.Bytes);
        EXPECT_EQ(block.Data() == large, c.Reused) << c.Bytes;
    }
    // Fresh memory larger than any kept block: the smaller ones are freed first.
    { TKeptBlock huge(12 * MB); }
    // Only the 12 MB block remains; the 1 MB block was let go when fresh memory was taken.
    EXPECT_EQ(TKeptBlock::ReserveBytes(), 12 * MB);
    // Small blocks are the C library's to keep.
    { TKeptBlock small(4096); }
    EXPECT_EQ(TKeptBlock::ReserveBytes(), 12 * MB);
    // Never more than 16 MB: the oldest go.
    {
        TKeptBlock first(2 * MB);
        TKeptBlock second(2 * MB + MB / 2);
    }
    // Destruction runs in reverse order: 2.5 MB is kept first (14.5 MB held), then 2 MB would make
    // 16.5 MB, so the oldest, 12 MB, goes, leaving 4.5 MB.
    EXPECT_EQ(TKeptBlock::ReserveBytes(), 4 * MB + MB / 2);
}

// The combined layer is kept between paints and composed again only where needed; whatever
// changes, it shows what composing the layers afresh shows: the window's colour, the base and
// the overlay blended over it. A twin renderer gets the same updates but is never combined.
TEST_F(ControlBaseTest, KeptCombinedLayerShowsTheLayersComposedAfresh) {
    struct TStep {
        const char* What;
        bool BaseInvalid;
        std::function<void(TTestRenderer&)> Change;
    };
    // Each step pairs a change with whether the base must be redrawn; the steps that change only
    // the overlay or the window colour check that the combined layer is kept up to date without a
    // base redraw.
    const TStep steps[] = {
        {"first paint, text on the base", true, [](TTestRenderer& r) { r.Text = "Hello"; }},
        {"nothing changed", false, [](TTestRenderer&) {}},
        {"focused: text on the overlay", false, [](TTestRenderer& r) { r.SetFocused(true); }},
        {"the focused text moves", false,
         [](TTestRenderer& r) { r.TextRect = Bounds(60, 30, 100, 40); }},
        {"unfocused: text drawn on the kept base", false,
         [](TTestRenderer& r) { r.SetFocused(false); }},
        {"base drawn again", true, [](TTestRenderer&) {}},
        {"a mark on the overlay's painter", false,
         [](TTestRenderer& r) { r.Mark = QRect(150, 60, 30, 20); }},
        {"the mark goes", false, [](TTestRenderer& r) { r.Mark = QRect(); }},
        {"a hole in the base, hovered text", true,
         [](TTestRenderer& r) {
             r.Hole = QRect(40, 20, 80, 50);
             r.SetHovered(true);
         }},
        {"the hovered text moves over the hole", false,
         [](TTestRenderer& r) { r.TextRect = Bounds(20, 10, 120, 40); }},
        {"another window colour", false, [](TTestRenderer&) { SetMainWindowColor(0x203040); }},
        {"the base opaque again", true, [](TTestRenderer& r) { r.Hole = QRect(); }},
        {"no text", false, [](TTestRenderer& r) { r.Text.clear(); }},
    };
    // SetControl sizes the layers directly, with no control, so both renderers start at 200x120
    // with the same font.
    TTestRenderer kept, twin;
    for (TTestRenderer* r : {&kept, &twin}) {
        r->SetControl(200, 120);
        r->Font.FontName = "Work Sans";
        r->Font.FontSize = 14;
        r->Font.FontFocusedColor = 0xFF9600;
        r->Font.FontHoveredColor = 0x0000FF;
    }
    // Both renderers get the same change and update. Only kept builds its combined layer; twin
    // only finishes its canvases so its layers can be drawn.
    for (const TStep& step : steps) {
        for (TTestRenderer* r : {&kept, &twin}) {
            step.Change(*r);
            r->Update(step.BaseInvalid);
        }
        kept.CombineBitmaps();
        twin.EndCanvases();
        // The reference is built from scratch: window colour, then base, then overlay, drawn with
        // the painter's default blending.
        QImage expected(200, 120, QImage::Format_ARGB32_Premultiplied);
        expected.fill(ColorToQColor(MainWindowColor()));
        QPainter canvas(&expected);
        canvas.drawImage(0, 0, twin.Bitmap());
        canvas.drawImage(0, 0, twin.OverlayBitmap());
        canvas.end();
        // Converted to the reference's format so the == comparison is made between images of the
        // same format.
        QImage actual = kept.CombinedBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        actual.setDevicePixelRatio(1);
        EXPECT_TRUE(actual == expected) << step.What;
    }
}

TEST_F(ControlBaseTest, OwnScrollBarShowsWhenClientAlignedContentIsTaller) {
    QWidget parent;
    parent.resize(200, 100);
    TTestControl table(&parent, true);
    table.SetAlign(alClient);
    parent.show(); // parent resizes reach the control only while shown
    ASSERT_EQ(table.size(), QSize(200, 100));
    QScrollBar* bar = table.ScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &table);
    // 16 pixels at the default resolution; at 144 pixels per inch it becomes 24, 1.5 times as
    // much.
    EXPECT_EQ(bar->singleStep(), 16);

    // With a 100-pixel height and a 10-pixel band, 90 rows are visible, so 90 fits and 95 scrolls
    // with a maximum of 95 - 90 = 5.
    table.SetContentHeight(90);
    EXPECT_FALSE(bar->isVisibleTo(&table));
    // Content that would end under the button bar's band scrolls, so its end can be read.
    table.SetContentHeight(95);
    EXPECT_TRUE(bar->isVisibleTo(&table));
    EXPECT_EQ(bar->maximum(), 5);

    table.SetContentHeight(300);
    EXPECT_TRUE(bar->isVisibleTo(&table));
    // 300 - 90 = 210; a page is the 90 visible rows less one small step of 16.
    EXPECT_EQ(bar->maximum(), 210);
    EXPECT_EQ(bar->pageStep(), 90 - 16);
    // Right edge, above the button bar's shadow band of 10 pixels.
    EXPECT_EQ(bar->geometry().right(), 199);
    EXPECT_EQ(bar->geometry().bottom(), 100 - 10 - 1);

    // Content that grows while the bar is shown stays reachable.
    table.SetContentHeight(500);
    // 500 - 90 = 410: the range follows the content even while the bar is shown.
    EXPECT_EQ(bar->maximum(), 410);

    // The layers hold the whole content; the bar's position picks the visible window.
    bar->setValue(100);
    QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
    table.PaintTo(canvas);
    // The layers hold all 500 rows; at position 100 the red row 150 shows at canvas row 50, and
    // row 51 is background.
    EXPECT_EQ(table.Renderer().Bitmap().size(), QSize(200, 500));
    EXPECT_EQ(canvas.pixel(20, 50), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(20, 51), qRgb(0xF0, 0xF5, 0xF5));

    // Parent growing past the content hides the bar again.
    parent.resize(200, 600);
    EXPECT_FALSE(bar->isVisibleTo(&table));
}

TEST_F(ControlBaseTest, HiddenBarScrollsNothingAndShownBarClampsItsPosition) {
    QWidget parent;
    parent.resize(200, 100);
    TTestControl table(&parent, true);
    table.SetAlign(alClient);
    parent.show();
    QScrollBar* bar = table.ScrollBar();
    table.SetContentHeight(500);
    bar->setValue(400);
    // The layer offset follows the bar's position directly.
    EXPECT_EQ(table.LayerScrollOffset(), 400);

    // Shrinking content: the bar goes and the content's top row shows at the top again.
    table.SetContentHeight(90);
    EXPECT_FALSE(bar->isVisibleTo(&table));
    EXPECT_EQ(table.LayerScrollOffset(), 0);
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    // Content of 160 in a 200-tall parent needs no bar, so the content is drawn unscrolled.
    table.SetContentHeight(160);
    parent.resize(200, 200); // the parent outgrows the content
    EXPECT_FALSE(bar->isVisibleTo(&table));
    table.PaintTo(canvas);
    EXPECT_EQ(canvas.pixel(20, 150), qRgb(255, 0, 0)) << "row 150 at its own place";

    // A shown bar keeps its position inside a smaller range.
    parent.resize(200, 100);
    table.SetContentHeight(500);
    bar->setValue(400);
    table.SetContentHeight(300);
    EXPECT_TRUE(bar->isVisibleTo(&table));
    EXPECT_EQ(bar->maximum(), 210);
    // Position 400 is clamped to the new maximum of 210 rather than reset.
    EXPECT_EQ(bar->value(), 210);
}

TEST_F(ControlBaseTest, MouseWheelAndTouchpadScrollTheContent) {
    QWidget parent;
    parent.resize(200, 100);
    TTestControl table(&parent, true);
    table.SetAlign(alClient);
    parent.show();
    table.SetContentHeight(1000);
    QScrollBar* bar = table.ScrollBar();
    // Sends a wheel event with the given pixel and angle deltas and reports whether the control
    // accepted it.
    auto wheel = [&table](QPoint pixels, QPoint angle) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&table, &event);
        return event.isAccepted();
    };
    // One notch down: the desktop's lines of 16 pixels each.
    EXPECT_TRUE(wheel({}, {0, -120}));
    EXPECT_EQ(bar->value(), QApplication::wheelScrollLines() * 16);
    bar->setValue(0);
    // Touchpad: the pixel distance; small angle steps add up.
    wheel({0, -25}, {0, -30});
    EXPECT_EQ(bar->value(), 25);
    // Four steps of 30 add up to 120, one notch, so only the full sum scrolls.
    for (int i = 0; i < 4; ++i)
        wheel({}, {0, -30});
    EXPECT_EQ(bar->value(), 25 + QApplication::wheelScrollLines() * 16);
    // 5000 pixels up clamps at the top.
    wheel({0, 5000}, {});
    EXPECT_EQ(bar->value(), 0);

    // Nothing to scroll: the event goes on to the parent.
    table.SetContentHeight(50);
    // Content shorter than the control leaves the event unaccepted, so it goes to the parent.
    EXPECT_FALSE(wheel({}, {0, -120}));
}

TEST_F(ControlBaseTest, ScrollBarStaysHiddenUnlessClientAligned) {
    QWidget parent;
    parent.resize(200, 100);
    TTestControl table(&parent, true);
    table.SetBounds(0, 0, 200, 100);
    table.SetContentHeight(1000);
    // The bar exists but stays hidden without client alignment, however tall the content.
    EXPECT_FALSE(table.ScrollBar()->isVisibleTo(&table));

    TTestControl plain(&parent);
    EXPECT_EQ(plain.ScrollBar(), nullptr);
}

TEST_F(ControlBaseTest, SmallScrollStepFollowsTheResolution) {
    SetScreenPixelsPerInchOverride(144, 144);
    TTestControl table(nullptr, true);
    EXPECT_EQ(table.ScrollBar()->singleStep(), 24);
}

TEST_F(ControlBaseTest, HoverAndFocusCallTheHooks) {
    TTestControl control;
    control.resize(50, 20);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The second enter while already hovered does not call the hook again.
    QApplication::sendEvent(&control, &enter);
    QApplication::sendEvent(&control, &enter);
    EXPECT_TRUE(control.Hovered());
    EXPECT_EQ(control.GetFocusOrHoverCount, 1);

    // Losing the focus under the mouse does not count as losing focus or hover.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&control, &focusOut);
    EXPECT_EQ(control.LooseFocusOrHoverCount, 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control, &leave);
    EXPECT_FALSE(control.Hovered());
    EXPECT_EQ(control.LooseFocusOrHoverCount, 0);

    // Focus in calls the get hook again, and a focus out after it calls the lose hook once.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(&control, &focusIn);
    EXPECT_EQ(control.GetFocusOrHoverCount, 2);
    QApplication::sendEvent(&control, &focusOut);
    EXPECT_EQ(control.LooseFocusOrHoverCount, 1);
}

TEST_F(ControlBaseTest, HoverWorksWithoutAPressedButton) {
    TTestControl control;
    // Mouse tracking lets enter and move events reach the control with no button pressed.
    EXPECT_TRUE(control.hasMouseTracking());
}

TEST_F(ControlBaseTest, ReturnAndSpaceRunTheAction) {
    const struct {
        int Key;
        int Actions;
    } cases[] = {{Qt::Key_Return, 1}, {Qt::Key_Enter, 1},  {Qt::Key_Space, 1},
                 {Qt::Key_A, 0},      {Qt::Key_Escape, 0}, {Qt::Key_Down, 0}};
    for (const auto& c : cases) {
        TTestControl control;
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
        QApplication::sendEvent(&control, &press);
        EXPECT_EQ(control.ActionCount, c.Actions) << c.Key;
        // Even a key that runs the action is left unaccepted.
        EXPECT_FALSE(press.isAccepted()) << "the key goes on to the parent";
    }
}

TEST_F(ControlBaseTest, DebugRectanglesCycleRedYellowBlueGreen) {
    TTestControl control;
    control.resize(200, 40);
    QImage canvas(200, 40, QImage::Format_ARGB32_Premultiplied);
    control.PaintTo(canvas); // creates the layers
    TTestRenderer& renderer = control.Renderer();
    renderer.SetDebugRects(true);
    // Calling the base Update directly resets the debug colour cycle without redrawing through the
    // test renderer.
    renderer.TBrelvo3ControlBitmapCreator::Update(true); // resets the cycle
    renderer.ClearBitmap();
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(0, 128, 0)};
    // Empty text still draws a debug frame, each in the next colour of the cycle.
    for (int i = 0; i < 4; ++i)
        renderer.DrawBrelvoTextRect(Bounds(5 + 50 * i, 5, 40, 30), "", renderer.Font, taLeftJustify,
                                    tlTop, false, false, false, true);
    renderer.EndCanvases();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(renderer.Bitmap().pixel(5 + 50 * i, 20), expected[i]) << i;
        // The frame's right edge is drawn at left plus width, 40 pixels from its left edge.
        EXPECT_EQ(renderer.Bitmap().pixel(5 + 50 * i + 40, 20), expected[i]) << i;
    }
}

TEST_F(ControlBaseTest, FocusedTextUsesTheFocusedColourOnTheOverlay) {
    TTestControl control;
    control.resize(120, 40);
    TTestRenderer& renderer = control.Renderer();
    renderer.Text = "Hello";
    renderer.Font.FontName = "Work Sans SemiBold";
    renderer.Font.FontSize = 20;
    renderer.Font.FontColor = 0x000000;
    renderer.Font.FontFocusedColor = 0xFF9600;
    renderer.Font.FontHoveredColor = 0x0000FF;

    renderer.SetControl(120, 40);
    renderer.SetFocused(true);
    renderer.SetHovered(true);
    // Focused and hovered at once: the focused colour is used, and the base keeps only the window
    // colour.
    renderer.Update(true);
    renderer.EndCanvases();

    int textPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            EXPECT_EQ(renderer.Bitmap().pixel(x, y), qRgb(0xF0, 0xF5, 0xF5));
            const QRgb pixel = renderer.OverlayBitmap().pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++textPixels;
                // 0xFF9600 read with red in the lowest byte gives qRgb(0x00, 0x96, 0xFF).
                EXPECT_EQ(pixel, qRgb(0x00, 0x96, 0xFF));
            }
        }
    // More than 20 opaque pixels show that text was drawn at all.
    EXPECT_GT(textPixels, 20);
}

TEST_F(ControlBaseTest, TextTakesTheStyleTheRendererSetOnTheLayer) {
    TTestRenderer renderer;
    renderer.SetControl(200, 40);
    TBrelvoFontDesignSettings font;
    font.FontName = "Work Sans";
    font.FontSize = 20;
    // Returns the rightmost column with a dark pixel; the base starts from the light window
    // colour, so only text ink counts.
    auto inkWidth = [&](int32_t style) {
        renderer.ClearBitmap();
        renderer.SetFontStyle(lyBase, style);
        renderer.DrawBrelvoTextRect(Bounds(0, 0, 200, 40), "Brelvo", font, taLeftJustify, tlTop,
                                    false, false, false, true);
        EXPECT_EQ(renderer.FontStyle(lyBase), style) << "the layer keeps its style";
        renderer.EndCanvases();
        int right = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(renderer.Bitmap().pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    const int plain = inkWidth(0);
    const int bold = inkWidth(fsBold);
    // Bold ink must reach more than 2 pixels further right than plain ink.
    EXPECT_GT(bold, plain + 2);
    // Drawing plain again gives the plain width, so the bold style set earlier is not carried
    // over.
    EXPECT_EQ(inkWidth(0), plain);
}

TEST_F(ControlBaseTest, ColorizeIconKeepsLightnessAndAlpha) {
    QImage icon(4, 1, QImage::Format_ARGB32_Premultiplied);
    icon.setPixel(0, 0, qPremultiply(qRgba(128, 128, 128, 0)));
    icon.setPixel(1, 0, qPremultiply(qRgba(128, 128, 128, 255)));
    icon.setPixel(2, 0, qPremultiply(qRgba(64, 64, 64, 255)));
    icon.setPixel(3, 0, qPremultiply(qRgba(128, 128, 128, 128)));
    // Grey 128 maps to the full colour, grey 64 to about half of it; alpha is kept, and a
    // transparent pixel stays transparent.
    TBrelvo3ControlBitmapCreator::ColorizeIcon(icon, clRed);

    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    const QRgb mid = Unpremultiplied(icon, 1, 0);
    EXPECT_EQ(qRed(mid), 255);
    EXPECT_LE(qGreen(mid), 2);
    EXPECT_EQ(qGreen(mid), qBlue(mid));
    const QRgb dark = Unpremultiplied(icon, 2, 0);
    EXPECT_NEAR(qRed(dark), 128, 1);
    EXPECT_EQ(qGreen(dark), 0);
    const QRgb edge = Unpremultiplied(icon, 3, 0);
    EXPECT_EQ(qAlpha(edge), 128);
    // The half-transparent pixel keeps its alpha of 128 and, once unpremultiplied, the full red.
    EXPECT_NEAR(qRed(edge), 255, 2);
    EXPECT_LE(qGreen(edge), 3);
}

TEST_F(ControlBaseTest, PaintedControlMatchesItsReferenceImage) {
    TTestControl control;
    control.resize(160, 48);
    TTestRenderer& renderer = control.Renderer();
    renderer.Text = "Brelvo Helmvane";
    renderer.Font.FontName = "Work Sans";
    renderer.Font.FontSize = 14;
    renderer.Font.FontColor = 0x545252;
    // Debug rectangles are on, so the reference image includes the text frame as well as the text.
    renderer.SetDebugRects(true);
    EXPECT_TRUE(MatchesReferenceImage(RenderWidgetImage(control),
                                      TestDataPath("images/control-base-text.png")));
}

} // namespace
