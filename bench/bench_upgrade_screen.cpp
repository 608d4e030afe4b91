// The upgrade screen showing hostile answers of the version service, from the answer's arrival
// (the update check fetches it from 127.0.0.1) to the screen drawn, at 96 dpi: the time, and the
// peak memory it adds. Answers: an ordinary change text, an image of /dev/zero, a FIFO as image
// and style sheet, 30 and 3,000 nested tables, 30 MB of mark-up. Floor in the same run: the same
// answer fetched by the same check, and the change text the screen shows (after filtering) set
// into a bare QTextBrowser of the screen's size and drawn.
#include "BenchSupport.h"
#include "BenchTargets.h"
#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.ChangeText.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"

#include <QApplication>
#include <QImage>
#include <QTextBrowser>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <httplib.h>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>

namespace {

const char* const CaseNames[] = {"ordinary",         "dev-zero-image",     "fifo",
                                 "30-nested-tables", "3000-nested-tables", "30-MB"};
constexpr int CaseCount = 6;

std::string Repeat(const std::string& piece, size_t count) {
    std::string result;
    result.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += piece;
    return result;
}

std::string ChangeText(int which, const std::string& fifo) {
    const std::string safe = "<p>This version brings:</p><ul><li>Faster look-ups</li></ul>";
    switch (which) {
    case 1:
        return safe + "<img src=\"/dev/zero\">";
    case 2:
        return safe + "<img src=\"" + fifo + "\"><link rel=\"stylesheet\" href=\"" + fifo + "\">";
    case 3:
    case 4: {
        const size_t depth = which == 3 ? 30 : 3000;
        return safe + Repeat("<table><tr><td>", depth) + "deep" +
               Repeat("</td></tr></table>", depth);
    }
    case 5:
        return safe + Repeat("<table><tr><td>cell <img src=/dev/zero>", (30u << 20) / 40);
    default:
        return safe;
    }
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The version service on 127.0.0.1, answering the case set last.
class TVersionService {
public:
    TVersionService() {
        // Sent from the one copy of the answer: a copy per request would count as the program's.
        FServer.Get("/api/version/1/", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content_provider(
                FBody.size(), "application/octet-stream",
                [this](size_t offset, size_t length, httplib::DataSink& sink) {
                    return sink.write(FBody.data() + offset, std::min<size_t>(length, 1 << 16));
                });
        });
        const int port = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        while (!FServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        setenv("BRELVO_VERSION_SERVICE_URL", ("http://127.0.0.1:" + std::to_string(port)).c_str(),
               1);
    }
    ~TVersionService() {
        FServer.stop();
        FThread.join();
    }
    // Only between requests.
    void Answer(const std::string& changes) {
        FBody = "{\"version\":\"3.2.0\",\"changelog\":" + JsonString(changes) +
                ",\"downloadlink\":\"https://www.feldrane.example/files/Brelvo.dmg\"}";
    }

private:
    httplib::Server FServer;
    std::thread FThread;
    std::string FBody;
};

// The units the screen needs, the service, a FIFO, 96 dpi.
class TUpgradeRun {
public:
    TUpgradeRun() {
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeBrelvoUpgradeCheck();
        InitializeBrelvo3UIFrameChangeLog();
        Fifo = std::string(std::getenv("HOME")) + "/changes.fifo";
        mkfifo(Fifo.c_str(), 0600);
        SetScreenPixelsPerInchOverride(96, 96);
    }
    ~TUpgradeRun() {
        SetScreenPixelsPerInchOverride(0, 0);
        StopUpgradeThreads();
        unlink(Fifo.c_str());
        FinalizeBrelvo3UIFrameBase();
    }

    // Runs the update check and waits for its answer; the answer goes where the window puts it.
    static void Check() {
        bool done = false;
        TCheckForUpgradesThread::Create(
            "Brelvo Helmvane", [&done](int32_t, const std::string& version,
                                       const std::string& changeLog, const std::string& link) {
                TFrameBrelvo3ChangeLog::Version = version;
                TFrameBrelvo3ChangeLog::Changes = changeLog;
                TFrameBrelvo3ChangeLog::Link = link;
                done = true;
            });
        while (!done) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    TBenchFoundation Foundation;
    TVersionService Service;
    std::string Fifo;
};

// The peak resident memory since the last reset, in megabytes; resets it.
double PeakMegabytes(bool reset) {
    std::ifstream status("/proc/self/status");
    std::string line;
    double peak = 0;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stod(line.substr(6)) / 1024;
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

void ShowHostileAnswer(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    TUpgradeRun run;
    run.Service.Answer(ChangeText(which, run.Fifo));
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(880, 495);
        window->show();
        malloc_trim(0);
        PeakMegabytes(true);
        const double start = ResidentMegabytes();
        state.ResumeTiming();
        TUpgradeRun::Check();
        TBrelvo3Frame* frame =
            FrameCache().GetOrCreateFrame(TFrameBrelvo3ChangeLog::Class(), window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, 880, 453);
        QImage image(880, 453, QImage::Format_ARGB32_Premultiplied);
        frame->render(&image);
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        added = std::max(added, PeakMegabytes(false) - start);
        window.reset();
        TFrameBrelvo3ChangeLog::Changes.clear();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = added;
    state.SetLabel(CaseNames[which]);
}
BENCHMARK(ShowHostileAnswer)->DenseRange(0, CaseCount - 1)->Unit(benchmark::kMillisecond);

void ShowHostileAnswerFloor(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    TUpgradeRun run;
    run.Service.Answer(ChangeText(which, run.Fifo));
    const QString html = QString::fromStdString("<h2>Brelvo 3.2.0</h2>" +
                                                FilterChangeText(ChangeText(which, run.Fifo)).Html);
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto browser = std::make_unique<QTextBrowser>();
        browser->resize(864, 330);
        browser->show();
        malloc_trim(0);
        PeakMegabytes(true);
        const double start = ResidentMegabytes();
        state.ResumeTiming();
        TUpgradeRun::Check();
        browser->setHtml(html);
        QImage image(880, 453, QImage::Format_ARGB32_Premultiplied);
        browser->render(&image);
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        added = std::max(added, PeakMegabytes(false) - start);
        browser.reset();
        TFrameBrelvo3ChangeLog::Changes.clear();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = added;
    state.SetLabel(CaseNames[which]);
}
BENCHMARK(ShowHostileAnswerFloor)->DenseRange(0, CaseCount - 1)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool Targets = [] {
    for (int which = 0; which < CaseCount; ++which) {
        const std::string arg = "/" + std::to_string(which);
        AddBenchTarget({std::string("upgrade screen, ") + CaseNames[which] + " answer",
                        "ShowHostileAnswer" + arg, "ShowHostileAnswerFloor" + arg, 1000});
        AddBenchTarget(
            {std::string("memory of the upgrade screen, ") + CaseNames[which] + " answer",
             "ShowHostileAnswer" + arg, "ShowHostileAnswerFloor" + arg, 100, 0, "MB", "peak_MB"});
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
