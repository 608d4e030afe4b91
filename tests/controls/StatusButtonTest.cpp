#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.GuiToolTip.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <set>

namespace {

constexpr TColor WindowColor = 0xF5F5F0;

class StatusButtonRenderTest : public TGuiScreenTest {
protected:
    StatusButtonRenderTest() : TGuiScreenTest(WindowColor) {}

    QImage Render(const TBrelvoStatusButtonDesignSettings& design, double progress,
                  const std::string& title = "", const std::string& subtitle = "",
                  bool focused = false, bool hovered = false, bool allKnown = true) {
        TBrelvoStatusButtonRuntimeSettings runtime;
        runtime.Progress = progress;
        runtime.AllKnown = allKnown;
        runtime.StatusTitle = title;
        runtime.Subtitle = subtitle;
        Renderer.SetRuntimeSettings(runtime);
        Renderer.SetDesignSettings(design);
        Renderer.SetDevicePixelRatio(ScreenDevicePixelRatio());
        Renderer.SetControl(design.WidthPixels(), design.HeightPixels());
        Renderer.SetFocused(focused);
        Renderer.SetHovered(hovered);
        Renderer.Update(true);
        Renderer.CombineBitmaps();
        return Renderer.CombinedBitmap().convertToFormat(QImage::Format_ARGB32);
    }

    // The colour halfway across the ring at a clock position (hours, 12 at the top).
    TColor RingPixel(const QImage& image, double hours) const {
        const double radius = (Renderer.OuterRadius() + Renderer.InnerRadius()) / 2.0;
        const double angle = (90 - hours * 30) * std::numbers::pi / 180;
        const QPointF c = Renderer.Centre();
        return QColorToColor(image.pixelColor(NearestInt(c.x() + radius * std::cos(angle)),
                                              NearestInt(c.y() - radius * std::sin(angle))));
    }

    // Within a few steps per channel: the 2-pixel ring's pixels are partly anti-aliased.
    static ::testing::AssertionResult Near(TColor actual, TColor expected) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(((actual >> shift) & 0xFF) - ((expected >> shift) & 0xFF)) > 16)
                return ::testing::AssertionFailure() << std::hex << actual << " vs " << expected;
        return ::testing::AssertionSuccess();
    }

    TBrelvo3StatusButtonBitmapCreator Renderer;
};

TEST_F(StatusButtonRenderTest, LayoutOfTheStandardButton) {
    Render(TBrelvoStatusButtonDesignSettings{}, 0);
    EXPECT_EQ(Renderer.ButtonRect(), Rect(0, 0, 240, 44));
    EXPECT_EQ(Renderer.Centre(), QPointF(22, 22));
    EXPECT_EQ(Renderer.OuterRadius(), 15);
    EXPECT_EQ(Renderer.InnerRadius(), 13);
    EXPECT_EQ(Renderer.TitleRect(), Rect(48, 6, 236, 37));
    EXPECT_EQ(Renderer.SubtitleRect(), Rect(48, 21, 236, 37));
    EXPECT_EQ(Renderer.SymbolTextRect(), Rect(12, 15, 30, 30));
    SetScreenPixelsPerInchOverride(192, 192);
    Render(TBrelvoStatusButtonDesignSettings{}, 0);
    EXPECT_EQ(Renderer.ButtonRect(), Rect(0, 0, 480, 88));
    EXPECT_EQ(Renderer.OuterRadius(), 30);
}

