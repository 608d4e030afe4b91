// Opening the list screens to their first paint, and what an open screen adds to the process.
// Floors in the same run, interleaved: a minimal Qt program doing the same visible work (every
// text made and the fitted column measured, one window of rows drawn). The services screen
// fills with the recorded list of 834 breaches, and with 10,000 and 100,000 made from it.

#include "BenchSupport.h"
#include "BenchTargets.h"
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.DateUtils.h"
#include "Platform.Gui.Screen.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>

namespace {

// The recorded list of all breaches; BRELVO_BENCH_BREACH_LIST names another answer file.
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
QImage OpenAndPaint(QWidget& window) {
    TBrelvo3Frame* frame = FrameCache().GetOrCreateFrame(TFrameHelmvaneSites::Class(), &window);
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

// A screen made through the cache in a new window, placed, styled and painted; milliseconds.
double OpenScreenMs(const TBrelvo3FrameClass& frameClass) {
    auto window = std::make_unique<QWidget>();
    window->resize(880, 495);
    window->show();
    const double ratio = ScreenDevicePixelRatio();
    QImage image(static_cast<int>(880 * ratio), static_cast<int>(453 * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const double ms = MillisecondsOf([&] {
        TBrelvo3Frame* frame = FrameCache().GetOrCreateFrame(frameClass, window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, 880, 453);
        frame->setVisible(true);
        AssignNewStyle(frame, Brelvo3Style);
        frame->render(&image);
    });
    benchmark::DoNotOptimize(image.constBits());
    window.reset(); // the frame goes with it, so the next opening builds it anew
    return ms;
}

// Floor of a list screen: the texts of every row made, the first column measured for its fitted
// width, one window of rows drawn; milliseconds.
double ListFloorMs(const std::vector<std::vector<std::string>>& rows) {
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    const double ratio = ScreenDevicePixelRatio();
    QImage image(static_cast<int>(880 * ratio), static_cast<int>(453 * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    return MillisecondsOf([&] {
        const QFontMetricsF metrics(font);
        std::vector<std::vector<QString>> texts;
        texts.reserve(rows.size());
        qreal widest = 0;
        for (const auto& row : rows) {
            std::vector<QString>& line = texts.emplace_back();
            for (const std::string& text : row)
                line.push_back(QString::fromStdString(text));
            widest = std::max(widest, metrics.horizontalAdvance(line.front()));
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        const int rowHeight = static_cast<int>(28 * ratio);
        for (int i = 0; i * rowHeight < image.height() && i < static_cast<int>(texts.size()); ++i)
            for (size_t c = 0; c < texts[static_cast<size_t>(i)].size(); ++c)
                painter.drawText(QPointF(40 * ratio + c * 160 * ratio, (i + 1) * rowHeight),
                                 texts[static_cast<size_t>(i)][c]);
        benchmark::DoNotOptimize(widest);
    });
}

// The services screen: rows and dpi as arguments. Linear in the rows: at most 2 x the floor;
// 10,000 rows within 100 ms.
void OpenSitesScreen(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const int ppi = static_cast<int>(state.range(1));
    TScreensRun run;
    TScreensRun::LoadList(rows);
    SetResolution(ppi);
    std::vector<std::vector<std::string>> texts;
    for (const auto& record : HelmvaneController()->BreachedSites->Records())
        texts.push_back({record->Name, record->Domain, FormatGroupedCount(record->PwnCount),
                         FormatDateTime("yyyy-mm-dd", record->BreachDate)});
    const int samples = rows > 20000 ? 3 : 7;
    for (auto _ : state) {
        const auto [figure, floor] = InterleavedMedians(
            samples, [] { return OpenScreenMs(TFrameHelmvaneSites::Class()); },
            [&] { return ListFloorMs(texts); });
        ReportAgainstFloor(state,
                           "services screen, " + std::to_string(rows) + " breaches, " +
                               std::to_string(ppi) + " dpi",
                           figure, floor, "ms", 2.0, rows == 10000 && ppi == 96 ? 100 : 0);
    }
    SetResolution(0);
}
BENCHMARK(OpenSitesScreen)
    ->ArgNames({"rows", "dpi"})
    ->Args({834, 96})
    ->Args({834, 192})
    ->Args({10000, 96})
    ->Args({100000, 96})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One monitored account with these breaches, shown by the overview and the details screen.
THelmvaneAccount& AccountWith(std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> list) {
    THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    accounts.Loading = true;
    THelmvaneAccount* account = accounts.AddAccount("jdoe", hvatUsername);
    accounts.Loading = false;
    account->Breaches->Clear();
    for (auto& breach : list)
        account->Breaches->Add(std::move(breach));
    return *account;
}

// The account overview of an account with 1,000 breaches: at most 2 x its floor.
void OpenOverviewScreen(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    TScreensRun run;
    InitializeHelmvaneUIFrameAccountOverview();
    TScreensRun::LoadList(rows);
    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> list;
    std::vector<std::vector<std::string>> texts;
    for (size_t i = 0; i < rows; ++i) {
        const THaveIBeenPawnedBreachedAccount& record =
            *HelmvaneController()->BreachedSites->Items(i);
        list.push_back(std::make_unique<THaveIBeenPawnedBreachedAccount>());
        record.AssignTo(*list.back());
        texts.push_back({record.Name, record.Domain, "No",
                         FormatDateTime("yyyy-mm-dd", record.BreachDate),
                         FormatDateTime("yyyy-mm-dd hh:nn", record.ModifiedDate)});
    }
    AccountWith(std::move(list));
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    SetResolution(96);
    for (auto _ : state) {
        const auto [figure, floor] = InterleavedMedians(
            7, [] { return OpenScreenMs(TFrameHelmvaneAccountDetails::Class()); },
            [&] { return ListFloorMs(texts); });
        ReportAgainstFloor(state, "account overview, " + std::to_string(rows) + " breaches, 96 dpi",
                           figure, floor, "ms", 2.0);
    }
    SetResolution(0);
    FinalizeHelmvaneUIFrameAccountOverview();
}
BENCHMARK(OpenOverviewScreen)
    ->ArgName("rows")
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
        SetResolution(0);
    }
}
BENCHMARK(MemoryOfOpenSitesScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The details screen of a breach with a description of `bytes` bytes (tags in it) and `classes`
// data classes: shown within 1 s, adding at most 200 MB. Floor: the description's tags removed
// and one window of its text wrapped and drawn, every data class made a text.
void OpenDetailsScreen(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const size_t classes = static_cast<size_t>(state.range(1));
    TScreensRun run;
    InitializeHelmvaneUIFrameAccountDetails();
    auto breach = std::make_unique<THaveIBeenPawnedBreachedAccount>();
    breach->Name = "Long";
    while (breach->Description.size() < bytes)
        breach->Description += "<p>Some words &quot;quoted&quot; in a <a href=\"x\">link</a>.</p> ";
    for (size_t i = 0; i < classes; ++i)
        breach->DataClasses.push_back("Data class " + std::to_string(i));
    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> list;
    list.push_back(std::move(breach));
    const THaveIBeenPawnedBreachedAccount& shown = *AccountWith(std::move(list)).Breaches->Items(0);
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    SetResolution(96);
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    QImage image(880, 453, QImage::Format_ARGB32_Premultiplied);
    const auto floor = [&] {
        return MillisecondsOf([&] {
            const std::string text = StripDescriptionTags(shown.Description);
            std::vector<QString> texts;
            for (const std::string& dataClass : shown.DataClasses)
                texts.push_back(QString::fromStdString(dataClass));
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            // One window of the text: what fits in it at most.
            painter.drawText(QRectF(40, 0, 800, 453), Qt::TextWordWrap,
                             QString::fromStdString(text.substr(0, 8192)));
            benchmark::DoNotOptimize(texts.data());
        });
    };
    for (auto _ : state) {
        const auto [figure, floorMs] = InterleavedMedians(
            3, [] { return OpenScreenMs(TFrameBrelvo3HelmvaneAccountDetail::Class()); }, floor);
        const std::string what = "details screen, " + std::to_string(bytes) +
                                 " bytes of description, " + std::to_string(classes) +
                                 " data classes";
        ReportAgainstFloor(state, what, figure, floorMs, "ms", 0, 1000);
        // What the open screen holds, beside the floor's one window of text.
        malloc_trim(0);
        const double before = ResidentMegabytes();
        QWidget window;
        window.resize(880, 495);
        window.show();
        TBrelvo3Frame* frame =
            FrameCache().GetOrCreateFrame(TFrameBrelvo3HelmvaneAccountDetail::Class(), &window);
        frame->SetParent(&window);
        frame->SetBounds(0, 0, 880, 453);
        frame->setVisible(true);
        frame->render(&image);
        const double held = ResidentMegabytes() - before;
        malloc_trim(0);
        const double floorBefore = ResidentMegabytes();
        floor();
        const double floorHeld = std::max(0.1, ResidentMegabytes() - floorBefore);
        ReportAgainstFloor(state, what + ", memory", held, floorHeld, "MB", 0, 200);
    }
    SetResolution(0);
}
BENCHMARK(OpenDetailsScreen)
    ->ArgNames({"bytes", "classes"})
    ->Args({1 << 20, 10})
    ->Args({16 << 20, 10})
    ->Args({1024, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
