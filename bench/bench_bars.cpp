// Cost of an animation step of the button bar and of a menu bar paint at 192 pixels per inch,
// against the floor: the same area filled and the same texts and icons drawn with QPainter
// straight onto the screen, without layers.
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Platform.Gui.Screen.h"

#include <QAction>
#include <benchmark/benchmark.h>

namespace {

constexpr int Ppi = 192;
constexpr TDateTime Millisecond = 1.0 / 86400000;

// A bar on a clock the benchmark holds inside the animation.
class TBenchButtonBar : public TBrelvo3ButtonBar {
public:
    using TBrelvo3ButtonBar::TBrelvo3ButtonBar;
    TDateTime Clock = 46000.5;
    void PaintTo(QImage& image) {
        QPainter canvas(&image);
        Paint(canvas);
    }

protected:
    TDateTime Now() const override { return Clock; }
};

class TBenchMenuBar : public TBrelvo3MenuBar {
public:
    using TBrelvo3MenuBar::TBrelvo3MenuBar;
    void PaintTo(QImage& image) {
        QPainter canvas(&image);
        Paint(canvas);
    }
};

struct TBenchWindow {
    TBenchWindow() {
        SetScreenPixelsPerInchOverride(Ppi, Ppi);
        FinalizeBrelvo3UIIcons();
        Window.resize(880 * Ppi / 96, 495 * Ppi / 96);
    }
    ~TBenchWindow() { SetScreenPixelsPerInchOverride(0, 0); }
    QWidget Window;
};

// Items as a family member with a full bar would have them; the tallest state opens "Tools".
void AddItems(TBrelvo3ButtonBar& bar) {
    const TBrelvo3Icon icons[] = {siActionStart, siActionFix, siActionDelete, siActionCreatePDF};
    for (int i = 0; i < 6; ++i)
        bar.Items().Add("Item " + std::to_string(i), icons[i % 4]);
    TBrelvoButtonBarItem* tools = bar.Items().GetItem(1);
    for (int j = 0; j < 8; ++j)
        tools->SubItems().Add("Sub-item " + std::to_string(j), icons[j % 4]);
}

// One step of collapsing from `state`: the step itself and the paint it asks for.
void RunCollapseSteps(benchmark::State& state, bool withItems, bool fromSubMenu) {
    TBenchWindow window;
    TBenchButtonBar bar(&window.Window);
    if (withItems)
        AddItems(bar);
    if (fromSubMenu)
        bar.ExpandSubMenu(1);
    else
        bar.Expand();
    bar.Clock += 200 * Millisecond;
    bar.AnimateButtonBar();
    // The bar as it showed before it collapses: its state painted once onto the screen, so the
    // steps measure what a collapse costs, not the first paint of a new bar onto a new screen.
    QImage screen(bar.size(), QImage::Format_ARGB32_Premultiplied);
    bar.PaintTo(screen);
    const TDateTime start = bar.Clock;
    bar.Collapse();
    int step = 0;
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        bar.Clock = start + (10 + (step++ % 8) * 10) * Millisecond;
        bar.AnimateButtonBar();
        bar.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["height"] = bar.height();
}

void BM_ButtonBarCollapseStepFromSubMenu(benchmark::State& state) {
    RunCollapseSteps(state, true, true);
}
BENCHMARK(BM_ButtonBarCollapseStepFromSubMenu)->Unit(benchmark::kMicrosecond);

void BM_ButtonBarCollapseStepFromExpanded(benchmark::State& state) {
    RunCollapseSteps(state, true, false);
}
BENCHMARK(BM_ButtonBarCollapseStepFromExpanded)->Unit(benchmark::kMicrosecond);

// The bar as this product has it: no items, expanded by hovering.
void BM_ButtonBarCollapseStepWithoutItems(benchmark::State& state) {
    RunCollapseSteps(state, false, false);
}
BENCHMARK(BM_ButtonBarCollapseStepWithoutItems)->Unit(benchmark::kMicrosecond);

// The once-a-second repaint of a settled page view, the bar as the product shows it.
void BM_ButtonBarPageViewRefresh(benchmark::State& state) {
    TBenchWindow window;
    TBenchButtonBar bar(&window.Window);
    bar.SetCloseButtonAvailable(true);
    bar.ShowPageView("Brelvo Helmvane - Breached services");
    bar.Clock += 200 * Millisecond;
    QImage screen(bar.size(), QImage::Format_ARGB32_Premultiplied);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        bar.AnimateButtonBar();
        bar.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_ButtonBarPageViewRefresh)->Unit(benchmark::kMicrosecond);

void BM_MenuBarHoverRepaint(benchmark::State& state) {
    TBenchWindow window;
    QAction settings("Settings"), help("Help");
    TBenchMenuBar bar(&window.Window, {&settings, &help}, TBrelvoMenuBarDesignSettings{});
    bar.SetBrelvoIcon(siBrelvoHelmvane);
    QImage screen(bar.size(), QImage::Format_ARGB32_Premultiplied);
    bar.PaintTo(screen);
    int step = 0;
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        bar.SetItemIndexHovered(step++ % 2);
        bar.PaintTo(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_MenuBarHoverRepaint)->Unit(benchmark::kMicrosecond);

// Floor: a bar's area filled and its texts and icons drawn straight onto the screen with the
// bar's font, as a paint without layers would; arguments: height, number of captions and icons.
void BM_FloorDrawBar(benchmark::State& state) {
    TBenchWindow window;
    const int height = static_cast<int>(state.range(0)), items = static_cast<int>(state.range(1));
    const TBrelvoButtonBarDesignSettings design;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(design.Font);
    const int icon = design.IconHeightPixels();
    const QImage* glyph = Brelvo3IconCache().GetBitmap(siActionStart);
    QImage screen(1760, height, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        QPainter canvas(&screen);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.fillRect(screen.rect(), QColor(0xF0, 0xF5, 0xF5));
        canvas.fillRect(QRect(0, height - 8, 1760, 8), QColor(0xE0, 0xE0, 0xE0));
        canvas.setFont(font);
        canvas.setPen(QColor(0x52, 0x52, 0x54));
        for (int i = 0; i < items; ++i) {
            const QRect cell((i % 6) * 292, (i / 6) * 262 + (step++ % 8), 292, 262);
            canvas.drawImage(QRect(cell.center().x() - icon / 2, cell.top() + 100, icon, icon),
                             *glyph);
            canvas.drawText(cell.adjusted(0, 0, 0, -10), Qt::AlignHCenter | Qt::AlignBottom,
                            "Item " + QString::number(i));
        }
        canvas.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
// Collapsing from the sub-menu (two rows of sub-items, six items), from the expanded bar, the
// page view (one title) and the menu bar (two items and the logo).
BENCHMARK(BM_FloorDrawBar)
    ->Args({906, 14})
    ->Args({322, 6})
    ->Args({322, 0})
    ->Args({104, 1})
    ->Args({84, 3})
    ->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"button bar collapse step from the sub-menu, 192 dpi",
                    "BM_ButtonBarCollapseStepFromSubMenu", "BM_FloorDrawBar/906/14", 2});
    AddBenchTarget({"button bar collapse step from expanded, 192 dpi",
                    "BM_ButtonBarCollapseStepFromExpanded", "BM_FloorDrawBar/322/6", 2});
    AddBenchTarget({"button bar collapse step without items, 192 dpi",
                    "BM_ButtonBarCollapseStepWithoutItems", "BM_FloorDrawBar/322/0", 2});
    AddBenchTarget({"button bar page-view refresh, 192 dpi", "BM_ButtonBarPageViewRefresh",
                    "BM_FloorDrawBar/104/1", 2});
    AddBenchTarget(
        {"menu bar hover repaint, 192 dpi", "BM_MenuBarHoverRepaint", "BM_FloorDrawBar/84/3", 2});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
