/*
 * Tests the news label's rendering and its text setters. The fixture's Render feeds texts, design,
 * device ratio, size and the focus and hover flags into one renderer, redraws and combines its
 * layers, and returns the image. Rows then counts the rows of a band that carry ink or a given
 * colour. Tests compare those counts across focus and hover modes, and the last test saves every
 * style and resolution as an image and compares two of them with references.
 */
#include "Brelvo3.UI.Controls.NewsLabel.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string_view>

namespace {

// The background behind the label; Rows treats pixels of this colour as empty.
constexpr TColor WindowColor = 0xF5F5F0;

class NewsLabelRenderTest : public TGuiScreenTest {
protected:
    NewsLabelRenderTest() : TGuiScreenTest(WindowColor) {}

    QImage Render(const TBrelvoNewsLabelDesignSettings& design, const std::string& header,
                  const std::string& body, bool focused = false, bool hovered = false,
                  int width = 400, int height = 120) {
        Renderer.SetRuntimeSettings({header, body});
        Renderer.SetDesignSettings(design);
        Renderer.SetDevicePixelRatio(ScreenDevicePixelRatio());
        Renderer.SetControl(width, height);
        Renderer.SetFocused(focused);
        Renderer.SetHovered(hovered);
        // The layers are redrawn and then combined, so the returned image reflects the settings
        // passed in this call. Converting to ARGB32 gives every render the same pixel format for
        // the colour comparisons.
        Renderer.Update(true);
        Renderer.CombineBitmaps();
        return Renderer.CombinedBitmap().convertToFormat(QImage::Format_ARGB32);
    }

    // Rows of `image` between `from` and `to` that hold a pixel of colour `color` (or, with
    // clNone, anything but the window colour).
    static int Rows(const QImage& image, int from, int to, TColor color = clNone) {
        // A row counts once, as soon as one matching pixel is found in it. With a colour given, a
        // pixel must equal that colour's RGB value.
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const TColor pixel = QColorToColor(image.pixelColor(x, y));
                if (color == clNone ? pixel != WindowColor : pixel == ColorToRGB(color)) {
                    ++rows;
                    break;
                }
            }
        return rows;
    }

    TBrelvo3NewsLabelBitmapCreator Renderer;
};

TEST_F(NewsLabelRenderTest, LayoutAndClipping) {
    const TBrelvoNewsLabelDesignSettings design;
    // A header too long for one line wraps inside its band and is clipped to it.
    const QImage image =
        Render(design, "A header much longer than the label is wide, so it has to wrap", "");
    // The header band is the top 20 rows and the body fills the rest.
    EXPECT_EQ(Renderer.HeaderRect(), Rect(0, 0, 400, 20));
    EXPECT_EQ(Renderer.BodyRect(), Rect(0, 20, 400, 120));
    EXPECT_EQ(Renderer.FrameRect(), Rect(4, 0, 392, 116));
    // More than 5 inked rows in the 20-row band shows that the header wrapped past one line and
    // still stayed inside the band.
    EXPECT_GT(Rows(image, 0, 20), 5);
    // An empty body draws nothing below the header.
    EXPECT_EQ(Rows(image, 20, 120), 0);
    const QImage withBody = Render(design, "Header",
                                   "The body, word-wrapped over a few lines "
                                   "of the label because it is long enough.");
    // Ink from row 40 on shows that the body runs past its first line.
    EXPECT_GT(Rows(withBody, 40, 120), 5);
}

TEST_F(NewsLabelRenderTest, FocusAndHoverModes) {
    TBrelvoNewsLabelDesignSettings design;
    design.HeaderFont.FontFocusedColor = 0x00FF00;
    design.HeaderFont.FontHoveredColor = 0x0000FF;
    design.TextFont.FontFocusedColor = 0xFF0000;
    design.TextFont.FontHoveredColor = 0x00FFFF;
    // The built-in modes: hovering only recolours the header.
    QImage image = Render(design, "Header", "Body", false, true);
    // Hover colours only the header: its hovered colour appears in the header band, none of it in
    // the body, and no header pixels are left in the normal colour.
    EXPECT_GT(Rows(image, 0, 20, 0x0000FF), 3);
    EXPECT_EQ(Rows(image, 20, 120, 0x0000FF), 0);
    EXPECT_EQ(Rows(image, 0, 20, design.HeaderFont.FontColor), 0);
    image = Render(design, "Header", "Body", true, false);
    EXPECT_GT(Rows(image, 0, 20, 0x00FF00), 3);
    // Dotted frame on focus, nothing on hover: hover decides when both hold.
    design.FocusMode = 1;
    design.HoverMode = 0;
    image = Render(design, "Header", "Body", true, false);
    EXPECT_GT(Rows(image, 0, 120, 0xFF0000), 25);
    image = Render(design, "Header", "Body", true, true);
    // With both states and HoverMode 0, hover decides, so neither the focused nor the hovered
    // colour shows.
    EXPECT_EQ(Rows(image, 0, 120, 0xFF0000), 0);
    EXPECT_EQ(Rows(image, 0, 120, 0x00FFFF), 0);
    design.HoverMode = 1;
    image = Render(design, "Header", "Body", true, true);
    EXPECT_GT(Rows(image, 0, 120, 0x00FFFF), 25);
    // Texts redrawn while focused stay visible.
    design.FocusMode = 0;
    image = Render(design, "Header", "Body", true, false);
    EXPECT_GT(Rows(image, 0, 20), 3);
    EXPECT_GT(Rows(image, 20, 120), 3);
}

TEST(NewsLabelControlTest, TextsAlwaysRedraw) {
    TBrelvo3NewsLabel label;
    label.resize(300, 100);
    label.SetHeaderText("Header");
    label.SetBodyText("Body");
    EXPECT_EQ(label.HeaderText(), "Header");
    EXPECT_EQ(label.BodyText(), "Body");
    QImage target(300, 100, QImage::Format_ARGB32_Premultiplied);
    label.render(&target);
    EXPECT_FALSE(label.BaseBitmapInvalid());
    // Setting the same text again still invalidates the base layer, so the setter does not compare
    // against the old value.
    label.SetHeaderText("Header");
    EXPECT_TRUE(label.BaseBitmapInvalid());
}

TEST_F(NewsLabelRenderTest, ReferenceImages) {
    const std::set<std::string> kept = {"news-label-standard-96", "news-label-critical-192"};
    const std::string body =
        "Brelvo Helmvane needs administrative rights to watch every account on this computer. "
        "Restart it with elevated rights, or keep using it for your own accounts only; nothing "
        "you have set up is lost either way.";
    for (const auto& [styleName, style] : StandardAndCriticalStyles())
        for (const int ppi : {96, 192}) {
            // 192: a 96 pixels per inch screen with twice as many device pixels.
            TScreenResolutionScope screen(96, ppi / 96.0);
            SetMainWindowColor(style.Window.BackgroundColor);
            // The critical picture shows the hovered look.
            const bool hovered = std::string_view(styleName) == "critical";
            const int scale = ppi / 96;
            const QImage image = Render(style.NewsLabel, "Elevation required", body, false, hovered,
                                        440 * scale, 120 * scale);
            const std::string name =
                std::string("news-label-") + styleName + "-" + std::to_string(ppi);
            SaveShot(image, name + ".png");
            // Every combination is saved, but only the two names in kept are compared with
            // reference images.
            if (kept.count(name) != 0) {
                EXPECT_TRUE(
                    MatchesReferenceImage(image, TestDataPath("images/" + name + ".png"), 24, 40));
            }
        }
}

} // namespace
