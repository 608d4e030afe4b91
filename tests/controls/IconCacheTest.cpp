/*
 * Tests the SVG icon cache. The cache is checked for parsing CSS lengths, for loading nothing for
 * siNone or a zero-height rectangle in Draw, and for parsing each icon once. It must draw into an
 * image that has an active painter, throw and retry on missing resources, fix a bitmap's size at
 * the resolution of first use, and keep a process-wide instance until finalization. A last check
 * measures the table icons' stroke contrast against the standard and the critical backgrounds.
 * TCountingIconCache counts calls to LoadIcon, so a test can tell whether an operation parsed
 * anything.
 */
#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Resources.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Counts the loads, so a test can tell whether an operation parsed anything.
class TCountingIconCache : public TBrelvo3IconCache {
public:
    // Every parse passes through this override, so LoadCount equals the number of parse attempts.
    std::unique_ptr<TBrelvo3SvgDocument> LoadIcon(TBrelvo3Icon icon) override {
        ++LoadCount;
        return TBrelvo3IconCache::LoadIcon(icon);
    }
    int LoadCount = 0;
};

class IconCacheTest : public TGuiScreenTest {};

QImage TransparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(CssLengthTest, ReadsAbsoluteLengthsOnly) {
    const struct {
        const char* Text;
        double Pixels;
    } cases[] = {
        {"24", 24},      {" 24px ", 24},  {"1in", 96},     {"2.54cm", 96},  {"25.4mm", 96},
        {"72pt", 96},    {"1pc", 16},     {"101.6Q", 96},  {"1.5e1", 15},   {"+.5", 0.5},
        {"5.", 5},       {"3 PX", 3},     {"1e", -1},      {"50%", -1},     {"2em", -1},
        {"", -1},        {".", -1},       {"px", -1},      {"12 px x", -1}, {"1.2.3", -1},
        {"١٢", -1},      {"12ü", -1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CssLengthToPixels(QString::fromUtf8(c.Text)), c.Pixels) << c.Text;
}

TEST_F(IconCacheTest, NothingOrAZeroHeightRectangleLoadsNothing) {
    TCountingIconCache cache;
    QImage target = TransparentImage(32, 32);
    cache.Draw(siNone, target, Rect(0, 0, 32, 32));
    // With top and bottom both 10 the rectangle has zero height, and Draw returns without loading.
    cache.Draw(siTableArrowDown, target, Rect(0, 10, 32, 10));
    cache.DrawStretched(siNone, target, Rect(0, 0, 32, 32));
    EXPECT_EQ(cache.LoadCount, 0);
    EXPECT_EQ(OpaquePixels(target), 0);

    cache.DrawStretched(siTableArrowDown, target, Rect(0, 10, 32, 10));
    // DrawStretched, unlike Draw, still loads the icon for a zero-height rectangle.
    EXPECT_EQ(cache.LoadCount, 1);
}

TEST_F(IconCacheTest, EachIconIsParsedOnce) {
    TCountingIconCache cache;
    TBrelvo3SvgDocument& first = cache.GetIcon(siActionDelete);
    TBrelvo3SvgDocument& second = cache.GetIcon(siActionDelete);
    EXPECT_EQ(&first, &second);
    QImage target = TransparentImage(24, 24);
    cache.Draw(siActionDelete, target, Rect(0, 0, 24, 24));
    // The bitmap is made from the already parsed document, so the load count stays at 1.
    cache.GetBitmap(siActionDelete);
    EXPECT_EQ(cache.LoadCount, 1);
    EXPECT_GT(OpaquePixels(target), 0);
}

// A renderer's layer usually has its canvas open (ClearBitmap begins it) when an icon is drawn.
TEST_F(IconCacheTest, DrawsIntoAnImageThatIsBeingPainted) {
    TBrelvo3IconCache cache;
    QImage target = TransparentImage(32, 32);
    QPainter canvas(&target);
    canvas.fillRect(QRect(0, 0, 32, 2), Qt::red);
    // The icon is drawn while the canvas still paints the same image, and the red bands drawn
    // before and after must both survive.
    cache.Draw(siActionDelete, target, Rect(4, 4, 28, 28));
    canvas.fillRect(QRect(0, 30, 32, 2), Qt::red);
    canvas.end();
    // 2 * 2 * 32 counts the two red bands of 2 rows by 32 columns; at least 20 more pixels must
    // come from the icon.
    EXPECT_GT(OpaquePixels(target), 2 * 2 * 32 + 20);
    EXPECT_EQ(target.pixel(0, 31), qRgb(255, 0, 0));
}

TEST_F(IconCacheTest, MissingResourceRaisesAndIsTriedAgain) {
    TCountingIconCache cache;
    EXPECT_THROW(cache.GetIcon(siIndividual), EResNotFound);
    EXPECT_THROW(cache.GetBitmap(static_cast<TBrelvo3Icon>(26)), EResNotFound);
    // Numbers past the last icon with a resource are missing resources too.
    for (int index : {32, 40, Brelvo3IconCount - 1}) {
        ASSERT_NE(SBrelvo3IconResourceNames[index], nullptr) << index;
        EXPECT_THROW(cache.GetIcon(static_cast<TBrelvo3Icon>(index)), EResNotFound) << index;
    }
    QImage target = TransparentImage(8, 8);
    EXPECT_THROW(cache.Draw(siIndividual, target, Rect(0, 0, 8, 8)), EResNotFound);
    // Six loads: two before the loop, three in it and one from Draw. A failed load caches nothing,
    // so each attempt parses again.
    EXPECT_EQ(cache.LoadCount, 6);
}

TEST_F(IconCacheTest, BitmapFollowsTheResolutionOfFirstUse) {
    // The bitmap is 24 pixels at 96 pixels per inch and scales with resolution, so 144 gives 24 *
    // 144 / 96 = 36.
    const struct { int PixelsPerInch, Size; } cases[] = {{96, 24}, {144, 36}};
    for (const auto& c : cases) {
        SetScreenPixelsPerInchOverride(c.PixelsPerInch, c.PixelsPerInch);
        TBrelvo3IconCache cache;
        const QImage* bitmap = cache.GetBitmap(siStatusCheckmark);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->size(), QSize(c.Size, c.Size)) << c.PixelsPerInch;
        EXPECT_GT(OpaquePixels(*bitmap), 0);
        // Made once: a later change of resolution does not redo it.
        SetScreenPixelsPerInchOverride(192, 192);
        EXPECT_EQ(cache.GetBitmap(siStatusCheckmark)->size(), QSize(c.Size, c.Size));
    }
}

