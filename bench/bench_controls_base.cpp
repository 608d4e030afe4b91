// Paint cost of the layer scheme and of drawing icons from the cache, at device pixel ratios 1
// and 2, against floors doing the same work plainly: the same texts drawn straight onto the
// screen, the same SVG rendered by a bare renderer, a plain HSL pass over the icon's pixels.
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Icons.h"
#include "Platform.Gui.Resources.h"
#include "Platform.Gui.Screen.h"

#include <QSvgRenderer>
#include <benchmark/benchmark.h>

namespace {

// Fills the base layer with rows of text, the overlay with one focused text.
class TBenchRenderer : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class() {
        static const TBrelvo3BitmapCreatorClassOf<TBenchRenderer> descriptor;
        return descriptor;
    }
    void Update(bool baseBitmapInvalid) override {
        TBrelvo3ControlBitmapCreator::Update(baseBitmapInvalid);
        TBrelvoFontDesignSettings font;
        font.FontName = "Work Sans";
        font.FontSize = 12;
        font.FontColor = 0x545252;
        font.FontFocusedColor = 0xFF9600;
        if (baseBitmapInvalid) {
            ClearBitmap();
            for (int row = 0; row < 16; ++row)
                DrawBrelvoTextRect(Row(row), "A breached service, row", font, taLeftJustify,
                                   tlCenter, false, false, false, true);
        }
        ClearOverlayBitmap();
        DrawBrelvoTextRect(Row(0), "A breached service, row", font, taLeftJustify, tlCenter, true,
                           false, false, true);
    }
    // A row of text in device pixels, laid out as a control does: scaled from 96 per inch.
    static TRect Row(int row, double ratio) {
        const auto px = [ratio](int length) { return NearestInt(length * ratio); };
        return Bounds(px(40), px(10 + 28 * row), px(800), px(28));
    }
    TRect Row(int row) const { return Row(row, DevicePixelRatio()); }

protected:
    void CalculateRectangles() override {}
};

class TBenchControl : public TCustomBrelvoBGRAControl {
public:
    TBenchControl() : TCustomBrelvoBGRAControl(Descriptor()) { resize(880, 495); }
    static const TCustomBrelvoBGRAControlClass& Descriptor() {
        static const TCustomBrelvoBGRAControlClassOf<TBenchRenderer> descriptor;
        return descriptor;
    }
    void PaintTo(QImage& image) {
        QPainter canvas(&image);
        Paint(canvas);
    }

protected:
    void AssignRuntimeProperties() override {}
};

