/*
 * Checks that the control base draws in device pixels. A probe renderer places a bar, an icon and
 * a text by getter lengths that are fractions of a reference window. Drawn at ratio 2, the probe
 * must match the probe drawn at 192 pixels per inch, pixel for pixel. The tests also check that
 * layers are sized in device pixels and that mouse positions map to device pixels. QtScalingTest
 * relaunches this executable with environment variables so that QtScalingChild.DrawProbe draws
 * under Qt's own scaling and saves a PNG for comparison. The fixture sets a known window colour
 * and restores the old one afterwards.
 */
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Icons.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lengths from the design records' getters: fractions of the 880 x 495 reference window.
struct TProbeDesign : TBrelvoDesignSettings {
    // Each length is a fraction of the 880 x 495 reference. At ratio 1.5, Top gives 15 device
    // pixels.
    int32_t Left() const { return WPixels(20.0 / 880); }
    int32_t Top() const { return HPixels(10.0 / 495); }
    int32_t BarHeight() const { return HPixels(3.0 / 495); }
    int32_t IconSize() const { return HPixels(24.0 / 495); }
};

// Draws a getter-placed bar, an icon and a text; the hovered overlay frames the bar.
class TProbeRenderer : public TBrelvo3ControlBitmapCreator {
public:
    // The function-local static creates the descriptor once, on the first call.
    static const TBrelvo3ControlBitmapCreatorClass& Class() {
        static const TBrelvo3BitmapCreatorClassOf<TProbeRenderer> descriptor;
        return descriptor;
    }

    // The base layer is redrawn only when it is invalid, but the overlay is cleared and the text
    // drawn on every update.
    void Update(bool baseBitmapInvalid) override {
        TProbeDesign ds;
        if (baseBitmapInvalid) {
            ClearBitmap();
            // The bar spans the width minus a left margin on both sides; its right end is checked
            // in the layers test.
            Canvas(lyBase).fillRect(
                QRect(ds.Left(), ds.Top(), Width() - 2 * ds.Left(), ds.BarHeight()),
                QColor(0x00, 0x96, 0xFF));
            Brelvo3IconCache().Draw(siActionDelete, Canvas(lyBase),
                                    Bounds(ds.Left(), ds.Top() * 2, ds.IconSize(), ds.IconSize()));
        }
        ClearOverlayBitmap();
        TBrelvoFontDesignSettings font;
        font.FontName = "Work Sans";
        font.FontSize = 14;
        font.FontColor = 0x545252;
        // The text box starts to the right of the icon and takes the remaining width, less a third
        // margin.
        DrawBrelvoTextRect(Bounds(ds.Left() * 2 + ds.IconSize(), ds.Top() * 2,
                                  Width() - ds.IconSize() - ds.Left() * 3, ds.IconSize()),
                           "Brelvo Helmvane", font, taLeftJustify, tlCenter, false, false, true,
                           true);
    }

protected:
    // Left empty because Update places everything directly from the getters.
    void CalculateRectangles() override {}
};

class TProbeControl : public TCustomBrelvoBGRAControl {
public:
    static const TCustomBrelvoBGRAControlClass& ControlClass() {
        static const TCustomBrelvoBGRAControlClassOf<TProbeRenderer> descriptor;
        return descriptor;
    }
    // The descriptor tells the base class to create a TProbeRenderer as its bitmap creator.
    TProbeControl() : TCustomBrelvoBGRAControl(ControlClass()) {}
    void AssignRuntimeProperties() override {}

    QPoint LastPress;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The point is stored in device coordinates so the test can check the mapping.
        LastPress = DevicePoint(event->position());
    }
};

// A 160 x 48 logical probe drawn with the screen's ratio, or one of 320 x 96 at ratio 1.
QImage DrawProbe(int logicalWidth, int logicalHeight) {
    TProbeControl control;
    control.SetBounds(0, 0, logicalWidth, logicalHeight);
    return RenderControlImage(control);
}

class HighResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldWindowColor = MainWindowColor();
        // A known window colour lets the tests compare background pixels exactly.
        SetMainWindowColor(0xF5F5F0);
    }
    void TearDown() override { SetMainWindowColor(FOldWindowColor); }

private:
    TColor FOldWindowColor = clNone;
};

int DifferentPixels(const QImage& a, const QImage& b) {
    // -1 marks a size mismatch, which can never pass as zero differences.
    if (a.size() != b.size())
        return -1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++different;
    return different;
}

TEST_F(HighResolutionTest, RatioTwoDrawsWhatTwiceTheResolutionDraws) {
    QImage atRatio;
    {
        TScreenResolutionScope screen(96, 2.0);
        atRatio = DrawProbe(160, 48);
    }
    QImage atPpi;
    {
        TScreenResolutionScope screen(192, 1.0);
        atPpi = DrawProbe(320, 96);
    }
    ASSERT_EQ(atRatio.size(), QSize(320, 96));
    // 160 x 48 logical at ratio 2 must equal 320 x 96 at 192 pixels per inch and ratio 1, with no
    // differing pixel.
    EXPECT_EQ(DifferentPixels(atRatio, atPpi), 0);
    SaveShot(atRatio, "control-base-ratio2.png");
    SaveShot(DrawProbe(160, 48), "control-base-96.png");
}

