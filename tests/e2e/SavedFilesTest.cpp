// The files the program saves, as the real program meets them at its next start: an answer that
// could not be saved is asked for again; a saved list that is not a regular file, or one made to
// be costly, neither blocks nor stalls the window nor fills the memory, and SIGTERM still ends
// the program.

#include "../foundation/SettingsTestSupport.h"
#include "ChildProgramTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.Files.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.Registry.h"
#include "TestSupport.FakeService.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

constexpr const char* Identifier = "Feldrane.Brelvo3.Helmvane";
constexpr const char* AllBreaches = "/api/v2/breaches";
constexpr const char* RealList = "hibp/breaches_v2_2024-11-21.json";
const std::string Alice = "alice@example.org";
const std::string AliceSearch = "/api/v2/breachedaccount/alice%40example.org";

// Peak resident memory of a running process in bytes; 0 when it cannot be read.
int64_t PeakMemory(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

class SavedFilesTest : public TSettingsTest {
protected:
    void SetUp() override {
        TSettingsTest::SetUp();
        // The copies' socket then lives in the per-user folder, where the test finds it.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            FOldRuntime = runtime;
        unsetenv("XDG_RUNTIME_DIR");
        ForceDirectories(Storage());
    }
    void TearDown() override {
        if (!FOldRuntime.empty())
            setenv("XDG_RUNTIME_DIR", FOldRuntime.c_str(), 1);
        TSettingsTest::TearDown();
    }

    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }
    static std::string Storage() { return GetAppConfigDir() + "storage/"; }
    static std::string SavedList() { return Storage() + "breaches.json"; }
    static std::string Log() { return GetAppConfigDir() + "Brelvo3.log"; }
    static std::string Text(const std::string& path) {
        std::string content;
        return ReadFileToString(path, content) ? content : std::string("<missing>");
    }
    static std::string StoredText(const char* name) {
        TRegistry::FlushCache();
        TRegistry registry;
        if (!registry.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", false))
            return "<missing>";
        return registry.ReadString(name);
    }

    // A copy sharing this test's per-user folder; `prepare` runs in the child before the program.
    std::unique_ptr<QProcess> Start(const std::string& serviceURL,
                                    const std::function<void()>& prepare = {}) {
        QProcessEnvironment environment =
            ChildProgramEnvironment(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
        if (!serviceURL.empty())
            environment.insert("BRELVO_BREACH_SERVICE_URL", QString::fromStdString(serviceURL));
        // Freed memory held back by the sanitizer would count as the program's own.
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":quarantine_size_mb=16");
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(environment);
        if (prepare)
            copy->setChildProcessModifier(prepare);
        copy->start(BRELVO_EXECUTABLE, {});
        EXPECT_TRUE(copy->waitForStarted(10000));
        return copy;
    }

    template <class TCondition> static bool WaitFor(QProcess& copy, TCondition condition) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (!condition() && copy.state() == QProcess::Running && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        return condition();
    }

    // Ends the copy with SIGTERM, as a log-out does; it must end in order.
    static void Terminate(QProcess& copy) {
        kill(static_cast<pid_t>(copy.processId()), SIGTERM);
        const bool ended = copy.waitForFinished(10000);
        EXPECT_TRUE(ended) << "SIGTERM did not end the program";
        if (!ended)
            StopChildProgram(copy);
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    }

private:
    std::string FOldRuntime;
};

// An answer larger than a file may grow (a full disk, a quota): the first run shows it but
// cannot save it, so the account is named as unanswered and the next run asks for it again,
// although the list of all breaches has not changed.
TEST_F(SavedFilesTest, AnAnswerThatCannotBeSavedIsAskedForAgainByTheNextRun) {
    const std::string five = ReadTestData("hibp/breachedaccount_derived_5.json");
    const std::string inner = five.substr(five.find('[') + 1, five.rfind(']') - five.find('[') - 1);
    std::string answer = "[" + inner;
    for (int i = 1; i < 10; ++i)
        answer += "," + inner;
    answer += "]";
    constexpr rlim_t Limit = 32 * 1024; // above the settings and the log, below the answer
    ASSERT_GT(answer.size(), Limit);
    TFakeService service;
    service.Answer(AllBreaches, 200, ReadTestData(RealList), {}, "application/octet-stream");
    service.Answer(AliceSearch, 200, answer);
    Stored().AccountsEmailAddresses.SetValue(Alice);
    const std::string cache = THelmvaneAccount(Alice, hvatEmailAddress).LookupDataFileName();
    WriteFileAtomic(cache, "[]");

    {
        auto copy = Start(service.BaseUrl(), [] {
            signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
            const rlimit limit{Limit, Limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_TRUE(WaitFor(*copy, [] {
            return Text(Log()).find("could not be saved") != std::string::npos;
        })) << copy->readAllStandardError().toStdString();
        Terminate(*copy);
    }
    EXPECT_EQ(service.RequestCount(AliceSearch), 1);
    EXPECT_EQ(Text(cache), "[]");
    EXPECT_EQ(StoredText("UnansweredAccounts"), "email:" + Alice);
    const std::string log = Text(Log());
    EXPECT_NE(log.find("The answer for " + Alice +
                       " could not be saved; it is asked for again at "
                       "the next start: Unable to write"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::strerror(EFBIG)), std::string::npos) << log;

    {
        auto copy = Start(service.BaseUrl());
        EXPECT_TRUE(WaitFor(*copy, [&] { return Text(cache) == answer; }))
            << copy->readAllStandardError().toStdString();
        Terminate(*copy);
    }
    EXPECT_EQ(service.RequestCount(AliceSearch), 2);
    EXPECT_EQ(service.RequestCount(AllBreaches), 2);
    EXPECT_EQ(StoredText("UnansweredAccounts"), "");
}

// What one run showed of its saved files: how long the window stalled at most (the answer time
// of the single-instance channel, asked every 50 ms) and the peak of its memory.
struct TRunFigures {
    milliseconds LongestStall{0};
    int Unanswered = 0;
    int64_t PeakBytes = 0;
};

// Starts a copy against an unreachable service (the saved list stays on screen for the run),
// asks its channel every 50 ms for `duration`, and ends it with SIGTERM.
TRunFigures RunAndProbe(QProcess& copy, milliseconds duration) {
    TRunFigures figures;
    const std::string socket = TUniqueInstance::SocketPath(Identifier);
    EXPECT_TRUE([&] {
        const auto deadline = steady_clock::now() + seconds(60);
        struct stat st {};
        while (lstat(socket.c_str(), &st) != 0 && copy.state() == QProcess::Running &&
               steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(10));
        return lstat(socket.c_str(), &st) == 0;
    }()) << "the copy never listened";
    const auto end = steady_clock::now() + duration;
    while (steady_clock::now() < end && copy.state() == QProcess::Running) {
        const auto asked = steady_clock::now();
        if (!HandOverToRunningInstance(Identifier, {}, 10000))
            ++figures.Unanswered;
        figures.LongestStall = std::max(figures.LongestStall,
                                        duration_cast<milliseconds>(steady_clock::now() - asked));
        std::this_thread::sleep_for(milliseconds(50));
    }
    figures.PeakBytes = PeakMemory(copy.processId());
    return figures;
}

// As RunAndProbe, for as long as `busy` holds and half a second after.
template <class TBusy> TRunFigures ProbeWhile(QProcess& copy, TBusy busy) {
    TRunFigures figures;
    auto idleSince = steady_clock::now();
    const auto deadline = steady_clock::now() + seconds(120);
    while (steady_clock::now() - idleSince < milliseconds(500) && steady_clock::now() < deadline &&
           copy.state() == QProcess::Running) {
        const TRunFigures step = RunAndProbe(copy, milliseconds(1));
        figures.LongestStall = std::max(figures.LongestStall, step.LongestStall);
        figures.Unanswered += step.Unanswered;
        figures.PeakBytes = step.PeakBytes;
        if (busy())
            idleSince = steady_clock::now();
    }
    return figures;
}

// Four accounts' cache files of 16 MB each, made to cost time or memory, against four ordinary
// ones in the same run: they are read off the window's thread, within one list's bound together.
TEST_F(SavedFilesTest, HostileCacheFilesNeitherStallTheWindowNorFillTheMemory) {
    const std::vector<std::string> names = {"a@example.org", "b@example.org", "c@example.org",
                                            "d@example.org"};
    Stored().AccountsEmailAddresses.SetValue("a@example.org,b@example.org,c@example.org,"
                                             "d@example.org");
    // As after a normal end: every account is read from its cache file.
    Stored().LastModifiedDate.SetValue(45000);
    Stored().ThisModifiedDate.SetValue(45000);
    constexpr size_t Cap = 16 * 1024 * 1024;
    // Records of `record(i)` up to the cap of a cache file, or as many as a list may hold.
    const auto fill = [](const std::function<std::string(int)>& record) {
        std::string text = "[";
        for (int i = 0; i < 100000; ++i) {
            const std::string next = (i ? "," : "") + record(i);
            if (text.size() + next.size() + 1 > Cap)
                break;
            text += next;
        }
        return text + "]";
    };
    std::string classes;
    for (int i = 1; i <= 100; ++i)
        classes += (i > 1 ? "," : "") + std::to_string(i);
    uint64_t seed = 12345;
    const auto random = [&seed](size_t length) {
        std::string text(length, ' ');
        for (char& c : text) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            c = static_cast<char>('a' + (seed >> 33) % 26);
        }
        return text;
    };
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"ordinary answers", ReadTestData("hibp/breachedaccount_derived_5.json")},
        {"100 numeric data classes each", fill([&](int i) {
             return "{\"Name\":\"N" + std::to_string(i) + "\",\"DataClasses\":[" + classes + "]}";
         })},
        {"random descriptions", fill([&](int i) {
             return "{\"Name\":\"R" + std::to_string(i) + "\",\"Description\":\"" + random(120) +
                    "\"}";
         })},
    };
    const auto landed = [&] {
        const std::string log = Text(Log());
        size_t count = 0;
        for (const std::string& name : names)
            count += log.find("Loaded " + name) != std::string::npos ||
                     log.find("The saved answer for " + name) != std::string::npos;
        return count;
    };

    TRunFigures floor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& name : names)
            WriteFileAtomic(THelmvaneAccount(name, hvatEmailAddress).LookupDataFileName(), c.Text);
        // The best of three runs: a busy machine stalls a run now and then on its own.
        TRunFigures figures;
        size_t read = 0;
        for (int run = 0; run < 3; ++run) {
            DeleteFile(Log());
            auto copy = Start("");
            const TRunFigures one = ProbeWhile(*copy, [&] { return landed() < names.size(); });
            read = landed();
            Terminate(*copy);
            if (run == 0 || one.LongestStall < figures.LongestStall)
                figures.LongestStall = one.LongestStall;
            figures.Unanswered += one.Unanswered;
            figures.PeakBytes = std::max(figures.PeakBytes, one.PeakBytes);
        }
        std::cout << "[          ] " << c.Name << " (" << c.Text.size() / 1024
                  << " KB each): longest stall " << figures.LongestStall.count() << " ms, peak "
                  << figures.PeakBytes / 1048576 << " MB" << std::endl;
        EXPECT_EQ(read, names.size());
        EXPECT_EQ(figures.Unanswered, 0);
        if (&c == &cases[0]) {
            floor = figures;
            continue;
        }
        EXPECT_LE(figures.LongestStall, floor.LongestStall + milliseconds(100));
        EXPECT_LE(figures.PeakBytes, 2 * floor.PeakBytes);
    }
    for (const std::string& name : names)
        DeleteFile(THelmvaneAccount(name, hvatEmailAddress).LookupDataFileName());
}