// The screen a control of 880 x 495 logical pixels paints on at the ratio of the benchmark.
QImage ScreenFor(double ratio) {
    QImage screen(NearestInt(880 * ratio), NearestInt(495 * ratio),
                  QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(ratio);
    return screen;
}

double RatioOf(const benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    SetScreenDevicePixelRatioOverride(ratio);
    SetScreenPixelsPerInchOverride(NearestInt(96 * ratio), NearestInt(96 * ratio));
    return ratio;
}

// Floor: the background filled and the same 17 texts drawn straight onto the screen, in the
// control's device pixels with its font (whose pixel size already follows the resolution) and
// painter hints, each clipped to its rectangle.
void BM_FloorDrawTexts(benchmark::State& state) {
    const double ratio = RatioOf(state);
    QImage screen = ScreenFor(ratio);
    TBrelvoFontDesignSettings design;
    design.FontName = "Work Sans";
    design.FontSize = 12;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(design);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        screen.setDevicePixelRatio(1);
        QPainter canvas(&screen);
        canvas.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                              QPainter::SmoothPixmapTransform);
        canvas.fillRect(screen.rect(), QColor(0xF0, 0xF5, 0xF5));
        canvas.setFont(font);
        // Each text clipped to its rectangle, as the control draws it.
        const auto text = [&](int row, const QColor& color) {
            const QRect rect = TBenchRenderer::Row(row, ratio).ToQRect();
            canvas.setPen(color);
            canvas.setClipRect(rect);
            canvas.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, "A breached service, row");
        };
        for (int row = 0; row < 16; ++row)
            text(row, QColor(0x52, 0x52, 0x54));
        text(0, QColor(0x00, 0x96, 0xFF));
        canvas.end();
        screen.setDevicePixelRatio(ratio);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_FloorDrawTexts)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PaintWithCachedBaseLayer(benchmark::State& state) {
    QImage screen = ScreenFor(RatioOf(state));
    TBenchControl control;
    control.PaintTo(screen);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        control.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PaintWithCachedBaseLayer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PaintWithBaseLayerRedrawn(benchmark::State& state) {
    QImage screen = ScreenFor(RatioOf(state));
    TBenchControl control;
    // Shown once, as a control is before its base is invalidated: the loop measures redraws,
    // not the first paint of a new control onto a new screen.
    control.PaintTo(screen);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        control.InvalidateBaseBitmap();
        control.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PaintWithBaseLayerRedrawn)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DrawCachedIcon(benchmark::State& state) {
    RatioOf(state);
    QImage target(48, 48, QImage::Format_ARGB32_Premultiplied);
    QPainter canvas(&target);
    canvas.setRenderHint(QPainter::Antialiasing);
    Brelvo3IconCache().GetIcon(siActionDelete);
    TBenchPageFaults faults(state);
    for (auto _ : state)
        Brelvo3IconCache().Draw(siActionDelete, canvas, Rect(12, 12, 36, 36));
}
BENCHMARK(BM_DrawCachedIcon)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ColorizeIcon(benchmark::State& state) {
    RatioOf(state);
    const QImage icon = *Brelvo3IconCache().GetBitmap(siActionStart);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        QImage copy = icon.copy();
        TBrelvo3ControlBitmapCreator::ColorizeIcon(copy, 0xFFC800);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_ColorizeIcon)->Arg(1)->Unit(benchmark::kMicrosecond);

// Floor of the icon draw: the same SVG, parsed once by a bare renderer, rendered into the same
// rectangle.
void BM_FloorRenderParsedSvg(benchmark::State& state) {
    RatioOf(state);
    QImage target(48, 48, QImage::Format_ARGB32_Premultiplied);
    QSvgRenderer renderer(LoadResourceData("SVGICONS", SBrelvo3IconResourceNames[siActionDelete]));
    QPainter canvas(&target);
    canvas.setRenderHint(QPainter::Antialiasing);
    TBenchPageFaults faults(state);
    for (auto _ : state)
        renderer.render(&canvas, QRectF(12, 12, 24, 24));
}
BENCHMARK(BM_FloorRenderParsedSvg)->Arg(1)->Unit(benchmark::kMicrosecond);

// Floor of the colouring: a copy of the icon and one plain pass that gives each pixel the
// target's hue and saturation through Qt's own HSL conversion, keeping lightness and alpha.
void BM_FloorRecolourPixelsInHsl(benchmark::State& state) {
    RatioOf(state);
    const QImage icon = *Brelvo3IconCache().GetBitmap(siActionStart);
    const QColor target = QColor(0x00, 0xC8, 0xFF).toHsl();
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        QImage copy = icon.copy();
        for (int y = 0; y < copy.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
            for (int x = 0; x < copy.width(); ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                const QColor hsl = QColor::fromRgba(qUnpremultiply(line[x])).toHsl();
                line[x] = qPremultiply(QColor::fromHslF(target.hslHueF(), target.hslSaturationF(),
                                                        hsl.lightnessF(), hsl.alphaF())
                                           .rgba());
            }
        }
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_FloorRecolourPixelsInHsl)->Arg(1)->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool Targets = [] {
    for (const char* ratio : {"1", "2"}) {
        const std::string floor = std::string("BM_FloorDrawTexts/") + ratio;
        AddBenchTarget({std::string("paint with the cached base layer, ratio ") + ratio,
                        std::string("BM_PaintWithCachedBaseLayer/") + ratio, floor, 0, 1, "us"});
        AddBenchTarget({std::string("paint with the base layer redrawn, ratio ") + ratio,
                        std::string("BM_PaintWithBaseLayerRedrawn/") + ratio, floor, 0, 2, "us"});
    }
    AddBenchTarget({"icon drawn from the cache", "BM_DrawCachedIcon/1", "BM_FloorRenderParsedSvg/1",
                    0, 2, "us"});
    AddBenchTarget(
        {"icon coloured", "BM_ColorizeIcon/1", "BM_FloorRecolourPixelsInHsl/1", 0, 2, "us"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