TEST_F(StatusButtonRenderTest, RingColoursByProgress) {
    TBrelvoStatusButtonDesignSettings design;
    design.CompleteColorCritical = 0x0000FF;
    design.CompleteColorWarning = 0x00FFFF;
    design.CompleteColorGood = 0x00FF00;
    const struct {
        double Progress;
        TColor Expected;
    } levels[] = {{1.0 / 3, 0x0000FF}, {0.34, 0x00FFFF}, {2.0 / 3, 0x00FFFF},
                  {0.67, 0x00FF00},    {1, 0x00FF00},    {5, 0x00FF00}};
    for (const auto& c : levels) {
        const QImage image = Render(design, c.Progress);
        EXPECT_EQ(Renderer.LevelColor(c.Progress), c.Expected) << c.Progress;
        EXPECT_TRUE(Near(RingPixel(image, 7.5), c.Expected)) << c.Progress;
    }
    // Nothing done: all incomplete; a quarter runs clockwise from 6 to 9 o'clock.
    for (double progress : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const QImage image = Render(design, progress);
        for (double hours : {7.5, 12.5, 4.5})
            EXPECT_TRUE(Near(RingPixel(image, hours), design.IncompleteColor)) << progress;
    }
    const QImage quarter = Render(design, 0.25);
    EXPECT_TRUE(Near(RingPixel(quarter, 7.5), 0x0000FF));
    EXPECT_TRUE(Near(RingPixel(quarter, 9.5), design.IncompleteColor));
    EXPECT_TRUE(Near(RingPixel(quarter, 4.5), design.IncompleteColor));
    // Three cuts at 6, 2 and 10 o'clock; the inside of the ring shows the window.
    for (double hours : {6.0, 2.0, 10.0})
        EXPECT_EQ(RingPixel(quarter, hours), WindowColor) << hours;
}

TEST_F(StatusButtonRenderTest, SymbolByThreshold) {
    const TBrelvoStatusButtonDesignSettings design;
    Render(design, 0);
    const QPointF c = Renderer.Centre();
    // A point on the check mark's long stroke and one on the exclamation mark's stroke.
    const auto pixel = [&](const QImage& image, int dx, int dy) {
        return QColorToColor(image.pixelColor(NearestInt(c.x()) + dx, NearestInt(c.y()) + dy));
    };
    QImage image = Render(design, 0.5);
    EXPECT_TRUE(Renderer.ShowsCheckmark());
    EXPECT_EQ(pixel(image, 6, -3), ColorToRGB(design.Font.FontColor));
    EXPECT_EQ(pixel(image, 0, -4), WindowColor);
    image = Render(design, 0.49);
    EXPECT_FALSE(Renderer.ShowsCheckmark());
    EXPECT_EQ(pixel(image, 0, -4), ColorToRGB(design.Font.FontColor));
    EXPECT_EQ(pixel(image, 0, 6), ColorToRGB(design.Font.FontColor));
    // Not everything known: the exclamation mark at any progress.
    image = Render(design, 1, "", "", false, false, false);
    EXPECT_FALSE(Renderer.ShowsCheckmark());
    EXPECT_EQ(pixel(image, 0, -4), ColorToRGB(design.Font.FontColor));
    EXPECT_EQ(pixel(image, 6, -3), WindowColor);
    // Mode 1 draws no symbol; mode 3 draws it as text.
    TBrelvoStatusButtonDesignSettings none = design;
    none.InnerSymbolMode = 1;
    image = Render(none, 0.49);
    EXPECT_EQ(pixel(image, 0, -4), WindowColor);
}

TEST_F(StatusButtonRenderTest, TitleWrapsOnlyWithoutSubtitle) {
    const TBrelvoStatusButtonDesignSettings design;
    const std::string title = "Email addresses checked against every known breach today";
    const auto inkRows = [&](const QImage& overlay, int fromRow, int toRow) {
        int rows = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < overlay.width(); ++x)
                if (qAlpha(overlay.pixel(x, y)) > 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    Render(design, 1, title);
    const QImage wrapped = Renderer.OverlayBitmap().convertToFormat(QImage::Format_ARGB32);
    // Nothing outside the title rectangle; a second line below the first.
    EXPECT_EQ(inkRows(wrapped, 0, 6), 0);
    EXPECT_EQ(inkRows(wrapped, 37, 44), 0);
    EXPECT_GT(inkRows(wrapped, 22, 37), 3);
    // With a subtitle each stays on one line and ends inside its rectangle.
    Render(design, 1, title, "Checked");
    const QImage cut = Renderer.OverlayBitmap().convertToFormat(QImage::Format_ARGB32);
    int rightmost = 0;
    for (int y = 6; y < 21; ++y)
        for (int x = 0; x < cut.width(); ++x)
            if (qAlpha(cut.pixel(x, y)) > 128)
                rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, 236);
    EXPECT_GT(rightmost, 200);
}

