// Opening the breached-services screen with the recorded list of all breaches, to its first
// paint, and what the open screen adds to the process at 192 dpi. Floor in the same run: a
// minimal Qt program doing the same visible work (every text made and the fitted column
// measured, one window of rows drawn).

#include "BenchSupport.h"
#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Frame.Account.Details.h"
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
    static void LoadList() {
        std::ifstream file(ListFile(), std::ios::binary);
        HelmvaneController()->BreachedSites->Clear();
        HelmvaneController()->BreachedSites->ParseData(file);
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

void OpenSitesScreen(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    TScreensRun run;
    TScreensRun::LoadList();
    SetResolution(ppi);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(880, 495);
        window->show();
        state.ResumeTiming();
        benchmark::DoNotOptimize(OpenAndPaint(*window));
        state.PauseTiming();
        window.reset(); // the frame goes with it, so the next opening builds it anew
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(HelmvaneController()->BreachedSites->Count());
    SetResolution(0);
}
BENCHMARK(OpenSitesScreen)->ArgName("dpi")->Arg(96)->Arg(192)->Unit(benchmark::kMillisecond);

// Floor: the texts of every row made, the fitted column measured, one window of rows drawn.
void OpenSitesScreenFloor(benchmark::State& state) {
    const int ppi = static_cast<int>(state.range(0));
    TScreensRun run;
    TScreensRun::LoadList();
    const auto& records = HelmvaneController()->BreachedSites->Records();
    const TBrelvoTableDesignSettings settings;
    SetResolution(ppi);
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    const QFontMetricsF metrics(font);
    const double ratio = ppi / 96.0;
    for (auto _ : state) {
        std::vector<std::array<QString, 4>> rows;
        rows.reserve(records.size());
        qreal widest = 0;
        for (const auto& record : records) {
            rows.push_back(
                {QString::fromStdString(record->Name), QString::fromStdString(record->Domain),
                 QString::number(record->PwnCount),
                 QString::fromStdString(FormatDateTime("yyyy-mm-dd", record->BreachDate))});
            widest = std::max(widest, metrics.horizontalAdvance(rows.back()[0]));
        }
        QImage image(static_cast<int>(880 * ratio), static_cast<int>(453 * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        const int rowHeight = static_cast<int>(28 * ratio);
        for (int i = 0; i * rowHeight < image.height() && i < static_cast<int>(rows.size()); ++i)
            for (int c = 0; c < 4; ++c)
                painter.drawText(QPointF(40 * ratio + c * 200 * ratio, (i + 1) * rowHeight),
                                 rows[static_cast<size_t>(i)][static_cast<size_t>(c)]);
        benchmark::DoNotOptimize(widest);
    }
    SetResolution(0);
}
BENCHMARK(OpenSitesScreenFloor)->ArgName("dpi")->Arg(96)->Arg(192)->Unit(benchmark::kMillisecond);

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

// The details screen of a breach whose description is a megabyte of text: tags removed, then
// wrapped by the table.
void OpenDetailsWithLongDescription(benchmark::State& state) {
    TScreensRun run;
    InitializeHelmvaneUIFrameAccountDetails();
    const size_t size = static_cast<size_t>(state.range(0));
    THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    accounts.Loading = true;
    THelmvaneAccount* account = accounts.AddAccount("jdoe", hvatUsername);
    accounts.Loading = false;
    auto breach = std::make_unique<THaveIBeenPawnedBreachedAccount>();
    breach->Name = "Long";
    std::string text;
    while (text.size() < size)
        text += "<p>Some words &quot;quoted&quot; in a <a href=\"x\">link</a>.</p> ";
    breach->Description = text;
    account->Breaches->Clear();
    account->Breaches->Add(std::move(breach));
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    SetResolution(96);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(880, 495);
        window->show();
        state.ResumeTiming();
        TBrelvo3Frame* frame = FrameCache().GetOrCreateFrame(
            TFrameBrelvo3HelmvaneAccountDetail::Class(), window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, 880, 453);
        QImage image(880, 453, QImage::Format_ARGB32_Premultiplied);
        frame->render(&image);
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    SetResolution(0);
}
BENCHMARK(OpenDetailsWithLongDescription)
    ->ArgName("bytes")
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// Floor: the same description with its tags dropped, laid out in lines of the table's width in
// the table's font and one window of them drawn.
void OpenDetailsFloor(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::string html;
    while (html.size() < size)
        html += "<p>Some words &quot;quoted&quot; in a <a href=\"x\">link</a>.</p> ";
    SetResolution(96);
    const TBrelvoTableDesignSettings settings;
    const QFont font = TBrelvo3ControlBitmapCreator::MakeFont(settings.TableDataFont);
    for (auto _ : state) {
        std::string plain;
        plain.reserve(html.size());
        bool inTag = false;
        for (const char c : html) {
            if (c == '<' || c == '>')
                inTag = c == '<';
            else if (!inTag)
                plain += c;
        }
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
    }
    SetResolution(0);
}
BENCHMARK(OpenDetailsFloor)
    ->ArgName("bytes")
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool Targets = [] {
    for (const int ppi : {96, 192})
        AddBenchTarget({"breached-services screen, 834 breaches, to first paint, " +
                            std::to_string(ppi) + " dpi",
                        "OpenSitesScreen/dpi:" + std::to_string(ppi),
                        "OpenSitesScreenFloor/dpi:" + std::to_string(ppi), 100});
    AddBenchTarget({"memory of the open breached-services screen, 192 dpi",
                    "MemoryOfOpenSitesScreen/iterations:1", "MemoryOfOpenSitesScreen/iterations:1",
                    60, 0, "MB", "screen_MB", "floor_MB"});
    for (const int bytes : {4096, 65536, 1 << 20})
        AddBenchTarget({"details screen with a " + std::to_string(bytes) + "-byte description",
                        "OpenDetailsWithLongDescription/bytes:" + std::to_string(bytes),
                        "OpenDetailsFloor/bytes:" + std::to_string(bytes), 1000});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
