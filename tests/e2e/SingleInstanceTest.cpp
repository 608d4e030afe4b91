// Which copy runs is decided by the instance lock, whatever the runtime folder: a second copy
// hands its command line to the first, or tells the user that the program is already running,
// and never opens a window of its own; nobody else's socket receives the command line.

#include "ChildProgramTestSupport.h"
#include "Platform.Files.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.Process.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.Floor.h"

#include <QLocalServer>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

constexpr const char* Identifier = "Feldrane.Brelvo3.Helmvane";
constexpr const char* AlreadyRunning = "Brelvo Helmvane is already running.";

class SingleInstanceTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            FHadRuntime = true;
            FOldRuntime = runtime;
        }
        unsetenv("XDG_RUNTIME_DIR");
        Service.Answer("/api/v2/breaches", 200, ReadTestData("hibp/breaches_v2_2024-11-21.json"));
    }
    void TearDown() override {
        if (FHadRuntime)
            setenv("XDG_RUNTIME_DIR", FOldRuntime.c_str(), 1);
        TTempHomeTest::TearDown();
    }

    // A folder of the test with the given mode.
    std::string Folder(const std::string& name, mode_t mode) {
        const std::string path = TempDir() + name;
        ForceDirectories(path);
        chmod(path.c_str(), mode);
        return path;
    }

    // A copy with `runtime` as its runtime folder (none when empty), sharing this test's
    // per-user folder.
    // `prepare` runs in the child before the program starts.
    std::unique_ptr<QProcess> Start(const std::string& runtime, const QStringList& arguments = {},
                                    const std::function<void()>& prepare = {}) {
        QProcessEnvironment environment =
            ChildProgramEnvironment(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
        environment.insert("BRELVO_BREACH_SERVICE_URL", QString::fromStdString(Service.BaseUrl()));
        if (!runtime.empty())
            environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(environment);
        if (prepare)
            copy->setChildProcessModifier(prepare);
        copy->start(BRELVO_EXECUTABLE, arguments);
        EXPECT_TRUE(copy->waitForStarted(10000));
        return copy;
    }

    // The socket the copies use with `runtime` as their runtime folder.
    static std::string SocketPath(const std::string& runtime) {
        if (!runtime.empty())
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string path = TUniqueInstance::SocketPath(Identifier);
        unsetenv("XDG_RUNTIME_DIR");
        return path;
    }

    // Waits until `condition` holds while `copy` runs.
    template <class TCondition> static bool WaitFor(QProcess& copy, TCondition condition) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (!condition() && copy.state() == QProcess::Running && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        return condition();
    }

    // The start screen's list of all breaches, written once its download has ended.
    static std::string ListFile() { return GetAppConfigDir() + "storage/breaches.json"; }

    // Starts the first copy and waits until it is up: it listens (when `socket` is given) and
    // its start screen has fetched and stored the list, so no request of its runs any more.
    std::unique_ptr<QProcess> StartFirst(const std::string& runtime, const std::string& socket,
                                         const std::function<void()>& prepare = {}) {
        DeleteFile(ListFile());
        auto copy = Start(runtime, {}, prepare);
        EXPECT_TRUE(WaitFor(*copy, [] { return FileExists(ListFile()); }))
            << copy->readAllStandardError().toStdString();
        if (!socket.empty()) {
            EXPECT_TRUE(WaitFor(*copy, [&] {
                struct stat st {};
                return lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
            }));
        }
        return copy;
    }

    // Waits for the copy to say that the program is already running; what it wrote goes to
    // `errors`.
    static bool WaitForMessage(QProcess& copy, std::string& errors) {
        copy.setReadChannel(QProcess::StandardError);
        return WaitFor(copy, [&] {
            copy.waitForReadyRead(50);
            errors += copy.readAllStandardError().toStdString();
            return errors.find(AlreadyRunning) != std::string::npos;
        });
    }

    // A start screen fetches the list once per run: a second window would fetch it again.
    int ListRequests() const { return Service.RequestCount("/api/v2/breaches"); }

    TFakeService Service;

private:
    bool FHadRuntime = false;
    std::string FOldRuntime;
};