TEST_F(StatusButtonRenderTest, FocusAndHoverModes) {
    TBrelvoStatusButtonDesignSettings design;
    design.FocusMode = sbfhmTextFocusFrame;
    design.HoverMode = sbfhmColoredBackground;
    design.HoverColor = 0x00FF00;
    QImage image = Render(design, 0.5, "Title", "", true, false);
    // The dotted frame runs along the edge; the text takes the focused colour.
    int framePixels = 0;
    for (int x = 0; x < 240; ++x)
        framePixels += QColorToColor(image.pixelColor(x, 0)) == ColorToRGB(design.FocusColor);
    EXPECT_GT(framePixels, 60);
    EXPECT_LT(framePixels, 200);
    // A coloured background keeps the button at the window colour's grey level.
    image = Render(design, 0.5, "Title", "", false, true);
    const QColor inside = image.pixelColor(120, 40);
    EXPECT_GT(inside.green(), 200);
    EXPECT_LT(inside.red(), 40);
    // ...except the ring's opening and the cuts.
    EXPECT_EQ(RingPixel(image, 2), WindowColor);
    EXPECT_EQ(QColorToColor(image.pixelColor(22, 13)), WindowColor);
    // A disc inside the ring.
    design.HoverMode = sbfhmWheelBackground;
    image = Render(design, 0.5, "Title", "", false, true);
    EXPECT_EQ(QColorToColor(image.pixelColor(22, 22)), 0x00FF00);
}

// A panel of buttons on a parent window.
class StatusButtonPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window.resize(880, 495);
        Panel = TBrelvo3StatusButtonPanel::CreateWithDesignSettings(&Window, Design);
    }
    void TearDown() override { Panel.reset(); }

    QWidget Window;
    TBrelvoStatusButtonDesignSettings Design;
    std::unique_ptr<TBrelvo3StatusButtonPanel> Panel;
};

TEST_F(StatusButtonPanelTest, StacksButtonsAtTheRightEdge) {
    EXPECT_EQ(Panel->ButtonCount(), 0);
    EXPECT_EQ(Panel->pos(), QPoint(880 - 240, 27));
    TBrelvo3StatusButton* first = Panel->AddButton("Checking for updates...");
    Panel->AddButton("Email addresses");
    TBrelvo3StatusButton* third = Panel->AddButton("User names");
    EXPECT_EQ(Panel->ButtonCount(), 3);
    EXPECT_EQ(Panel->geometry(), QRect(640, 27, 240, 3 * 44));
    EXPECT_EQ(Panel->TabOrder(), 2);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 240, 44));
    EXPECT_EQ(third->geometry(), QRect(0, 88, 240, 44));
    EXPECT_EQ(third->StatusTitle(), "User names");
    // Anchored right: a wider window keeps the panel flush with its edge.
    Window.show();
    Window.resize(1000, 495);
    EXPECT_EQ(Panel->x(), 760);
    // A new style reaches a button without moving it out of the stack.
    TBrelvoStatusButtonDesignSettings larger = Design;
    larger.Height = 50.0 / 495;
    third->SetDesignSettings(larger);
    EXPECT_EQ(third->geometry(), QRect(0, 88, 240, 50));
}

// The panel moves between screens; it must not die with one it leaves.
TEST_F(StatusButtonPanelTest, OutlivesTheScreenItLeft) {
    TBrelvo3StatusButton* button = Panel->AddButton("Email addresses");
    auto* screen = new QWidget(&Window);
    Panel->setParent(screen);
    Panel->Place();
    Panel->setParent(&Window);
    delete screen;
    EXPECT_EQ(Panel->Button(0), button);
    EXPECT_EQ(button->parentWidget(), Panel.get());
}

