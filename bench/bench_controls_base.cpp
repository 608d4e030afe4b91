// Paint cost of the layer scheme and of drawing icons from the cache, at device pixel ratios 1
// and 2, against the floor of any repaint of the same area: fill a layer, copy it to the screen.
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Icons.h"
#include "Platform.Gui.Screen.h"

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
                DrawBrelvoTextRect(Bounds(40, 10 + 28 * row, 800, 28), "A breached service, row",
                                   font, taLeftJustify, tlCenter, false, false, false, true);
        }
        ClearOverlayBitmap();
        DrawBrelvoTextRect(Bounds(40, 10, 800, 28), "A breached service, row", font, taLeftJustify,
                           tlCenter, true, false, false, true);
    }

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

void BM_FloorFillAndCopy(benchmark::State& state) {
    QImage screen = ScreenFor(RatioOf(state));
    MeasureFillAndCopy(state, screen);
}
BENCHMARK(BM_FloorFillAndCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PaintWithCachedBaseLayer(benchmark::State& state) {
    QImage screen = ScreenFor(RatioOf(state));
    TBenchControl control;
    control.PaintTo(screen);
    for (auto _ : state) {
        control.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PaintWithCachedBaseLayer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PaintWithBaseLayerRedrawn(benchmark::State& state) {
    QImage screen = ScreenFor(RatioOf(state));
    TBenchControl control;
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
    for (auto _ : state)
        Brelvo3IconCache().Draw(siActionDelete, canvas, Rect(12, 12, 36, 36));
}
BENCHMARK(BM_DrawCachedIcon)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ColorizeIcon(benchmark::State& state) {
    RatioOf(state);
    const QImage icon = *Brelvo3IconCache().GetBitmap(siActionStart);
    for (auto _ : state) {
        QImage copy = icon.copy();
        TBrelvo3ControlBitmapCreator::ColorizeIcon(copy, 0xFFC800);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_ColorizeIcon)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
