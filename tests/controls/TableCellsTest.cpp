/*
 * Tests the progress mark-up parser and the drawing of switch and progress-bar cells.
 * ProgressMarkUp runs a table of texts through IsBrelvo3ProgressText and checks the returned flag,
 * the parsed value and the caption. The drawing tests paint into a white 300x40 image held by the
 * fixture. They then compare single pixels with colours read from the Brelvo3Style checkbox and
 * progress-bar settings, so the expectations follow the style rather than fixed colours.
 */
#include "Brelvo3.UI.Controls.Checkbox.Graphics.h"
#include "Brelvo3.UI.Controls.ProgressBar.Graphics.h"
#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiScreen.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(TableCellsTest, ProgressMarkUp) {
    struct TCase {
        const char* Text;
        bool IsProgress;
        double Value;
        const char* Caption;
    };
    // Worked cases: "3/4" gives 75 with caption "3 / 4", a zero divisor gives 0 with caption "0",
    // a second "|" or "/" gives 0 with no caption, and "150 and more" keeps 150 unclamped. The
    // keyword matches in either case, but a missing brace or a misspelt keyword is not progress.
    const TCase cases[] = {
        {"{PROGRESS:75}", true, 75, ""},
        {"{progress:3/4}", true, 75, "3 / 4"},
        {"{progress:3/0}", true, 0, "0"},
        {"{progress:3/0.0}", true, 0, "0"},
        {"{progress:a/b}", true, 0, "a / b"},
        {"{progress:40|Scanning}", true, 40, "Scanning"},
        {"{progress:x|Waiting here}", true, 0, "Waiting here"},
        {"{progress:1|2|3}", true, 0, ""},
        {"{progress:1/2/3}", true, 0, ""},
        {"{progress:-}", true, 0, "-"},
        {"{progress:150} and more", true, 150, ""},
        {"{progress:abc}", true, 0, ""},
        {"{progress:nan}", true, 0, ""},
        {"{progress:1e400}", true, 0, ""},
        {"{progress:}", true, 0, ""},
        {"{progress:75", false, 0, ""},
        {"{progres:75}", false, 0, ""},
        {"progress:75}", false, 0, ""},
    };
    for (const TCase& c : cases) {
        // The outputs start as -1 and "stale". Every case expects 0 and "" unless it parses
        // something, so the parser must reset both outputs even when it returns false.
        double value = -1;
        std::string caption = "stale";
        EXPECT_EQ(IsBrelvo3ProgressText(c.Text, value, caption), c.IsProgress) << c.Text;
        EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        EXPECT_EQ(caption, c.Caption) << c.Text;
    }
}

// Each test starts from a white 300x40 image. The 40-pixel height is the cell height the draw
// tests use to centre the control vertically.
class TableCellsDrawTest : public TGuiScreenTest {
protected:
    void SetUp() override {
        TGuiScreenTest::SetUp();
        FImage = QImage(300, 40, QImage::Format_ARGB32_Premultiplied);
        FImage.fill(Qt::white);
    }
    QRgb At(int x, int y) const { return FImage.pixel(x, y); }
    QImage FImage;
};