TEST_F(IconCacheTest, EveryIconOfTheTableLoadsAndDraws) {
    TBrelvo3IconCache cache;
    for (int index = siDragAndDropFileScan; index <= siTablerowDelete; ++index) {
        // 26 is skipped, as it has no resource (see the missing-resource test).
        if (index == 26)
            continue;
        const auto icon = static_cast<TBrelvo3Icon>(index);
        const QImage* bitmap = nullptr;
        ASSERT_NO_THROW(bitmap = cache.GetBitmap(icon)) << SBrelvo3IconResourceNames[index];
        ASSERT_NE(bitmap, nullptr) << SBrelvo3IconResourceNames[index];
        // The height is fixed at 24 pixels, while wider icons may exceed 24 in width.
        EXPECT_EQ(bitmap->height(), 24) << SBrelvo3IconResourceNames[index];
        EXPECT_GE(bitmap->width(), 24) << SBrelvo3IconResourceNames[index];
        QImage target = TransparentImage(48, 48);
        cache.DrawStretched(icon, target, Rect(4, 4, 44, 44));
        EXPECT_GT(OpaquePixels(target), 20) << SBrelvo3IconResourceNames[index];
    }
}

TEST_F(IconCacheTest, ProcessWideCacheLivesUntilFinalization) {
    TBrelvo3IconCache& cache = Brelvo3IconCache();
    EXPECT_EQ(&cache, &Brelvo3IconCache());
    cache.GetIcon(siBrelvoHelmvane);
    FinalizeBrelvo3UIIcons();
    InitializeBrelvo3UIIcons();
    EXPECT_NO_THROW(Brelvo3IconCache().GetIcon(siBrelvoHelmvaneNegative));
}

} // namespace

namespace {

// Contrast ratio of two colours by their relative luminance (1:1 to 21:1).
double ContrastRatio(const QColor& a, const QColor& b) {
    // Each sRGB channel is linearised before the channels are weighted into relative luminance.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 bounds the ratio; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(IconCacheTest, TableIconsStandOutOnTheStandardAndTheCriticalBackground) {
    const TColor standard = BuiltInBrelvo3Style().Window.BackgroundColor;
    const TColor critical =
        DeriveBrelvo3Style(BuiltInBrelvo3Style(), ColorsCritical).Window.BackgroundColor;
    for (TBrelvo3Icon icon : {siTableArrowDown, siTableArrowUp, siTablerowDelete}) {
        const QString svg =
            QString::fromUtf8(LoadResourceData("SVGICONS", SBrelvo3IconResourceNames[icon]));
        // The first six-digit stroke colour in the SVG source is taken, and it must reach a
        // contrast of at least 3 on both backgrounds.
        const QRegularExpressionMatch stroke =
            QRegularExpression(QStringLiteral("stroke=\"(#[0-9A-Fa-f]{6})\"")).match(svg);
        ASSERT_TRUE(stroke.hasMatch()) << icon;
        const QColor color(stroke.captured(1));
        for (TColor background : {standard, critical})
            EXPECT_GE(ContrastRatio(color, ColorToQColor(background)), 3.0)
                << SBrelvo3IconResourceNames[icon] << " on " << std::hex << background;
    }
    // A look at them, 24 and 48 pixels, on both backgrounds.
    QImage sheet(3 * 56, 2 * 56, QImage::Format_ARGB32_Premultiplied);
    TBrelvo3IconCache cache;
    QPainter canvas(&sheet);
    int row = 0;
    for (TColor background : {standard, critical}) {
        // Each row is 56 pixels high; the icons are 48 pixels, inset by 4 within each 56-pixel
        // cell.
        canvas.fillRect(0, row * 56, sheet.width(), 56, ColorToQColor(background));
        int column = 0;
        for (TBrelvo3Icon icon : {siTableArrowDown, siTableArrowUp, siTablerowDelete}) {
            cache.Draw(icon, canvas, Bounds(column * 56 + 4, row * 56 + 4, 48, 48));
            ++column;
        }
        ++row;
    }
    canvas.end();
    SaveShot(sheet, "table-icons-standard-critical.png");
}

} // namespace