TEST_F(StatusButtonPanelTest, ClicksReachTheOwnerKeysDoNothing) {
    TBrelvo3StatusButton* button = Panel->AddButton("Email addresses");
    int clicks = 0;
    button->OnClick = [&](TBrelvo3StatusButton* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
    }
    EXPECT_EQ(clicks, 0);
    SendClick(*button, QPointF(20, 20));
    EXPECT_EQ(clicks, 1);
    // Changing a value redraws the base layer.
    button->SetProgress(0.5);
    EXPECT_TRUE(button->BaseBitmapInvalid());
}

// A text of any length stays inside the button; what does not show whole is its tooltip, unless
// the owner gave the button one of its own.
TEST_F(StatusButtonPanelTest, TextsThatDoNotFitAreTheTooltip) {
    TBrelvo3StatusButton* button = Panel->AddButton("Email addresses");
    Window.show();
    const std::string longRun = "3.1.0-" + std::string(120, 'x');
    struct TCase {
        std::string Title, Subtitle;
        bool Tip;
    } cases[] = {{"Email addresses", "", false},
                 {"Email addresses", "No new breaches", false},
                 {"New version " + longRun + " available!", "", true},
                 {"Unable to check for updates.", "E: " + longRun, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title + " / " + c.Subtitle);
        button->SetStatusTitle(c.Title);
        button->SetSubtitle(c.Subtitle);
        const QImage image = RenderControlImage(*button);
        SaveShot(image, "status-button-text-" + std::to_string(&c - cases) + ".png");
        // Nothing drawn in the text's right margin: a long word ends with an ellipsis there.
        const int32_t right = Design.WidthPixels() - Design.TextLeftOffsetPixels();
        const QRgb back = image.pixel(right + 1, 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = right + 1; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), back) << x << "," << y;
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), button->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::isVisible(), c.Tip);
        if (c.Tip) {
            EXPECT_EQ(ShownToolTipText().toStdString(),
                      c.Title + (c.Subtitle.empty() ? "" : "\n") + c.Subtitle);
        }
    }
    QToolTip::hideText();
}

// The panel as the window shows it: three buttons in different states.
TEST_F(StatusButtonRenderTest, PanelReferenceImages) {
    const std::set<std::string> kept = {"status-panel-standard-96", "status-panel-critical-192"};
    for (const auto& [styleName, style] : StandardAndCriticalStyles())
        for (const int ppi : {96, 192}) {
            // 192: a 96 pixels per inch screen with twice as many device pixels.
            TScreenResolutionScope screen(96, ppi / 96.0);
            SetMainWindowColor(style.Window.BackgroundColor);
            QWidget window;
            window.resize(880, 300);
            auto panel = TBrelvo3StatusButtonPanel::CreateWithDesignSettings(&window, style.Status);
            TBrelvo3StatusButton* update = panel->AddButton("Checking for updates...");
            TBrelvo3StatusButton* email = panel->AddButton("Email addresses");
            TBrelvo3StatusButton* names = panel->AddButton("User names");
            email->SetProgress(0.25);
            email->SetSubtitle("3 of 4 breaches need a look at them");
            names->SetProgress(1);
            names->SetSubtitle("No new breaches");
            update->SetProgress(0.5);
            window.show();
            QApplication::setActiveWindow(&window);
            names->setFocus();
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(email, &enter);
            QCoreApplication::processEvents();
            // The panel's device pixels, as the screen shows them.
            const QImage image = RenderControlImage(*panel);
            const std::string name =
                std::string("status-panel-") + styleName + "-" + std::to_string(ppi);
            SaveShot(image, name + ".png");
            if (kept.count(name) != 0) {
                EXPECT_TRUE(
                    MatchesReferenceImage(image, TestDataPath("images/" + name + ".png"), 24, 40));
            }
            panel.reset();
        }
}

} // namespace