TEST_F(TableCellsDrawTest, SwitchPlacement) {
    const TBrelvoCheckboxDesignSettings& s = Brelvo3Style.Checkbox;
    const QRgb body = ColorToQColor(s.Background.BackgroundColor).rgb();
    const QRgb lit = ColorToQColor(s.EnabledState.BackgroundColor).rgb();
    const QRgb unlit = ColorToQColor(s.DisabledState.BackgroundColor).rgb();
    const int32_t w = s.WidthPixels();
    const int32_t h = s.HeightPixels();
    // The switch must be narrower than the 290-pixel cell so that right alignment leaves white
    // pixels to its left for the checks below.
    ASSERT_LT(w, 290);
    {
        // Right-aligned in a wide cell: touches the cell's right edge; on lights the right half.
        QPainter canvas(&FImage);
        DrawBrelvo3CheckboxRect(canvas, Rect(0, 0, 290, 40), true, taRightJustify, "");
    }
    // The switch is centred vertically. For example, a switch 20 pixels high gives top = (40 - 20)
    // / 2 = 10.
    const int32_t top = (40 - h) / 2;
    EXPECT_EQ(At(289, top + h / 2), body);
    // Column 290 lies just past the cell, whose right edge is exclusive, so nothing may be drawn
    // there.
    EXPECT_EQ(At(290, top + h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(At(290 - w, top), body);
    EXPECT_EQ(At(290 - w - 1, top), qRgb(255, 255, 255));
    // The point is one pixel inside the top edge and a few pixels in from the right end, inside
    // the half that is lit when the switch is on.
    EXPECT_EQ(At(287, top + 1), lit);
    EXPECT_EQ(At(290 - w + 2, top + 1), body); // the grip half keeps the body colour
    {
        // Narrower than the switch: fills the cell; off lights the left half.
        FImage.fill(Qt::white);
        QPainter canvas(&FImage);
        // The cell spans x 10 to 59, and the checks below expect the switch body to fill exactly
        // that span.
        DrawBrelvo3CheckboxRect(canvas, Rect(10, 0, 60, 40), false, taRightJustify, "");
    }
    EXPECT_EQ(At(10, top), body);
    EXPECT_EQ(At(59, top), body);
    EXPECT_EQ(At(60, top), qRgb(255, 255, 255));
    // The switch is off, so the lit colour moves to the left half, just inside the cell's left
    // edge.
    EXPECT_EQ(At(12, top + 1), unlit);
}

TEST_F(TableCellsDrawTest, ProgressBarFillsItsShare) {
    const TBrelvoProgresssBarDesignSettings& s = Brelvo3Style.ProgressBar;
    const QRgb track = ColorToQColor(s.Background.BackgroundColor).rgb();
    const int32_t top = (40 - s.HeightPixels()) / 2;
    // A pixel counts as filled when it is neither the track colour nor the white background.
    auto progressed = [&](int x) {
        return At(x, top) != track && At(x, top) != qRgb(255, 255, 255);
    };
    struct TCase {
        double Value;
        const char* Caption;
        int FilledUpTo; // first pixel of the track
    };
    // On a 200-pixel bar, 75 fills up to 150, 150 is clamped to the full 200, and -20 fills
    // nothing. The caption "-" at 50 also leaves the bar unfilled.
    const TCase cases[] = {{75, "", 150}, {150, "", 200}, {-20, "", 0}, {50, "-", 0}};
    for (const TCase& c : cases) {
        FImage.fill(Qt::white);
        {
            QPainter canvas(&FImage);
            DrawBrelvo3ProgressBarRect(c.Value, canvas, Rect(0, 0, 200, 40), c.Caption);
        }
        // Fill is checked only when some fill is expected, at the first pixel and at the last
        // filled one.
        if (c.FilledUpTo > 0) {
            EXPECT_TRUE(progressed(1)) << c.Value;
            EXPECT_TRUE(progressed(c.FilledUpTo - 1)) << c.Value;
        }
        // The pixel just past the fill must show the track again. A full bar has no such pixel
        // inside the cell.
        if (c.FilledUpTo < 200) {
            EXPECT_EQ(At(c.FilledUpTo + 1, top), track) << c.Value;
        }
        // The row just above the centred bar stays white, so the bar does not spill upward.
        EXPECT_EQ(At(100, top - 1), qRgb(255, 255, 255)) << c.Value;
    }
    // The start of a full bar takes the gradient's first colour.
    TColor start = 0, end = 0;
    // For a full value of 1.0, the gradient's start colour is the one the left end of the bar must
    // show.
    GetStandardWheelGradientColors(1.0, start, end);
    FImage.fill(Qt::white);
    {
        QPainter canvas(&FImage);
        DrawBrelvo3ProgressBarRect(100, canvas, Rect(0, 0, 200, 40), "");
    }
    const QColor first(At(0, top));
    const QColor expected = ColorToQColor(start);
    // Each channel may differ by up to 8 from the gradient's start colour.
    EXPECT_NEAR(first.red(), expected.red(), 8);
    EXPECT_NEAR(first.green(), expected.green(), 8);
    EXPECT_NEAR(first.blue(), expected.blue(), 8);
}

} // namespace