TEST_F(HighResolutionTest, LayersAreInDevicePixelsAndMatchTheGetters) {
    TScreenResolutionScope screen(96, 1.5);
    TProbeDesign ds;
    ASSERT_EQ(ds.Top(), 15); // 10 reference rows at 144 device pixels per inch
    TProbeControl control;
    control.SetBounds(0, 0, 160, 48);
    const QImage image = RenderControlImage(control);
    ASSERT_EQ(image.size(), QSize(240, 72));
    EXPECT_EQ(control.BitmapCreator()->Bitmap().size(), QSize(240, 72));
    EXPECT_EQ(control.BitmapCreator()->CombinedBitmap().devicePixelRatio(), 1.5);
    // The bar lies exactly on the getters' rows and columns, no pixel off.
    const QRgb bar = qRgb(0x00, 0x96, 0xFF);
    // TColor keeps red in its low byte, so 0xF5F5F0 becomes red F0, green F5, blue F5.
    const QRgb window = qRgb(0xF0, 0xF5, 0xF5);
    EXPECT_EQ(image.pixel(ds.Left(), ds.Top()), bar);
    EXPECT_EQ(image.pixel(ds.Left() - 1, ds.Top()), window);
    EXPECT_EQ(image.pixel(ds.Left(), ds.Top() - 1), window);
    EXPECT_EQ(image.pixel(ds.Left(), ds.Top() + ds.BarHeight() - 1), bar);
    EXPECT_EQ(image.pixel(ds.Left(), ds.Top() + ds.BarHeight()), window);
    // The image is 240 device pixels wide, so the bar ends one pixel before 240 - Left.
    EXPECT_EQ(image.pixel(240 - ds.Left() - 1, ds.Top()), bar);
    EXPECT_EQ(image.pixel(240 - ds.Left(), ds.Top()), window);

    // A click at logical (10, 20) hits device pixel (15, 30).
    SendMouse(control, QEvent::MouseButtonPress, QPointF(10, 20));
    EXPECT_EQ(control.LastPress, QPoint(15, 30));
}

TEST_F(HighResolutionTest, ScrollingContentIsInDevicePixels) {
    TScreenResolutionScope screen(96, 2.0);
    QWidget parent;
    parent.resize(100, 50);
    TProbeControl probe; // the probe does not scroll; its layer is the client size
    probe.SetBounds(0, 0, 100, 50);
    // 100 x 50 logical at ratio 2 gives a 200 x 100 layer.
    EXPECT_EQ(probe.LayerSize(), QSize(200, 100));
}

// Runs this program again under Qt's own scaling (QT_SCALE_FACTOR) and compares what it draws
// with the same probe drawn here at the equivalent resolution.
class QtScalingTest : public HighResolutionTest {
protected:
    // The scale factor reaches the child only through its environment. The child writes its image
    // to the path in BRELVO_TEST_PROBE_OUT, and this side reads it back after the child exits. The
    // temporary folder lasts until return, which is long enough for the read.
    QImage DrawInChild(const char* scaleFactor, const std::string& test) {
        QTemporaryDir folder;
        const QString shot = folder.filePath("probe.png");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRELVO_TEST_SCALE_FACTOR", scaleFactor);
        environment.insert("BRELVO_TEST_PROBE_OUT", shot);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromStdString("--gtest_filter=QtScalingChild." + test)});
        // The child gets up to 120 seconds. On a non-zero exit, its standard output is shown with
        // the failure.
        EXPECT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        // If the child wrote nothing, the image is null and the size assertion that follows fails.
        return QImage(shot).convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(QtScalingTest, ScaleFactorTwoEqualsTwiceTheResolution) {
    const QImage scaled = DrawInChild("2", "DrawProbe");
    QImage atPpi;
    {
        TScreenResolutionScope screen(192, 1.0);
        atPpi = DrawProbe(320, 96);
    }
    ASSERT_EQ(scaled.size(), QSize(320, 96));
    EXPECT_EQ(DifferentPixels(scaled, atPpi), 0);
    SaveShot(scaled, "control-base-qt-scale-2.png");
}

TEST_F(QtScalingTest, ScaleFactorOneAndAHalfKeepsTheGetters) {
    const QImage scaled = DrawInChild("1.5", "DrawProbe");
    QImage expected;
    {
        TScreenResolutionScope screen(96, 1.5);
        expected = DrawProbe(160, 48);
    }
    ASSERT_EQ(scaled.size(), QSize(240, 72));
    EXPECT_EQ(DifferentPixels(scaled, expected), 0);
}

// The child's half: draws the probe through the screen's own scaling, as a window would show it.
TEST(QtScalingChild, DrawProbe) {
    const char* out = std::getenv("BRELVO_TEST_PROBE_OUT");
    // In a normal run the variable is unset and the test is skipped.
    if (!out)
        GTEST_SKIP() << "runs as the child of QtScalingTest";
    SetMainWindowColor(0xF5F5F0);
    TProbeControl control;
    control.SetBounds(0, 0, 160, 48);
    const double ratio = ScreenDevicePixelRatio();
    EXPECT_GT(ratio, 1.0);
    // The reported resolution is 96 times the ratio, rounded; for example 144 at 1.5.
    EXPECT_EQ(ScreenPixelsPerInchY(), static_cast<int>(std::lround(96 * ratio)));
    QImage image = control.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Resetting the ratio to 1 makes the saved image's size count device pixels, as the parent
    // compares.
    image.setDevicePixelRatio(1.0);
    ASSERT_TRUE(SaveImagePng(image, out));
}

} // namespace
