// Opening the breached-services screen with the recorded list of all breaches, to its first
// paint, and what the open screen adds to the process at 192 dpi. Floor in the same run: a
// minimal Qt program doing the same visible work (every text made and the fitted column
// measured, one window of rows drawn).

#include "BenchAllocations.h"
#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.DateUtils.h"
#include "Platform.Gui.Screen.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

namespace {

// The recorded list of all 834 breaches; BRELVO_BENCH_BREACH_LIST names another answer file.
std::string ListFile() {
    const char* other = std::getenv("BRELVO_BENCH_BREACH_LIST");
    return other && *other ? other : BRELVO_TEST_DATA_DIR "/hibp/breaches_v2_2024-11-23.json";
}

// The units the screens need, with the list of all breaches already read into the controller
// (as after the start screen's download).
class TScreensRun {
public:
    TScreensRun() {
        setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:1", 1);
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeHelmvaneUIFrameBreachedSites();
    }
    ~TScreensRun() {
        FinalizeBrelvo3UIFrameBase();
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
    }
    // The recorded list, repeated to `rows` breaches when more are asked for (the copies named
    // apart, as a real list's are).
    static void LoadList(size_t rows = 0) {
        std::ifstream file(ListFile(), std::ios::binary);
        THaveIBeenPawnedBreachedSites& sites = *HelmvaneController()->BreachedSites;
        sites.Clear();
        sites.ParseData(file);
        const size_t recorded = sites.Count();
        for (size_t i = recorded; i < rows; ++i) {
            auto copy = std::make_unique<THaveIBeenPawnedBreachedAccount>();
            sites.Items(i % recorded)->AssignTo(*copy);
            copy->Name += " " + std::to_string(i);
            sites.Add(std::move(copy));
        }
    }

private:
    TBenchFoundation FFoundation;
};

void SetResolution(int ppi) {
    SetScreenPixelsPerInchOverride(ppi, ppi);
    SetScreenDevicePixelRatioOverride(ppi / 96.0);
}

// The window's part: the screen made through the cache, parented, placed, styled, painted.
QImage OpenAndPaint(QWidget& window,
                    const TBrelvo3FrameClass& frameClass = TFrameHelmvaneSites::Class()) {
    TBrelvo3Frame* frame = FrameCache().GetOrCreateFrame(frameClass, &window);
    frame->SetParent(&window);
    frame->SetBounds(0, 0, 880, 453);
    frame->setVisible(true);
    AssignNewStyle(frame, Brelvo3Style);
    const double ratio = ScreenDevicePixelRatio();
    QImage image(static_cast<int>(880 * ratio), static_cast<int>(453 * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    frame->render(&image);
    return image;
}

// Opening a screen in a new window to its first paint, again and again (the window and with it
// the screen go after each, so every opening builds the screen anew).
void MeasureOpenings(benchmark::State& state, const TBrelvo3FrameClass& frameClass) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(880, 495);
        window->show();
        state.ResumeTiming();
        benchmark::DoNotOptimize(OpenAndPaint(*window, frameClass));
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// Floor of a list screen: the texts of every row made, the first column measured for its fitted
// width, one window of rows drawn.
void MeasureListFloor(benchmark::State& state, const std::vector<std::vector<std::string>>& rows) {
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    const QFontMetricsF metrics(font);
    const double ratio = ScreenDevicePixelRatio();
    for (auto _ : state) {
        std::vector<std::vector<QString>> texts;
        texts.reserve(rows.size());
        qreal widest = 0;
        for (const auto& row : rows) {
            std::vector<QString>& line = texts.emplace_back();
            for (const std::string& text : row)
                line.push_back(QString::fromStdString(text));
            widest = std::max(widest, metrics.horizontalAdvance(line.front()));
        }
        QImage image(static_cast<int>(880 * ratio), static_cast<int>(453 * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        const int rowHeight = static_cast<int>(28 * ratio);
        for (int i = 0; i * rowHeight < image.height() && i < static_cast<int>(texts.size()); ++i)
            for (size_t c = 0; c < texts[static_cast<size_t>(i)].size(); ++c)
                painter.drawText(QPointF(40 * ratio + c * 160 * ratio, (i + 1) * rowHeight),
                                 texts[static_cast<size_t>(i)][c]);
        benchmark::DoNotOptimize(widest);
    }
}

void OpenSitesScreen(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    TScreensRun run;
    TScreensRun::LoadList(static_cast<size_t>(state.range(1)));
    SetResolution(ppi);
    MeasureOpenings(state, TFrameHelmvaneSites::Class());
    state.counters["rows"] = static_cast<double>(HelmvaneController()->BreachedSites->Count());
    SetResolution(0);
}
// The recorded 834 breaches, and 10,000 and 100,000 made from them: filling is linear.
void SitesScreenArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"dpi", "rows"})->Args({96, 834})->Args({192, 834});
    b->Args({96, 10000})->Args({96, 100000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(OpenSitesScreen)->Apply(SitesScreenArgs);

// Floor: the texts of every row made, the fitted column measured, one window of rows drawn.
void OpenSitesScreenFloor(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    TScreensRun run;
    TScreensRun::LoadList(static_cast<size_t>(state.range(1)));
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : HelmvaneController()->BreachedSites->Records())
        rows.push_back({record->Name, record->Domain, std::to_string(record->PwnCount),
                        FormatDateTime("yyyy-mm-dd", record->BreachDate)});
    SetResolution(ppi);
    MeasureListFloor(state, rows);
    SetResolution(0);
}
BENCHMARK(OpenSitesScreenFloor)->Apply(SitesScreenArgs);

// One monitored account with these breaches, for the overview and the details screen.
void AddAccountWith(std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> breaches) {
    THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    accounts.Loading = true;
    THelmvaneAccount* account = accounts.AddAccount("jdoe", hvatUsername);
    accounts.Loading = false;
    account->Breaches->Clear();
    for (auto& breach : breaches)
        account->Breaches->Add(std::move(breach));
}

// The account overview of an account with `rows` breaches (copies of the recorded list's).
std::vector<std::vector<std::string>> AddOverviewAccount(size_t rows) {
    TScreensRun::LoadList(rows);
    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> breaches;
    std::vector<std::vector<std::string>> texts;
    for (size_t i = 0; i < rows; ++i) {
        const THaveIBeenPawnedBreachedAccount& record =
            *HelmvaneController()->BreachedSites->Items(i);
        breaches.push_back(std::make_unique<THaveIBeenPawnedBreachedAccount>());
        record.AssignTo(*breaches.back());
        texts.push_back({record.Name, record.Domain, "No",
                         FormatDateTime("yyyy-mm-dd", record.BreachDate),
                         FormatDateTime("yyyy-mm-dd hh:nn", record.ModifiedDate)});
    }
    AddAccountWith(std::move(breaches));
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    return texts;
}

// The family's window, its start screen the accounts screen.
class TAccountsWindow : public TBrelvo3FramesForm {
public:
    struct TClass : TBrelvo3FramesFormClassOf<TAccountsWindow, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override {
            return &TFrameHelmvaneAccounts::Class();
        }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TAccountsWindow() : TBrelvo3FramesForm(Class()) {}
};

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Each iteration in a new window, made and shown untimed: `open` and the window's first paint
// (synchronous, through its backing store) are timed, and their page faults and allocations
// counted ("faults" and "allocs" per opening).
template <class TMake, class TOpen>
void MeasureInNewWindows(benchmark::State& state, TMake make, TOpen open) {
    long faults = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = make();
        window->show();
        QApplication::processEvents();
        const long before = PageFaults();
        const uint64_t allocationsBefore = BenchAllocations();
        state.ResumeTiming();
        open(*window);
        window->repaint();
        state.PauseTiming();
        faults += PageFaults() - before;
        allocations += BenchAllocations() - allocationsBefore;
        window.reset();
        state.ResumeTiming();
    }
    state.counters[BenchPageFaultsCounter] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// Opening the overview in the real window, as a click on the account's row does, to the window's
// first paint. Each opening is in a new window, so the overview is built anew every time.
void OpenOverviewScreen(benchmark::State& state) {
    TScreensRun run;
    InitializeHelmvaneUIFrameAccounts();
    InitializeHelmvaneUIFrameAccountOverview();
    AddOverviewAccount(static_cast<size_t>(state.range(0)));
    SetResolution(96);
    MeasureInNewWindows(
        state, [] { return std::make_unique<TAccountsWindow>(); },
        [](TAccountsWindow& window) {
            benchmark::DoNotOptimize(window.OpenBrelvo3Frame(&TFrameHelmvaneAccountDetails::Class(),
                                                             nullptr, true, nullptr));
        });
    SetResolution(0);
}
BENCHMARK(OpenOverviewScreen)->ArgName("rows")->Arg(1000)->Unit(benchmark::kMillisecond);

// A bare window drawing one window of rows in its paint.
class TRowsWindow : public QWidget {
public:
    std::vector<std::vector<QString>> Texts;
    QFont Font;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setFont(Font);
        for (int i = 0; i * 28 < height() && i < static_cast<int>(Texts.size()); ++i)
            for (size_t c = 0; c < Texts[static_cast<size_t>(i)].size(); ++c)
                painter.drawText(QPointF(40 + c * 160, (i + 1) * 28),
                                 Texts[static_cast<size_t>(i)][c]);
    }
};

// Floor: a bare window of the same size: the overview's five texts of every row made, the first
// column measured for its fitted width, the window's first paint drawing one window of rows.
void OpenOverviewScreenFloor(benchmark::State& state) {
    TScreensRun run;
    const auto rows = AddOverviewAccount(static_cast<size_t>(state.range(0)));
    SetResolution(96);
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    const QFontMetricsF metrics(font);
    QSize size;
    {
        TAccountsWindow sized;
        size = sized.size();
    }
    MeasureInNewWindows(
        state,
        [&] {
            auto window = std::make_unique<TRowsWindow>();
            window->resize(size);
            window->Font = font;
            return window;
        },
        [&](TRowsWindow& window) {
            window.Texts.reserve(rows.size());
            qreal widest = 0;
            for (const auto& row : rows) {
                std::vector<QString>& line = window.Texts.emplace_back();
                for (const std::string& text : row)
                    line.push_back(QString::fromStdString(text));
                widest = std::max(widest, metrics.horizontalAdvance(line.front()));
            }
            benchmark::DoNotOptimize(widest);
        });
    SetResolution(0);
}
BENCHMARK(OpenOverviewScreenFloor)->ArgName("rows")->Arg(1000)->Unit(benchmark::kMillisecond);

// What the open screen adds at 192 dpi: with the list already read (screen_MB) and counting the
// reading of the list too (with_list_MB).
void MemoryOfOpenSitesScreen(benchmark::State& state) {
    for (auto _ : state) {
        TScreensRun run;
        SetResolution(192);
        malloc_trim(0);
        const double start = ResidentMegabytes();
        TScreensRun::LoadList();
        malloc_trim(0);
        const double listed = ResidentMegabytes();
        QWidget window;
        window.resize(880, 495);
        window.show();
        benchmark::DoNotOptimize(OpenAndPaint(window));
        QCoreApplication::processEvents();
        malloc_trim(0);
        const double open = ResidentMegabytes();
        state.counters["screen_MB"] = open - listed;
        state.counters["with_list_MB"] = open - start;
        // Floor: the rows' four texts and the painted window, held plainly.
        malloc_trim(0);
        const double floorStart = ResidentMegabytes();
        {
            std::vector<std::array<QString, 4>> rows;
            for (const auto& record : HelmvaneController()->BreachedSites->Records())
                rows.push_back(
                    {QString::fromStdString(record->Name), QString::fromStdString(record->Domain),
                     QString::number(record->PwnCount),
                     QString::fromStdString(FormatDateTime("yyyy-mm-dd", record->BreachDate))});
            QImage image(1760, 906, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            state.counters["floor_MB"] = ResidentMegabytes() - floorStart;
        }
        SetResolution(0);
    }
}
BENCHMARK(MemoryOfOpenSitesScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The breach the details screen shows: a description of `bytes` bytes (with tags) and `classes`
// data classes.
std::unique_ptr<THaveIBeenPawnedBreachedAccount> LongBreach(size_t bytes, size_t classes) {
    auto breach = std::make_unique<THaveIBeenPawnedBreachedAccount>();
    breach->Name = "Long";
    std::string description;
    while (description.size() < bytes)
        description += "<p>Some words &quot;quoted&quot; in a <a href=\"x\">link</a>.</p> ";
    breach->Description = description;
    for (size_t i = 0; i < classes; ++i)
        breach->DataClasses.push_back("Data class " + std::to_string(i));
    return breach;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// The details screen of such a breach, to its first paint; held_MB: what the open screen holds.
void OpenDetailsScreen(benchmark::State& state) {
    TScreensRun run;
    InitializeHelmvaneUIFrameAccountDetails();
    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> breaches;
    breaches.push_back(
        LongBreach(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1))));
    AddAccountWith(std::move(breaches));
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    SetResolution(96);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(880, 495);
        window->show();
        malloc_trim(0);
        const size_t before = HeapInUse();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            OpenAndPaint(*window, TFrameBrelvo3HelmvaneAccountDetail::Class()));
        state.PauseTiming();
        state.counters["held_MB"] = static_cast<double>(HeapInUse() - before) / 1048576.0;
        window.reset();
        state.ResumeTiming();
    }
    SetResolution(0);
}

// Floor: the description's tags dropped, every data class made a text, and what the screen shows
// of the description (its first 64 KB) laid out in lines of the table's width in the table's font
// and one window of them drawn; floor_MB: what that holds.
void OpenDetailsScreenFloor(benchmark::State& state) {
    const auto breach =
        LongBreach(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    SetResolution(96);
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    for (auto _ : state) {
        const size_t before = HeapInUse();
        std::string plain;
        plain.reserve(breach->Description.size());
        bool inTag = false;
        for (const char c : breach->Description) {
            if (c == '<' || c == '>')
                inTag = c == '<';
            else if (!inTag)
                plain += c;
        }
        plain.resize(std::min<size_t>(plain.size(), 64 * 1024));
        std::vector<QString> classes;
        for (const std::string& dataClass : breach->DataClasses)
            classes.push_back(QString::fromStdString(dataClass));
        QTextLayout layout(QString::fromStdString(plain), font);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(800);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        QImage image(880, 453, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.draw(&painter, QPointF(40, 0), {}, QRectF(0, 0, 880, 453));
        painter.end();
        benchmark::DoNotOptimize(image);
        state.counters["floor_MB"] = static_cast<double>(HeapInUse() - before) / 1048576.0;
    }
    SetResolution(0);
}

void DetailsArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bytes", "classes"})->Args({4096, 10})->Args({65536, 10})->Args({1 << 20, 10});
    b->Args({16 << 20, 10})->Args({1024, 100000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(OpenDetailsScreen)->Apply(DetailsArgs);
BENCHMARK(OpenDetailsScreenFloor)->Apply(DetailsArgs);

[[maybe_unused]] const bool Targets = [] {
    for (const int ppi : {96, 192})
        AddBenchTarget({"breached-services screen, 834 breaches, to first paint, " +
                            std::to_string(ppi) + " dpi",
                        "OpenSitesScreen/dpi:" + std::to_string(ppi) + "/rows:834",
                        "OpenSitesScreenFloor/dpi:" + std::to_string(ppi) + "/rows:834", 100});
    // Filling is linear in the rows.
    AddBenchTarget({"breached-services screen, 10,000 breaches, to first paint, 96 dpi",
                    "OpenSitesScreen/dpi:96/rows:10000", "OpenSitesScreenFloor/dpi:96/rows:10000",
                    100, 2});
    AddBenchTarget({"breached-services screen, 100,000 breaches, to first paint, 96 dpi",
                    "OpenSitesScreen/dpi:96/rows:100000", "OpenSitesScreenFloor/dpi:96/rows:100000",
                    0, 2});
    AddBenchTarget({"account overview, 1,000 breaches, to first paint, 96 dpi",
                    "OpenOverviewScreen/rows:1000", "OpenOverviewScreenFloor/rows:1000", 0, 1.8});
    AddBenchTarget({"memory of the open breached-services screen, 192 dpi",
                    "MemoryOfOpenSitesScreen/iterations:1", "MemoryOfOpenSitesScreen/iterations:1",
                    60, 0, "MB", "screen_MB", "floor_MB"});
    const std::pair<int, int> details[] = {
        {4096, 10}, {65536, 10}, {1 << 20, 10}, {16 << 20, 10}, {1024, 100000}};
    for (const auto& [bytes, classes] : details) {
        const std::string label = "details screen, " + std::to_string(bytes) +
                                  "-byte description, " + std::to_string(classes) + " data classes";
        const std::string args =
            "/bytes:" + std::to_string(bytes) + "/classes:" + std::to_string(classes);
        AddBenchTarget({label, "OpenDetailsScreen" + args, "OpenDetailsScreenFloor" + args, 1000});
        AddBenchTarget({label + ", memory held", "OpenDetailsScreen" + args,
                        "OpenDetailsScreenFloor" + args, 200, 0, "MB", "held_MB", "floor_MB"});
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