TEST_F(SavedFilesTest, AHostileSavedListNeitherBlocksNorStallsTheWindow) {
    // The account's cache is read at start as well.
    Stored().AccountsEmailAddresses.SetValue(Alice);
    const std::string cache = THelmvaneAccount(Alice, hvatEmailAddress).LookupDataFileName();
    const std::string real = ReadTestData(RealList);
    const auto write = [](const std::string& path, const std::string& text) {
        WriteFileAtomic(path, text);
    };
    const struct {
        const char* Name;
        std::function<void()> Make;
        int64_t Size; // of the file, counted in the memory it may cost
        bool Skipped; // a log line says that it was not read
    } cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo(SavedList().c_str(), 0600), 0); }, 0, true},
        {"a link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", SavedList().c_str()), 0); }, 0,
         true},
        {"200 MB of NUL bytes",
         [] {
             const int fd = open(SavedList().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(ftruncate(fd, 200 << 20), 0); // sparse: costs no disk
             close(fd);
         },
         0, true},
        {"a million empty objects",
         [&] {
             std::string text = "[{}";
             text.reserve(3000000);
             for (int i = 1; i < 1000000; ++i)
                 text += ",{}";
             write(SavedList(), text + "]");
         },
         3000000, false},
        {"a description of 60 MB",
         [&] {
             const std::string first = real.substr(0, real.find('}') + 1);
             std::string text = "[{\"Name\":\"Huge\",\"Description\":\"";
             text.append(60 << 20, 'x');
             write(SavedList(), text + "\"}," + first.substr(first.find('{')) + "]");
         },
         60 << 20, false},
        {"the account's cache file is a FIFO",
         [&] {
             write(SavedList(), real);
             ASSERT_EQ(mkfifo(cache.c_str(), 0600), 0);
         },
         0, false},
    };

    // The real list first: what the others are measured against.
    write(SavedList(), real);
    write(cache, "[]");
    TRunFigures floor;
    {
        auto copy = Start("");
        floor = RunAndProbe(*copy, seconds(4));
        Terminate(*copy);
    }
    std::cout << "[          ] the real list: longest stall " << floor.LongestStall.count()
              << " ms, peak " << floor.PeakBytes / 1048576 << " MB" << std::endl;
    EXPECT_EQ(floor.Unanswered, 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFile(SavedList());
        DeleteFile(cache);
        DeleteFile(Log());
        c.Make();
        if (!FileExists(cache) && !DirectoryExists(cache))
            write(cache, "[]");
        auto copy = Start("");
        const TRunFigures figures = RunAndProbe(*copy, seconds(4));
        Terminate(*copy);
        std::cout << "[          ] " << c.Name << ": longest stall " << figures.LongestStall.count()
                  << " ms, peak " << figures.PeakBytes / 1048576 << " MB" << std::endl;
        EXPECT_EQ(figures.Unanswered, 0);
        EXPECT_LE(figures.LongestStall, floor.LongestStall + milliseconds(500));
        EXPECT_LE(figures.PeakBytes, 4 * floor.PeakBytes + c.Size);
        if (c.Skipped) {
            EXPECT_NE(Text(Log()).find("The saved list of breaches \"" + SavedList() +
                                       "\" was not read:"),
                      std::string::npos);
        }
    }
    DeleteFile(cache);
    DeleteFile(SavedList());
}

} // namespace
