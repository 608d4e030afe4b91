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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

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

// An account's answer of fifty breaches (ten times the recorded five), larger than a small
// file-size limit lets a file grow.
std::string FiftyBreaches() {
    const std::string five = ReadTestData("hibp/breachedaccount_derived_5.json");
    const std::string inner = five.substr(five.find('[') + 1, five.rfind(']') - five.find('[') - 1);
    std::string answer = "[" + inner;
    for (int i = 1; i < 10; ++i)
        answer += "," + inner;
    return answer + "]";
}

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
                                    const std::function<void()>& prepare = {},
                                    const std::string& executable = BRELVO_EXECUTABLE) {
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
        copy->start(QString::fromStdString(executable), {});
        EXPECT_TRUE(copy->waitForStarted(10000));
        return copy;
    }

    template <class TCondition> static bool WaitFor(QProcess& copy, TCondition condition) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (!condition() && copy.state() == QProcess::Running && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        return condition();
    }

    // Ends the copy with SIGTERM, as a log-out does; it must end in order. The wait is generous:
    // the end saves what the run changed, and a store near its cap takes a while on a busy machine.
    static void Terminate(QProcess& copy) {
        kill(static_cast<pid_t>(copy.processId()), SIGTERM);
        const bool ended = copy.waitForFinished(30000);
        EXPECT_TRUE(ended) << "SIGTERM did not end the program";
        if (!ended)
            StopChildProgram(copy);
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    }

    // A portable copy of the program in a folder of its own ("portable.ini" beside it); returns
    // the executable's path. Its settings and log are in that folder.
    std::string PortableCopy() {
        const std::string folder = TempDir() + "portable/";
        ForceDirectories(folder);
        const std::string executable = folder + "Brelvo3Helmvane";
        if (link(BRELVO_EXECUTABLE, executable.c_str()) != 0)
            std::filesystem::copy_file(BRELVO_EXECUTABLE, executable);
        WriteFileAtomic(folder + "portable.ini", "");
        return executable;
    }

    // Waits until the copy listens on its channel: its units, the settings' and the
    // controller's included, have started.
    static bool WaitUntilListening(QProcess& copy) {
        const std::string socket = TUniqueInstance::SocketPath(Identifier);
        struct stat st {};
        return WaitFor(copy, [&] { return lstat(socket.c_str(), &st) == 0; });
    }

private:
    std::string FOldRuntime;
};

