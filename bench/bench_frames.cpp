// Cost of switching screens in the frames window (open a list screen, go back, each time
// re-parented, re-placed and restyled from the frame cache) and of restyling an open document
// screen, against their floors: showing the same two screens built fresh (no cache), and setting
// the same HTML into a bare QTextBrowser.
#include "BenchSupport.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.Gui.Resources.h"

#include <QApplication>
#include <QPainter>
#include <QTextBrowser>
#include <benchmark/benchmark.h>

namespace {

class TListTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<TListTable, TBrelvo3FrameTable>;
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3FrameTable::TBrelvo3FrameTable;
};

// A list of 100 accounts, as the accounts screen shows them.
class TListFrame : public TCustomBrelvo3FullTableFrame<TListTable> {
public:
    struct TClass : TBrelvo3FrameClassOf<TListFrame, TCustomBrelvo3FullTableFrame<TListTable>> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

protected:
    // Builds the list screen's table between BeginUpdate and EndUpdate: a shown "accounts" header,
    // a filling identity column and a 96-wide right-aligned breach column, and one opened category
    // of 100 rows.
    void SetupTable(TBrelvo3FrameTable& table) override {
        table.BeginUpdate();
        table.Header().SetText("accounts");
        table.Header().SetShow(true);
        table.Headers().AddHeader("Identity", ColumnWidthFill, haLeft);
        table.Headers().AddHeader("Breaches", 96, haRight);
        TBrelvo3TableDataCategory* category = table.Data().AddCategory("Email addresses");
        category->SetOpened(true);
        for (int i = 0; i < 100; ++i)
            category->AddEntry()->Items().Assign(
                {"user" + std::to_string(i) + "@example.org", std::to_string(i % 7)});
        table.EndUpdate();
    }
};

// The start screen: a wheel and a two-line table.
class TStartFrame : public TBrelvo3Frame {
public:
    // Both overrides return true, so this screen is set up with a wheel and a bottom table, which
    // SetupTable then fills as a two-line table.
    struct TClass : TBrelvo3FrameClassOf<TStartFrame, TBrelvo3Frame> {
        bool ShowsWheel() const override { return true; }
        bool ShowsBottomTable() const override { return true; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;

protected:
    void SetupTable(TBrelvo3FrameTable& table) override {
        table.SetAsWheelBottomTwoLiner("Brelvo Helmvane", "Services", "Latest breach", "731",
                                       "2024-05-01");
    }
};

class TBenchWindow : public TBrelvo3FramesForm {
public:
    // Names the start screen as the window's main frame, which the window shows once it is shown.
    struct TClass : TBrelvo3FramesFormClassOf<TBenchWindow, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override { return &TStartFrame::Class(); }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TBenchWindow() : TBrelvo3FramesForm(Class()) {}
};

// The style and frame units are initialized before the window is made, and the window is shown
// with its events processed before Image takes its size, so Image matches the laid-out window.
struct TBenchShell {
    TBenchShell() {
        SetSystemDarkModeOverride(false);
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameManual();
        Window = std::make_unique<TBenchWindow>();
        Window->show();
        QApplication::processEvents();
        Image = QImage(Window->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The window is released before the frame base is finalized, so its frames are destroyed while
    // that unit is still set up.
    ~TBenchShell() {
        Window.reset();
        FinalizeBrelvo3UIFrameBase();
    }
    // Renders the whole window into Image, so each measured step includes a full paint of the
    // visible screen.
    void Paint() {
        QPainter painter(&Image);
        Window->render(&painter);
    }
    TBenchFoundation Foundation;
    std::unique_ptr<TBenchWindow> Window;
    QImage Image;
};

// Each iteration opens the list screen from the frame cache, paints it, asks the open frame to
// close, and paints the screen shown after that.
void BM_SwitchToListAndBack(benchmark::State& state) {
    TBenchShell shell;
    for (auto _ : state) {
        shell.Window->OpenBrelvo3Frame(&TListFrame::Class(), nullptr, true, nullptr);
        shell.Paint();
        shell.Window->DoFrameCloseRequest(nullptr);
        shell.Paint();
    }
}
BENCHMARK(BM_SwitchToListAndBack)->Unit(benchmark::kMillisecond);

// Floor: the same two screens shown fresh, each built, placed, styled, painted and freed.
void BM_FloorShowScreensFresh(benchmark::State& state) {
    TBenchShell shell;
    // The window's own frame is hidden so that only the fresh frame is painted; it is shown again
    // after the loop.
    shell.Window->CurrentFrame()->setVisible(false);
    auto showFresh = [&shell](const TBrelvo3FrameClass& frameClass) {
        // The frame is freed when the lambda returns, so each iteration builds both screens from
        // nothing.
        std::unique_ptr<TBrelvo3Frame> frame(frameClass.Create(shell.Window.get()));
        frame->SetParent(shell.Window.get());
        frame->SetBounds(0, 0, shell.Window->width(), shell.Window->height() - 42);
        frame->setVisible(true);
        AssignNewStyle(frame.get(), Brelvo3Style);
        shell.Paint();
    };
    for (auto _ : state) {
        showFresh(TListFrame::Class());
        showFresh(TStartFrame::Class());
    }
    shell.Window->CurrentFrame()->setVisible(true);
}
BENCHMARK(BM_FloorShowScreensFresh)->Unit(benchmark::kMillisecond);

void BM_RestyleOpenManual(benchmark::State& state) {
    TBenchShell shell;
    auto* manual =
        shell.Window->OpenBrelvo3Frame(&TFrameBrelvo3Manual::Class(), nullptr, true, nullptr);
    // Alternates between the two styles, so each call changes the manual's style rather than
    // reapplying the current one.
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        manual->ApplyStyle(dark ? Brelvo3StyleCritical : Brelvo3Style);
    }
}
BENCHMARK(BM_RestyleOpenManual)->Unit(benchmark::kMicrosecond);

// Floor: rendering the manual's HTML again in a bare view.
void BM_FloorSetManualHtml(benchmark::State& state) {
    QTextBrowser browser;
    browser.resize(864, 420);
    // The browser is shown and its events are processed before the loop, so the first measured
    // setHtml does not include the window's first layout.
    browser.show();
    QApplication::processEvents();
    // The HTML is loaded once, outside the loop, so only setHtml is timed.
    const QString html = QString::fromUtf8(LoadResourceData("RCDATA", "MANUALHTML"));
    for (auto _ : state)
        browser.setHtml(html);
}
BENCHMARK(BM_FloorSetManualHtml)->Unit(benchmark::kMicrosecond);

// Runs during static initialization, before main, and pairs each measured case with its floor by
// benchmark name.
[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"switch to a list screen and back", "BM_SwitchToListAndBack",
                    "BM_FloorShowScreensFresh", 0, 1});
    AddBenchTarget(
        {"restyle the open manual", "BM_RestyleOpenManual", "BM_FloorSetManualHtml", 0, 2, "us"});
    return true;
}();

} // namespace

// Both the benchmarks and the target comparisons run through RunGuiBenchmarks.
int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
