// One animation frame of the wheel (runtime values handed over, base and overlay drawn, layers
// combined and copied to the screen) at 96 and 192 pixels per inch, beside the floor: a plain
// fill and copy of an image of the same size.
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Platform.Gui.Screen.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void RunFrames(benchmark::State& state, TBrelvo3WheelTickMode tickMode) {
    const int ppi = static_cast<int>(state.range(0));
    SetScreenPixelsPerInchOverride(ppi, ppi);
    const TBrelvoWheelDesignSettings design;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TickMode = tickMode;
    runtime.TextMode = txmLevel;
    runtime.Title = "75%";
    runtime.Subtitle = "Security Level";
    TBrelvo3WheelBitmapCreator renderer;
    renderer.SetRuntimeSettings(runtime);
    renderer.SetDesignSettings(design);
    const int size = design.DiameterPixels();
    renderer.SetControl(size, size);
    QImage screen(size, size, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        // Each frame moves the ring on, as the animation does.
        runtime.OuterProgress = (frame % 100) / 100.0 * 0.75 + 0.01;
        runtime.ContinuousPosition = (frame % 100) / 100.0;
        ++frame;
        renderer.SetRuntimeSettings(runtime);
        renderer.Update(true);
        renderer.CombineBitmaps();
        QPainter canvas(&screen);
        canvas.drawImage(0, 0, renderer.CombinedBitmap());
        canvas.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    SetScreenPixelsPerInchOverride(0, 0);
}

void BM_WheelAnimationFrame(benchmark::State& state) {
    RunFrames(state, tmStatus);
}
BENCHMARK(BM_WheelAnimationFrame)->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

void BM_WheelSpinFrame(benchmark::State& state) {
    RunFrames(state, tmContinuous);
}
BENCHMARK(BM_WheelSpinFrame)->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

// The floor: fill an image of the wheel's size and copy it to the screen.
void BM_FloorPlainFill(benchmark::State& state) {
    const int size = static_cast<int>(282 * state.range(0) / 96);
    QImage screen(size, size, QImage::Format_ARGB32_Premultiplied);
    MeasureFillAndCopy(state, screen);
}
BENCHMARK(BM_FloorPlainFill)->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