// An answer larger than a file may grow (a full disk, a quota): the first run shows it but
// cannot save it, so the account is named as unanswered and the next run asks for it again,
// although the list of all breaches has not changed.
TEST_F(SavedFilesTest, AnAnswerThatCannotBeSavedIsAskedForAgainByTheNextRun) {
    const std::string answer = FiftyBreaches();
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

// The longest stall of a run swings with the machine's load. A floor is the median of three runs
// (with the peak of the first).
template <class TRun> TRunFigures MedianFloor(TRun runFloor) {
    TRunFigures floor = runFloor();
    std::vector<milliseconds> stalls = {floor.LongestStall, runFloor().LongestStall,
                                        runFloor().LongestStall};
    std::sort(stalls.begin(), stalls.end());
    floor.LongestStall = stalls[1];
    return floor;
}

// A case against its floor: how much longer the window stalled at least, and the figures of its
// last run. A run that misses the limit is repeated after a floor run of its own, at most three
// runs in all: the load of the machine drifts over the minutes the cases take. A case that
// stalls the window on its own misses every run.
struct TMeasured {
    TRunFigures Figures;
    milliseconds Over{0};
};
template <class TRunCase, class TRunFloor>
TMeasured MeasureAgainstFloor(const std::string& name, milliseconds floor, milliseconds limit,
                              TRunCase runCase, TRunFloor runFloor) {
    TMeasured measured;
    measured.Over = hours(1);
    for (int attempt = 0; attempt < 3 && measured.Over > limit; ++attempt) {
        if (attempt > 0)
            floor = runFloor().LongestStall;
        measured.Figures = runCase();
        const milliseconds stall = measured.Figures.LongestStall;
        measured.Over = std::min(measured.Over, stall - floor);
        std::cout << "[          ] " << name << ": longest stall " << stall.count() << " ms ("
                  << double(stall.count()) / double(std::max<int64_t>(floor.count(), 1))
                  << " x the floor of " << floor.count() << " ms), peak "
                  << measured.Figures.PeakBytes / 1048576 << " MB" << std::endl;
    }
    return measured;
}

// Four accounts' cache files of 16 MB each, made to cost time or memory, against four ordinary
// ones in the same run: they are read off the window's thread, within one list's bound together.
TEST_F(SavedFilesTest, HostileCacheFilesNeitherStallTheWindowNorFillTheMemory) {
    const std::vector<std::string> names = {"a@example.org", "b@example.org", "c@example.org",
                                            "d@example.org"};
    Stored().AccountsEmailAddresses.SetValue("a@example.org,b@example.org,c@example.org,"
                                             "d@example.org");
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

    // A run with every account's file holding `text`, until all of them are read.
    const auto run = [&](const std::string& text) {
        // As after a normal end, whatever the run before left owed: every account is read from
        // its cache file.
        TRegistry::FlushCache();
        Stored().UnansweredAccounts.SetValue("");
        Stored().LastModifiedDate.SetValue(45000);
        Stored().ThisModifiedDate.SetValue(45000);
        for (const std::string& name : names)
            WriteFileAtomic(THelmvaneAccount(name, hvatEmailAddress).LookupDataFileName(), text);
        DeleteFile(Log());
        auto copy = Start("");
        const TRunFigures figures = ProbeWhile(*copy, [&] { return landed() < names.size(); });
        EXPECT_EQ(landed(), names.size());
        Terminate(*copy);
        EXPECT_EQ(figures.Unanswered, 0);
        return figures;
    };
    const auto ordinary = [&] { return run(cases[0].Text); };
    const TRunFigures floor = MedianFloor(ordinary);
    std::cout << "[          ] " << cases[0].Name << ": longest stall "
              << floor.LongestStall.count() << " ms, peak " << floor.PeakBytes / 1048576 << " MB"
              << std::endl;
    for (const auto& c : std::span(cases).subspan(1)) {
        SCOPED_TRACE(c.Name);
        // The window stalls at most 0.1 s longer than with ordinary files.
        const TMeasured measured = MeasureAgainstFloor(
            std::string(c.Name) + " (" + std::to_string(c.Text.size() / 1024) + " KB each)",
            floor.LongestStall, milliseconds(100), [&] { return run(c.Text); }, ordinary);
        EXPECT_LE(measured.Over, milliseconds(100));
        EXPECT_LE(measured.Figures.PeakBytes, 2 * floor.PeakBytes);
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

    // What the others are measured against: the real list, and for a file left unread, no
    // saved list at all (the screens then show none either).
    const auto runFloor = [&](bool withList) {
        DeleteFile(SavedList());
        DeleteFile(cache);
        if (withList)
            write(SavedList(), real);
        write(cache, "[]");
        auto copy = Start("");
        const TRunFigures figures = RunAndProbe(*copy, seconds(4));
        Terminate(*copy);
        std::cout << "[          ] " << (withList ? "the real list" : "no saved list")
                  << ": longest stall " << figures.LongestStall.count() << " ms, peak "
                  << figures.PeakBytes / 1048576 << " MB" << std::endl;
        EXPECT_EQ(figures.Unanswered, 0);
        return figures;
    };
    const TRunFigures listFloor = MedianFloor([&] { return runFloor(true); }),
                      emptyFloor = MedianFloor([&] { return runFloor(false); });

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The window stalls at most 0.1 s longer than in the same state with a regular file.
        const TMeasured measured = MeasureAgainstFloor(
            c.Name, (c.Skipped ? emptyFloor : listFloor).LongestStall, milliseconds(100),
            [&] {
                DeleteFile(SavedList());
                DeleteFile(cache);
                DeleteFile(Log());
                c.Make();
                if (!FileExists(cache) && !DirectoryExists(cache))
                    write(cache, "[]");
                auto copy = Start("");
                const TRunFigures figures = RunAndProbe(*copy, seconds(4));
                Terminate(*copy);
                return figures;
            },
            [&] { return runFloor(!c.Skipped); });
        const TRunFigures& figures = measured.Figures;
        EXPECT_EQ(figures.Unanswered, 0);
        EXPECT_LE(measured.Over, milliseconds(100));
        EXPECT_LE(figures.PeakBytes, 4 * listFloor.PeakBytes + c.Size);
        if (c.Skipped) {
            EXPECT_NE(Text(Log()).find("The saved list of breaches \"" + SavedList() +
                                       "\" was not read:"),
                      std::string::npos);
        }
    }
    DeleteFile(cache);
    DeleteFile(SavedList());
}

// The clean-up at start removes the stale temporary files of the program's own files and nothing
// else: beside a portable copy (a home folder, a stick) and in the per-user folder every other
// file stays, whatever its name, backups and numbered copies of the user's too. A store reached
// through a symbolic link is written beside the link's target, and cleaned up there alike.
TEST_F(SavedFilesTest, TheCleanUpAtStartRemovesOnlyTheProgramsOwnTemporaryFiles) {
    const std::string executable = PortableCopy();
    const std::string program = ExtractFilePath(executable), user = GetAppConfigDir();
    const std::string elsewhere = TempDir() + "synced/";
    ForceDirectories(elsewhere);
    const std::string marker = TempFileMarker;
    // The settings, the registry store and an answer kept in another folder, reached by links.
    const std::string ini = elsewhere + "portable-settings.ini", reg = elsewhere + "reg-target.xml",
                      answer = elsewhere + "alice-answer.json";
    WriteFileAtomic(ini, "");
    WriteFileAtomic(answer, "[]");
    if (FileExists(user + "reg.xml")) {
        ASSERT_TRUE(RenameFile(user + "reg.xml", reg));
    }
    for (const auto& [link, target] :
         {std::pair{program + "Brelvo3.ini", ini}, std::pair{user + "reg.xml", reg},
          std::pair{Storage() + "email-" + Alice + ".json", answer}})
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    const std::vector<std::string> othersFiles = {
        ".bashrc.backup", ".notes.draft1",  ".profile.v2copy", ".vimrc.old123",
        ".notes.backup",  ".mylist.202401", ".x.AbC123", // another program's mktemp, mid-write
    };
    // A cache file of the longest name: its temporary file's name is cut to 255 bytes.
    const std::string longest = "email-" + std::string(244, 'n') + ".json";
    const struct {
        std::string Folder;
        std::vector<std::string> Kept, Removed;
    } folders[] = {
        {program,
         // Only the settings file's own go beside the program.
         {".reg.xml" + marker + "Ab3xYz", ".breaches.json.Q1w2E3", ".Brelvo3.ini.backup",
          ".Brelvo3.ini.bak123", ".Brelvo3.ini.Q1w2E3"},
         {".Brelvo3.ini" + marker + "Ab3xYz"}},
        {user,
         {".thesis.draft1", ".reg.xml.backup", ".reg.xml.bak001", ".reg.xml.250101",
          ".reg.xml.Q1w2E3"},
         {".reg.xml" + marker + "Ab3xYz"}},
        {Storage(),
         {".thesis.draft1", ".email-notes.txt.Q1w2E3", ".breaches.json.backup",
          ".breaches.json.save01", ".email-alice@example.com.json.keep01",
          ".email-" + Alice + ".json.Q1w2E3",
          ".email-" + std::string(237, 'n') + ".txt.abcdef"}, // 255 bytes
         {".breaches.json" + marker + "Ab3xYz", ".email-" + Alice + ".json" + marker + "Q1w2E3",
          "." + longest.substr(0, 255 - 1 - marker.size() - 6) + marker + "C7t0ff"}},
        {elsewhere,
         {".portable-settings.ini.backup", ".reg-target.xml.bak001",
          ".Brelvo3.ini" + marker + "Ab3xYz", ".email-" + Alice + ".json" + marker + "Ab3xYz",
          ".thesis.json" + marker + "Ab3xYz"},
         {".portable-settings.ini" + marker + "Ab3xYz", ".reg-target.xml" + marker + "Q1w2E3",
          ".alice-answer.json" + marker + "C7t0ff"}},
    };
    for (const auto& folder : folders) {
        for (const auto& name : othersFiles)
            WriteFileAtomic(folder.Folder + name, "the user's");
        for (const auto& name : folder.Kept)
            WriteFileAtomic(folder.Folder + name, "kept");
        for (const auto& name : folder.Removed)
            WriteFileAtomic(folder.Folder + name, "half a sa");
    }

    auto copy = Start("", {}, executable);
    EXPECT_TRUE(WaitUntilListening(*copy)) << copy->readAllStandardError().toStdString();
    Terminate(*copy);
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.Folder);
        for (const auto& name : othersFiles)
            EXPECT_EQ(Text(folder.Folder + name), "the user's") << name;
        for (const auto& name : folder.Kept)
            EXPECT_EQ(Text(folder.Folder + name), "kept") << name;
        for (const auto& name : folder.Removed)
            EXPECT_FALSE(FileExists(folder.Folder + name)) << name;
    }
    struct stat st {};
    EXPECT_TRUE(lstat((program + "Brelvo3.ini").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_EQ(Text(answer), "[]");
}

// With a file-size limit (ulimit -f 32) and SIGXFSZ at its default, the saves past the limit fail
// like saves on a full disk, without a temporary file left: the program runs on and ends with 0,
// the answer it could not save is still owed, and the next start without the limit saves both.
TEST_F(SavedFilesTest, AFileSizeLimitFailsTheSavesNotTheProgram) {
    const std::string answer = FiftyBreaches();
    const std::string list = ReadTestData(RealList);
    constexpr rlim_t Limit = 32 * 1024;
    ASSERT_GT(answer.size(), Limit);
    ASSERT_GT(list.size(), Limit);
    TFakeService service;
    service.Answer(AllBreaches, 200, list, {}, "application/octet-stream");
    service.Answer(AliceSearch, 200, answer);
    Stored().AccountsEmailAddresses.SetValue(Alice);
    const std::string cache = THelmvaneAccount(Alice, hvatEmailAddress).LookupDataFileName();

    {
        auto copy = Start(service.BaseUrl(), [] {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{Limit, Limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_TRUE(WaitFor(*copy, [] {
            return Text(Log()).find("could not be saved") != std::string::npos;
        })) << copy->readAllStandardError().toStdString();
        EXPECT_EQ(copy->state(), QProcess::Running);
        Terminate(*copy);
    }
    EXPECT_NE(Text(Log()).find(std::strerror(EFBIG)), std::string::npos) << Text(Log());
    EXPECT_FALSE(FileExists(SavedList()));
    EXPECT_FALSE(FileExists(cache));
    EXPECT_EQ(StoredText("UnansweredAccounts"), "email:" + Alice);
    for (const auto& entry : std::filesystem::directory_iterator(Storage()))
        ADD_FAILURE() << "left in storage/: " << entry.path();

    {
        auto copy = Start(service.BaseUrl());
        EXPECT_TRUE(WaitFor(*copy, [&] {
            return Text(SavedList()) == list && Text(cache) == answer;
        })) << copy->readAllStandardError().toStdString();
        Terminate(*copy);
    }
    EXPECT_EQ(StoredText("UnansweredAccounts"), "");
}

// A writer blocked in opening a FIFO for writing: it goes on only when someone opens the FIFO for
// reading.
class TBlockedWriter {
public:
    explicit TBlockedWriter(std::string path) : FPath(std::move(path)) {
        EXPECT_EQ(mkfifo(FPath.c_str(), 0600), 0) << FPath;
        FThread = std::thread([this] {
            const int fd = open(FPath.c_str(), O_WRONLY | O_CLOEXEC);
            FReleased = true;
            if (fd >= 0)
                close(fd);
        });
    }
    ~TBlockedWriter() {
        // Opened here for reading, which lets the writer go.
        const int fd = open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        FThread.join();
        if (fd >= 0)
            close(fd);
        unlink(FPath.c_str());
    }
    bool Released() const { return FReleased; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    std::atomic<bool> FReleased{false};
    std::thread FThread;
};

// Every file read at start that is a FIFO is never opened, not even without waiting: a writer
// blocked in opening it stays blocked for the whole run.
TEST_F(SavedFilesTest, AFifoInPlaceOfAFileReadAtStartIsNeverOpened) {
    const std::string executable = PortableCopy();
    const std::string program = ExtractFilePath(executable);
    const std::string ini = program + "Brelvo3.ini", log = program + "Brelvo3.log";
    const std::string cache = THelmvaneAccount(Alice, hvatEmailAddress).LookupDataFileName();
    const auto logSays = [&log](const std::string& text) {
        return [&log, text] { return Text(log).find(text) != std::string::npos; };
    };
    // First the stores and the style file; then the saved list and the account cache, which
    // are read once the settings can be read.
    const struct {
        std::vector<std::string> Fifos;
        std::function<bool()> Read; // the run has come past the reading
    } runs[] = {
        {{TRegistry::FileName(), ini, program + "style\\Feldrane.xml"},
         logSays("Unable to log style from XML file")},
        {{SavedList(), cache},
         [&] {
             return logSays("The saved list of breaches \"" + SavedList() + "\" was not read:")() &&
                    logSays("Queryied " + Alice)();
         }},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Fifos.front());
        DeleteFile(log);
        WriteFileAtomic(ini, "[Helmvane]\nAccountsEmailAddresses=" + Alice + "\n");
        std::vector<std::unique_ptr<TBlockedWriter>> writers;
        for (const auto& path : run.Fifos) {
            DeleteFile(path);
            writers.push_back(std::make_unique<TBlockedWriter>(path));
        }
        auto copy = Start("", {}, executable);
        EXPECT_TRUE(WaitUntilListening(*copy));
        EXPECT_TRUE(WaitFor(*copy, run.Read)) << Text(log);
        // Time for a late reader too.
        std::this_thread::sleep_for(milliseconds(500));
        for (const auto& writer : writers)
            EXPECT_FALSE(writer->Released()) << writer->Path() << " was opened";
        Terminate(*copy);
    }
}

// A store of many small values just under the size the next start reads: the program's own
// writes keep it readable (without indentation where that would not fit), and the next start
// reads it with the account in it.
TEST_F(SavedFilesTest, AStoreJustUnderTheCapIsWrittenBackAndReadAgain) {
    const std::string file = TRegistry::FileName();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><registry version=\"1\">"
                      "<root name=\"HKEY_CURRENT_USER\"><key name=\"SOFTWARE\">"
                      "<key name=\"Feldrane Ltd.\"><key name=\"Brelvo 3\"><key name=\"Helmvane\">"
                      "<value name=\"AccountsEmailAddresses\" type=\"string\">" +
                      Alice + "</value></key><key name=\"Tessmar\"><key name=\"Notes\">";
    const std::string end = "</key></key></key></key></key></root></registry>";
    const size_t size = MaxStoreFileSize - 64 * 1024;
    const std::string note(200, 'n');
    int notes = 0;
    for (; xml.size() + end.size() + 300 < size; ++notes)
        xml +=
            "<value name=\"n" + std::to_string(notes) + "\" type=\"string\">" + note + "</value>";
    xml += end;
    WriteFileAtomic(file, xml);
    TRegistry::FlushCache();
    WriteFileAtomic(THelmvaneAccount(Alice, hvatEmailAddress).LookupDataFileName(), "[]");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DeleteFile(Log());
        auto copy = Start("");
        // Asked for online (the store names no list date): the account list was read.
        EXPECT_TRUE(WaitFor(*copy, [] {
            return Text(Log()).find("Queryied " + Alice) != std::string::npos;
        })) << Text(Log());
        Terminate(*copy);
        EXPECT_EQ(Text(Log()).find("cannot be read"), std::string::npos) << Text(Log());
        EXPECT_LE(FileSize(file), static_cast<int64_t>(MaxStoreFileSize));
        // The end's own writes landed.
        EXPECT_EQ(StoredText("UnansweredAccounts"), "email:" + Alice);
    }
    TRegistry::FlushCache();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\Tessmar\\Notes"));
    EXPECT_EQ(registry.GetValueNames().size(), static_cast<size_t>(notes));
    EXPECT_EQ(registry.ReadString("n" + std::to_string(notes - 1)), note);
}

// What the end names on its own is bounded: with thousands of accounts owed an answer the store
// grows by little, and the next run still asks for them.
TEST_F(SavedFilesTest, TheAccountsOwedAnAnswerAddLittleToTheStore) {
    std::vector<std::string> accounts;
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "user%04d@example.org", i);
        accounts.push_back(name);
    }
    std::string list;
    for (const auto& account : accounts)
        list += (list.empty() ? "" : ",") + account;
    Stored().AccountsEmailAddresses.SetValue(list);
    const std::string first = accounts.front();
    WriteFileAtomic(THelmvaneAccount(first, hvatEmailAddress).LookupDataFileName(), "[]");
    const int64_t before = FileSize(TRegistry::FileName());

    {
        auto copy = Start("");
        EXPECT_TRUE(WaitFor(*copy, [&] {
            return Text(Log()).find("Queryied " + first) != std::string::npos;
        })) << Text(Log());
        Terminate(*copy);
    }
    EXPECT_LE(FileSize(TRegistry::FileName()), before + 4096);

    TFakeService service;
    const std::string search = "/api/v2/breachedaccount/user0000%40example.org";
    service.Answer(search, 200, "[]");
    {
        auto copy = Start(service.BaseUrl());
        EXPECT_TRUE(WaitFor(*copy, [&] { return service.RequestCount(search) > 0; }));
        Terminate(*copy);
    }
}

} // namespace
