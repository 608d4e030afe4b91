// One animation frame of the wheel (runtime values handed over, base and overlay drawn, layers
// combined and copied to the screen) at 96 and 192 pixels per inch, beside the floor: the same
// ring drawn plainly with QPainter (a conical gradient, the same three status cuts) and copied.
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Platform.Gui.Screen.h"

#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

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
    TBenchPageFaults faults(state);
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

// The first frame of a new wheel, as at start-up: the renderer made and sized, its size-dependent
// images built, one frame drawn, combined and copied to the screen.
void BM_WheelFirstFrame(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    SetScreenPixelsPerInchOverride(ppi, ppi);
    const TBrelvoWheelDesignSettings design;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TickMode = tmContinuous;
    const int size = design.DiameterPixels();
    QImage screen(size, size, QImage::Format_ARGB32_Premultiplied);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        TBrelvo3WheelBitmapCreator renderer;
        renderer.SetRuntimeSettings(runtime);
        renderer.SetDesignSettings(design);
        renderer.SetControl(size, size);
        renderer.Update(true);
        renderer.CombineBitmaps();
        QPainter canvas(&screen);
        canvas.drawImage(0, 0, renderer.CombinedBitmap());
        canvas.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    SetScreenPixelsPerInchOverride(0, 0);
}
BENCHMARK(BM_WheelFirstFrame)->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

// The floor: a ring of the wheel's size and width, its completed part filled with a conical
// gradient and the rest plain, the status cuts cleared out of it, copied to the screen.
void BM_FloorGradientRing(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    SetScreenPixelsPerInchOverride(ppi, ppi);
    const TBrelvoWheelDesignSettings design;
    const int size = design.DiameterPixels();
    const double width = design.OuterProgressWidthPixels(), cut = design.StatusTickWidthPixels();
    SetScreenPixelsPerInchOverride(0, 0);
    const QPointF centre(size / 2.0, size / 2.0);
    const QRectF outer(0, 0, size, size);
    QPainterPath ring;
    ring.addEllipse(outer);
    ring.addEllipse(outer.adjusted(width, width, -width, -width));
    QImage layer(size, size, QImage::Format_ARGB32_Premultiplied);
    QImage screen(size, size, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        const double progress = (frame % 100) / 100.0 * 0.75 + 0.01;
        ++frame;
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ring, QColor(0xE0, 0xE0, 0xE0));
        QConicalGradient gradient(centre, 270);
        gradient.setColorAt(0, QColor(0x00, 0x96, 0xFF));
        gradient.setColorAt(progress, QColor(0x00, 0xC8, 0x64));
        QPainterPath completed;
        completed.moveTo(centre);
        completed.arcTo(outer, 270, -360 * progress);
        completed.closeSubpath();
        painter.setClipPath(completed);
        painter.fillPath(ring, gradient);
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::transparent, cut));
        for (const double angle : {270.0, 30.0, 150.0}) // 6, 2 and 10 o'clock
            painter.drawLine(centre, centre + QPointF(size * std::cos(angle * M_PI / 180) / 2,
                                                      -size * std::sin(angle * M_PI / 180) / 2));
        painter.end();
        QPainter canvas(&screen);
        canvas.drawImage(0, 0, layer);
        canvas.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_FloorGradientRing)->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool Targets = [] {
    for (const char* frame : {"BM_WheelAnimationFrame", "BM_WheelSpinFrame"})
        for (const int ppi : {96, 192})
            AddBenchTarget({std::string(std::strstr(frame, "Spin") ? "wheel spin frame, "
                                                                   : "wheel animation frame, ") +
                                std::to_string(ppi) + " dpi",
                            std::string(frame) + "/" + std::to_string(ppi),
                            "BM_FloorGradientRing/" + std::to_string(ppi), ppi == 96 ? 4.0 : 10.0});
    // A new wheel's first frame builds what later frames reuse; it may cost a few frames.
    for (const int ppi : {96, 192})
        AddBenchTarget({"wheel's first frame, " + std::to_string(ppi) + " dpi",
                        "BM_WheelFirstFrame/" + std::to_string(ppi),
                        "BM_FloorGradientRing/" + std::to_string(ppi), 0, 3});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
