// The table's layout, one scroll step and the memory of a long table, each with a floor measured
// in the same run: the raw text measurement and the raw copy of one view to the screen.

#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.Gui.Screen.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <array>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <memory>

namespace {

struct TRow {
    std::string Title, Date, Count;
};

// The recorded list of all breaches: title, breach date and affected accounts.
const std::vector<TRow>& Breaches() {
    static const std::vector<TRow> rows = [] {
        std::ifstream file(BRELVO_TEST_DATA_DIR "/hibp/breaches_v3_2025-02-25_escaped.json",
                           std::ios::binary);
        THaveIBeenPawnedBreachedSites sites("http://127.0.0.1:1");
        sites.ParseData(file);
        std::vector<TRow> result;
        for (const auto& record : sites.Records())
            result.push_back({record->Title, "2020-01-01", std::to_string(record->PwnCount)});
        return result;
    }();
    return rows;
}

// `count` rows taken round from the breach list: a fitted title column and two fixed ones.
void Fill(TBrelvo3Table& table, size_t count, bool endUpdate = true) {
    const std::vector<TRow>& breaches = Breaches();
    const int ppi = ScreenPixelsPerInchY();
    table.BeginUpdate();
    table.Headers().Clear();
    table.Headers().AddHeader("Service", ColumnWidthFit, haLeft);
    table.Headers().AddHeader("Date", 120 * ppi / 96, haLeft);
    table.Headers().AddHeader("Accounts", 160 * ppi / 96, haRight);
    table.Data().Clear();
    TBrelvo3TableDataCategory* category = table.Data().AddCategory("Breached services");
    category->SetCollapsible(false);
    for (size_t i = 0; i < count; ++i) {
        const TRow& row = breaches[i % breaches.size()];
        // Distinct texts, as a real list has.
        const std::string title = i < breaches.size() ? row.Title : row.Title + std::to_string(i);
        category->AddEntry()->Items().Assign({title, row.Date, row.Count});
    }
    category->SetOpened(true);
    if (endUpdate)
        table.EndUpdate();
}

// Cold: the end of a screen's update bracket over a new table (every text measured once, then
// the layout passes of the height calculation). Warm: one more layout pass.
void Layout(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const bool warm = state.range(1) != 0;
    SetScreenPixelsPerInchOverride(96, 96);
    std::unique_ptr<TBrelvo3Table> table = std::make_unique<TBrelvo3Table>();
    table->resize(880, 500);
    Fill(*table, rows);
    for (auto _ : state) {
        if (warm) {
            benchmark::DoNotOptimize(table->Renderer().GetControlHeight());
            continue;
        }
        state.PauseTiming();
        table = std::make_unique<TBrelvo3Table>();
        table->resize(880, 500);
        Fill(*table, rows, false);
        state.ResumeTiming();
        table->EndUpdate();
    }
    SetScreenPixelsPerInchOverride(0, 0);
}
BENCHMARK(Layout)
    ->ArgNames({"rows", "warm"})
    ->Args({834, 0})
    ->Args({834, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// Floor: measuring each text of the fitted column once with the raw font metrics.
void LayoutFloorMeasureTexts(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TBrelvoTableDesignSettings settings;
    const QFontMetricsF metrics(TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont));
    std::vector<QString> texts;
    const std::vector<TRow>& breaches = Breaches();
    for (size_t i = 0; i < rows; ++i) {
        const TRow& row = breaches[i % breaches.size()];
        texts.push_back(QString::fromStdString(
            i < breaches.size() ? row.Title : row.Title + std::to_string(i)));
    }
    for (auto _ : state) {
        qreal widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        benchmark::DoNotOptimize(widest);
    }
}
BENCHMARK(LayoutFloorMeasureTexts)
    ->ArgName("rows")
    ->Arg(834)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The breach list in an 880 x 500 table at `ppi`, laid out whole with a row marked under the
// pointer; Show draws one view of it and copies that to the screen.
struct TShownTable {
    explicit TShownTable(int ppi)
        : Ppi(ppi), Width(880 * ppi / 96), View(500 * ppi / 96),
          Screen(Width, View, QImage::Format_ARGB32_Premultiplied) {
        Table.resize(880, 500);
        Table.SetDesignSettings(TBrelvoTableDesignSettings());
        Fill(Table, Breaches().size());
        Table.AssignRuntimeProperties();
        Step = Table.DesignSettings().RowEntryHeightPixels();
        Height = Renderer.GetControlHeight();
        Renderer.SetControl(Width, Height);
        Renderer.HoverSelection = {tskEntry, 0, 3, 0};
    }

    void Show(int32_t top, int32_t height, bool redrawBand) {
        Renderer.SetViewport(top, height);
        Renderer.Update(redrawBand);
        Renderer.CombineView();
        QPainter canvas(&Screen);
        canvas.drawImage(0, 0, Renderer.CombinedBitmap());
    }

    // Set before the table is made and reset after it is gone.
    struct TPpiOverride {
        explicit TPpiOverride(int ppi) { SetScreenPixelsPerInchOverride(ppi, ppi); }
        ~TPpiOverride() { SetScreenPixelsPerInchOverride(0, 0); }
    } Ppi;
    TBrelvo3Table Table;
    TBrelvo3TableBitmapCreator& Renderer = Table.Renderer();
    const int32_t Width, View;
    int32_t Step = 0, Height = 0; // device pixels: one row, the whole content
    QImage Screen;
};

// One scroll step: the view moves down by one row and is drawn and copied to the screen. Every
// few steps the base band is redrawn; the mean includes those.
void ScrollStep(benchmark::State& state) {
    TShownTable shown(static_cast<int>(state.range(0)));
    // 1: the base band is drawn anew on every step (the worst step).
    const bool redraw = state.range(1) != 0;
    int32_t top = 0;
    // Shown once, as a table is before it scrolls: the loop measures steps, not the first paint
    // of a new table onto a new screen.
    shown.Show(top, shown.View, true);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        top += shown.Step;
        if (top + shown.View > shown.Height)
            top = 0;
        shown.Show(top, shown.View, redraw);
    }
}
BENCHMARK(ScrollStep)
    ->ArgNames({"dpi", "redraw"})
    ->Args({96, 0})
    ->Args({192, 0})
    ->Args({96, 1})
    ->Args({192, 1})
    ->Unit(benchmark::kMicrosecond);

// One step of the window's lower edge dragged: the view loses or gains a row, so every layer
// takes a new height and the band is drawn whole.
void ResizeStep(benchmark::State& state) {
    TShownTable shown(static_cast<int>(state.range(0)));
    int drag = 0;
    const auto show = [&] {
        // Down to eight rows shorter and back up.
        const int32_t rows = drag % 16 < 8 ? drag % 16 : 16 - drag % 16;
        ++drag;
        shown.Show(0, shown.View - rows * shown.Step, false);
    };
    show();
    TBenchPageFaults faults(state);
    for (auto _ : state)
        show();
}
BENCHMARK(ResizeStep)->ArgName("dpi")->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

// The same step through the widget's paint, the table scrolled by its own scroll bar; at 192 dpi
// under Qt's scaling (device pixel ratio 2).
void ScrollStepWidget(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0)) / 96;
    SetScreenPixelsPerInchOverride(static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(0)));
    SetScreenDevicePixelRatioOverride(ratio);
    QWidget parent;
    parent.resize(880, 500);
    TBrelvo3Table table(&parent);
    table.SetAlign(alClient);
    parent.show();
    Fill(table, Breaches().size());
    QScrollBar* bar = table.ScrollBar();
    const int32_t step = table.DesignSettings().RowEntryHeightPixels();
    QImage screen(static_cast<int>(880 * ratio), static_cast<int>(500 * ratio),
                  QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(ratio);
    table.render(&screen);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        table.render(&screen, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    SetScreenPixelsPerInchOverride(0, 0);
    SetScreenDevicePixelRatioOverride(0);
}
BENCHMARK(ScrollStepWidget)->ArgName("dpi")->Arg(96)->Arg(192)->Unit(benchmark::kMicrosecond);

// Floor: copying one view-sized image to the screen, the least any repaint does.
void ScrollStepFloorCopyView(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    QImage view(880 * ppi / 96, 500 * ppi / 96, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        QPainter canvas(&screen);
        canvas.drawImage(0, 0, view);
    }
}
BENCHMARK(ScrollStepFloorCopyView)
    ->ArgName("dpi")
    ->Arg(96)
    ->Arg(192)
    ->Unit(benchmark::kMicrosecond);

// What a table of 10,000 rows, laid out and painted once at 192 dpi, adds to the process.
void MemoryOfLongTable(benchmark::State& state) {
    SetScreenPixelsPerInchOverride(192, 192);
    for (auto _ : state) {
        malloc_trim(0);
        const double before = ResidentMegabytes();
        {
            TBrelvo3Table table;
            table.resize(880, 500);
            table.SetDesignSettings(TBrelvoTableDesignSettings());
            Fill(table, 10000);
            table.AssignRuntimeProperties();
            TBrelvo3TableBitmapCreator& renderer = table.Renderer();
            renderer.SetControl(1760, renderer.GetControlHeight());
            renderer.SetViewport(renderer.Height() / 2, 1000);
            renderer.Update(true);
            renderer.CombineView();
            state.counters["added_MB"] = ResidentMegabytes() - before;
            state.counters["content_px"] = renderer.Height();
        }
        // Floor: the rows' texts and three layers of the drawn band, held plainly.
        malloc_trim(0);
        const double floorBefore = ResidentMegabytes();
        {
            std::vector<std::array<QString, 3>> texts;
            for (size_t i = 0; i < 10000; ++i) {
                const TRow& row = Breaches()[i % Breaches().size()];
                texts.push_back({QString::fromStdString(row.Title + std::to_string(i)),
                                 QString::fromStdString(row.Date),
                                 QString::fromStdString(row.Count)});
            }
            std::vector<QImage> layers(3, QImage(1760, 1000, QImage::Format_ARGB32_Premultiplied));
            for (QImage& layer : layers)
                layer.fill(Qt::white);
            state.counters["floor_MB"] = ResidentMegabytes() - floorBefore;
        }
    }
    SetScreenPixelsPerInchOverride(0, 0);
}
BENCHMARK(MemoryOfLongTable)->Iterations(1)->Unit(benchmark::kMillisecond);

// The wrapped heights of one long cell laid out at many window widths: the table keeps those of
// a few widths only, so what it holds does not grow with the number of widths (held_MB). Floor:
// the same cell laid out at one width (floor_MB). Heap bytes in use, not resident pages, which a
// few hundred kilobytes do not move reliably.
void WrappedTextAcrossWidths(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const int widths = static_cast<int>(state.range(1));
    SetScreenPixelsPerInchOverride(96, 96);
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "word" + std::to_string(i % 97) + " ";
    const auto heldAfter = [&](int count) {
        const size_t before = mallinfo2().uordblks;
        TBrelvo3Table table;
        table.resize(880, 500);
        table.SetDesignSettings(TBrelvoTableDesignSettings());
        table.BeginUpdate();
        table.Headers().AddHeader("", ColumnWidthFill, haLeft);
        TBrelvo3TableDataCategory* category = table.Data().AddCategory("");
        category->SetCollapsible(false);
        category->AddEntry()->Items().Assign({text});
        category->SetOpened(true);
        table.SetRowExpanding(true);
        table.EndUpdate();
        TBrelvo3TableBitmapCreator& renderer = table.Renderer();
        for (int i = 0; i < count; ++i) {
            renderer.SetControl(1200 - 2 * i, 500);
            benchmark::DoNotOptimize(renderer.GetControlHeight());
        }
        return static_cast<double>(mallinfo2().uordblks - before) / 1048576.0;
    };
    for (auto _ : state) {
        state.counters["floor_MB"] = heldAfter(1);
        state.counters["held_MB"] = heldAfter(widths);
    }
    SetScreenPixelsPerInchOverride(0, 0);
}
BENCHMARK(WrappedTextAcrossWidths)
    ->ArgNames({"bytes", "widths"})
    ->Args({64 * 1024, 40})
    ->Args({200 * 1024, 300})
    ->Iterations(1)
    ->Repetitions(1) // heap bytes do not vary between runs; 300 layouts of 200 KB take seconds
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool Targets = [] {
    for (const int rows : {834, 10000})
        for (const int warm : {0, 1})
            AddBenchTarget({"layout of " + std::to_string(rows) + (warm ? " rows, warm" : " rows"),
                            "Layout/rows:" + std::to_string(rows) + "/warm:" + std::to_string(warm),
                            "LayoutFloorMeasureTexts/rows:" + std::to_string(rows),
                            rows == 834 ? 10.0 : 100.0});
    for (const int ppi : {96, 192}) {
        const std::string floor = "ScrollStepFloorCopyView/dpi:" + std::to_string(ppi);
        const double limit = ppi == 96 ? 4000 : 8000;
        for (const int redraw : {0, 1})
            AddBenchTarget(
                {"scroll step, " + std::to_string(ppi) + " dpi" + (redraw ? ", band redrawn" : ""),
                 "ScrollStep/dpi:" + std::to_string(ppi) + "/redraw:" + std::to_string(redraw),
                 floor, limit, 0, "us"});
        AddBenchTarget({"scroll step through the widget, " + std::to_string(ppi) + " dpi",
                        "ScrollStepWidget/dpi:" + std::to_string(ppi), floor, limit, 0, "us"});
        AddBenchTarget({"window edge dragged by a row, " + std::to_string(ppi) + " dpi",
                        "ResizeStep/dpi:" + std::to_string(ppi), floor, limit, 0, "us"});
    }
    for (const auto& [bytes, widths] : {std::pair{64 * 1024, 40}, std::pair{200 * 1024, 300}})
        AddBenchTarget({"wrapped text of " + std::to_string(bytes) + " bytes at " +
                            std::to_string(widths) + " widths, held",
                        "WrappedTextAcrossWidths/bytes:" + std::to_string(bytes) +
                            "/widths:" + std::to_string(widths) + "/iterations:1/repeats:1",
                        "WrappedTextAcrossWidths/bytes:" + std::to_string(bytes) +
                            "/widths:" + std::to_string(widths) + "/iterations:1/repeats:1",
                        0, 4, "MB", "held_MB", "floor_MB"});
    AddBenchTarget({"memory of a 10,000-row table, 192 dpi", "MemoryOfLongTable/iterations:1",
                    "MemoryOfLongTable/iterations:1", 40, 0, "MB", "added_MB", "floor_MB"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