TEST_F(SingleInstanceTest, ASecondCopyHandsOverToTheFirstWhateverTheRuntimeFolder) {
    // The name a private runtime folder would give the socket, which a local peer can predict.
    const std::string predicted = ExtractFileName(SocketPath(Folder("private", 0700)));
    const struct {
        const char* Name;
        std::string Runtime;
        bool Planted;
    } cases[] = {
        {"no runtime folder", "", false},
        {"read-only runtime folder", Folder("read-only", 0500), false},
        {"world-writable runtime folder, a listener there first", Folder("shared", 01777), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QLocalServer planted;
        if (c.Planted) {
            ASSERT_TRUE(planted.listen(QString::fromStdString(c.Runtime + "/" + predicted)));
        }
        const std::string socket = SocketPath(c.Runtime);
        ASSERT_FALSE(socket.empty());
        const int before = ListRequests();
        auto first = StartFirst(c.Runtime, socket);

        auto second = Start(c.Runtime, {"--lang", "de"});
        ASSERT_TRUE(second->waitForFinished(30000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_EQ(ListRequests(), before + 1) << "the second copy opened a window";
        if (c.Planted) {
            EXPECT_FALSE(planted.waitForNewConnection(100)) << "the planted socket was reached";
        }
        const auto t0 = steady_clock::now();
        StopChildProgram(*first);
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit)
            << duration_cast<milliseconds>(steady_clock::now() - t0).count() << " ms "
            << first->exitCode() << first->readAllStandardError().toStdString();
    }
}

// A first copy that cannot listen (no private folder can hold its socket: "run" in the per-user
// folder is a file): the second cannot hand over, tells the user and waits for the message to be
// closed, without a window of its own.
TEST_F(SingleInstanceTest, ACopyThatCannotHandOverTellsTheUserAndOpensNoWindow) {
    ASSERT_TRUE(ForceDirectories(GetAppConfigDir()));
    std::ofstream(GetAppConfigDir() + "run") << "not a folder";
    ASSERT_EQ(SocketPath(""), "");
    auto first = StartFirst("", "");

    auto second = Start("");
    std::string errors;
    EXPECT_TRUE(WaitForMessage(*second, errors)) << errors;
    // The message stays until the user closes it.
    EXPECT_FALSE(second->waitForFinished(300));
    kill(static_cast<pid_t>(second->processId()), SIGTERM);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ListRequests(), 1) << "the second copy opened a window";
    EXPECT_EQ(first->state(), QProcess::Running);
    StopChildProgram(*first);
    std::string log;
    ReadFileToString(GetAppConfigDir() + "Brelvo3.log", log);
    EXPECT_NE(log.find("Other copies cannot reach this one"), std::string::npos) << log;
}

// A socket path too long for a socket address (a deep per-user folder, a deep runtime folder)
// changes nothing: the second copy hands over as fast as with a short one, and the log says how
// the socket is reached.
TEST_F(SingleInstanceTest, ADeepFolderDoesNotKeepASecondCopyOut) {
    const auto handOver = [&](const std::string& runtime) {
        const auto start = steady_clock::now();
        auto second = Start(runtime, {"--lang", "de"});
        EXPECT_TRUE(second->waitForFinished(30000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        return duration<double, std::milli>(steady_clock::now() - start).count();
    };
    // The same hand-over through a short path, in the short per-user folder, on this machine
    // now; each run starts a first copy of its own there.
    const std::string shortHome = std::getenv("XDG_CONFIG_HOME");
    int floorRuns = 0;
    const auto throughShortPath = [&] {
        const std::string home = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", shortHome.c_str(), 1);
        const std::string socket = SocketPath("");
        EXPECT_LT(socket.size(), 100u);
        auto first = StartFirst("", socket);
        const double took = handOver("");
        StopChildProgram(*first);
        ++floorRuns;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        return took;
    };
    const double floor = MedianOfThreeRuns(throughShortPath);

    const std::string deep = TempDir() + "c/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    ASSERT_TRUE(ForceDirectories(deep));
    setenv("XDG_CONFIG_HOME", deep.c_str(), 1);
    const std::string deepRuntime = Folder("runtime-" + std::string(100, 'r'), 0700);
    const struct {
        const char* Name;
        std::string Runtime;
    } cases[] = {
        {"no runtime folder", ""},
        {"a runtime folder that is not private", Folder("shared-runtime", 0755)},
        {"a deep private runtime folder", deepRuntime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string socket = SocketPath(c.Runtime);
        ASSERT_GE(socket.size(), 108u);
        const int before = ListRequests() - floorRuns;
        auto first = StartFirst(c.Runtime, socket);
        // At most a second longer than through a short path.
        const TAgainstFloor measured = TimeAgainstFloor(
            std::string(c.Name) + ": handed over", floor, [&] { return handOver(c.Runtime); },
            throughShortPath,
            [](double took, double shortPath) { return took < shortPath + 1000; });
        EXPECT_TRUE(measured.Held)
            << measured.Case << " ms, through a short path " << measured.Floor << " ms";
        EXPECT_EQ(ListRequests() - floorRuns, before + 1) << "the second copy opened a window";
        EXPECT_EQ(first->state(), QProcess::Running);
        StopChildProgram(*first);
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        std::string log;
        ReadFileToString(GetAppConfigDir() + "Brelvo3.log", log);
        EXPECT_NE(log.find("The socket " + socket + " is too long for a socket address"),
                  std::string::npos)
            << log;
        DeleteFile(GetAppConfigDir() + "Brelvo3.log");
    }
}

// The lock decides, not a socket: while another copy holds it, a copy does not reach a socket
// through a link planted at the socket's place, and does not start.
TEST_F(SingleInstanceTest, WhileTheLockIsHeldALinkAtTheSocketIsNotFollowed) {
    const std::string elsewhere = Folder("elsewhere", 0700) + "/socket";
    QLocalServer planted;
    ASSERT_TRUE(planted.listen(QString::fromStdString(elsewhere)));
    const std::string socket = SocketPath("");
    ASSERT_EQ(symlink(elsewhere.c_str(), socket.c_str()), 0);
    int held = -1;
    ASSERT_EQ(TryLockFile(TInstanceLock::Path(Identifier), held), TTryLockResult::tlLocked);

    auto copy = Start("");
    std::string errors;
    EXPECT_TRUE(WaitForMessage(*copy, errors)) << errors;
    EXPECT_FALSE(planted.waitForNewConnection(100)) << "the linked socket was reached";
    EXPECT_EQ(ListRequests(), 0);
    StopChildProgram(*copy);
    close(held);
}

// A link planted at the lock's place is not followed: nothing is created at its target, and
// the copies still find each other.
TEST_F(SingleInstanceTest, ALinkAtTheLockIsNotFollowed) {
    const std::string target = TempDir() + "target";
    const std::string lock = TInstanceLock::Path(Identifier);
    ForceDirectories(ExtractFilePath(lock));
    ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);

    auto first = StartFirst("", SocketPath(""));
    EXPECT_FALSE(FileExists(target));
    struct stat st {};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    auto second = Start("");
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    StopChildProgram(*first);
}

// Seconds of processor time a process has used so far.
double ProcessorSeconds(qint64 pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold spaces and parentheses: state is
    // the 3rd field of the line, user and system time the 14th and 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i)
        fields >> field;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// A line the process writes to its standard output, empty when none comes in time.
std::string ReadLine(QProcess& process, int timeoutMs) {
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    while (!process.canReadLine() && steady_clock::now() < deadline &&
           process.state() != QProcess::NotRunning)
        process.waitForReadyRead(50);
    return process.readLine().trimmed().toStdString();
}

// A local process of the same user that holds 2,000 connections without a word, or keeps
// opening new ones, against a copy whose descriptor table holds 1,024: the copy keeps a few of
// them for a short time, does not spin, and a second copy still hands over at once.
TEST_F(SingleInstanceTest, PeersHoldingOrFloodingTheChannelDoNotKeepASecondCopyOut) {
    const std::string socket = SocketPath("");
    auto first = StartFirst("", socket, [] {
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    const qint64 pid = first->processId();
    const auto handOver = [&] {
        const auto start = steady_clock::now();
        auto second = Start("");
        EXPECT_TRUE(second->waitForFinished(30000));
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        return duration_cast<milliseconds>(steady_clock::now() - start);
    };
    // The same hand-over with nobody in the way, on this machine now.
    const milliseconds floor = handOver();

    for (const char* mode : {"hold", "flood"}) {
        SCOPED_TRACE(mode);
        const bool flood = std::string(mode) == "flood";
        QProcess holder;
        holder.start(BRELVO_PEER_HOLDER, {QString::fromStdString(socket), "2000", mode});
        ASSERT_TRUE(holder.waitForStarted(10000));
        EXPECT_EQ(ReadLine(holder, 60000), "held 2000");
        const auto openConnections = [&holder] {
            holder.write("count\n");
            return ReadLine(holder, 10000);
        };
        const auto held = steady_clock::now();
        const double processorBefore = ProcessorSeconds(pid);
        std::this_thread::sleep_for(seconds(1));
        if (!flood) {
            // All but the last few were closed as the next ones came.
            const std::string open = openConnections();
            ASSERT_EQ(open.rfind("open ", 0), 0u) << open;
            EXPECT_LE(std::stoi(open.substr(5)), 16);
        }

        const milliseconds took = handOver();
        EXPECT_LT(took, floor + seconds(1)) << "with nobody in the way: " << floor.count() << " ms";
        std::this_thread::sleep_until(held + milliseconds(4500));
        const double share = (ProcessorSeconds(pid) - processorBefore) /
                             duration<double>(steady_clock::now() - held).count();
        std::cout << "[          ] " << mode << ": handed over in " << took.count() << " ms ("
                  << floor.count() << " ms with nobody in the way); the first copy used "
                  << 100 * share << " % of a processor" << std::endl;
        if (!flood) {
            EXPECT_LT(share, 0.10);
            // Past their time even the last ones are closed.
            std::this_thread::sleep_until(held + seconds(6) + milliseconds(500));
            EXPECT_EQ(openConnections(), "open 0");
        }
        holder.closeWriteChannel();
        EXPECT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.exitCode(), 0);
        EXPECT_EQ(first->state(), QProcess::Running);
    }
    StopChildProgram(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

// Local peers of the same user sending whole messages of 1 MiB, piece by piece, over and over:
// one made of 262,143 empty texts costs the running copy about what one text of the same size
// does, since each byte is looked at once however the message comes in.
TEST_F(SingleInstanceTest, PeersSendingLargeMessagesCostLittle) {
    const std::string socket = SocketPath("");
    auto first = StartFirst("", socket);
    const qint64 pid = first->processId();
    double shares[2] = {};
    int answered[2] = {};
    const char* kinds[2] = {"one", "empty"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kinds[k]);
        QProcess flooder;
        flooder.start(BRELVO_PEER_FLOODER,
                      {QString::fromStdString(socket), "16", kinds[k], "4000"});
        ASSERT_TRUE(flooder.waitForStarted(10000));
        const auto start = steady_clock::now();
        const double processorBefore = ProcessorSeconds(pid);
        ASSERT_TRUE(flooder.waitForFinished(30000));
        shares[k] = (ProcessorSeconds(pid) - processorBefore) /
                    duration<double>(steady_clock::now() - start).count();
        const std::string report = flooder.readAllStandardOutput().trimmed().toStdString();
        std::cout << "[          ] 16 peers, " << kinds[k] << ": " << report
                  << "; the first copy used " << 100 * shares[k] << " % of a processor"
                  << std::endl;
        // Every message came whole within its time, so each one was taken.
        ASSERT_EQ(report.rfind("answered ", 0), 0u) << report;
        EXPECT_NE(report.find("dropped 0"), std::string::npos) << report;
        answered[k] = std::atoi(report.c_str() + std::strlen("answered "));
        EXPECT_EQ(first->state(), QProcess::Running);
    }
    // Under the sanitizers on a busy machine the figures vary, so the bounds are generous
    // (a release build uses about 15 % for either). Were the message read anew for each piece,
    // the empty texts would keep the copy busy all the time and few messages would be taken.
    EXPECT_GT(answered[0], 0);
    EXPECT_GE(answered[1], answered[0] / 2);
    EXPECT_LT(shares[1], 0.9);
    EXPECT_LT(shares[1], 2 * shares[0] + 0.1);
    StopChildProgram(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
}

} // namespace
