#include "../foundation/SettingsTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"
#include "Platform.Registry.h"
#include "TestSupport.FakeService.h"
#include "tools/StoreGenerations.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace StoreGenerations;

// The store writer, started with its stdout on a pipe; killed at the end at the latest.
class TWriter {
public:
    // With `portableExecutable`, the writer runs in portable mode as if it were that file, so
    // its settings go to the INI file beside it.
    explicit TWriter(int firstGeneration, const std::string& portableExecutable = "") {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string first = std::to_string(firstGeneration);
        char* const argv[] = {
            const_cast<char*>(BRELVO_STORE_WRITER), const_cast<char*>(first.c_str()),
            portableExecutable.empty() ? nullptr : const_cast<char*>(portableExecutable.c_str()),
            nullptr};
        const int rc = posix_spawn(&FPid, BRELVO_STORE_WRITER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        FOutput = fds[0];
        if (rc != 0)
            FPid = -1;
    }
    ~TWriter() {
        Kill();
        close(FOutput);
    }
    // Whether it finished its first round within the time.
    bool WaitReady(std::chrono::milliseconds timeout) {
        pollfd fd{FOutput, POLLIN, 0};
        char text[6];
        return FPid > 0 && poll(&fd, 1, static_cast<int>(timeout.count())) == 1 &&
               read(FOutput, text, sizeof text) == 6;
    }
    void Kill() {
        if (FPid <= 0)
            return;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    int FOutput = -1;
};

// The generation carried by every item of a list: the number after its last "g"; -1 when the
// items disagree or the list is not whole.
int ListGeneration(const std::vector<std::string>& items,
                   std::vector<std::string> (*expected)(int)) {
    if (items.empty())
        return -1;
    const size_t g = items.front().rfind('g');
    if (g == std::string::npos)
        return -1;
    const int generation = std::atoi(items.front().c_str() + g + 1);
    return expected(generation) == items ? generation : -1;
}

class KillLoopTest : public TSettingsTest {
protected:
    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    static std::string Folder() { return GetAppConfigDir(); }

    // Starts the writer and kills it `kills` times at random moments; after each kill, every
    // file must be one whole generation, never older than the one seen before. `cache` ends as
    // the generation of the cache file.
    void KillLoop(int kills, bool portable, int& cache) {
        const std::string lists[2] = {ReadTestData(OlderList), ReadTestData(NewerList)};
        const std::string cacheFile =
            THelmvaneAccount(Account, hvatEmailAddress).LookupDataFileName();
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A round of the writer takes about 60 ms under the sanitizers; the kills fall anywhere in
        // the first few.
        std::uniform_int_distribution<int> delay(0, 150000);

        int users = 0, keys = 0;
        std::set<std::string> moments; // which files were a round behind: kills fell between saves
        for (int kill = 0; kill < kills; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            {
                TWriter writer(std::max({users, keys, cache}) + 1, portable ? ExePath() : "");
                ASSERT_TRUE(writer.WaitReady(std::chrono::seconds(30)));
                usleep(static_cast<useconds_t>(delay(random)));
                writer.Kill();
            }
            TRegistry::FlushCache();
            const int u =
                ListGeneration(ReadCommaText(Stored().AccountsUsernames.GetValue()), &Usernames);
            const int k =
                ListGeneration(ReadCommaText(Stored().AcknowledgedAccounts.GetValue()), &Keys);
            ASSERT_GT(u, 0) << "the user names are not one whole generation";
            ASSERT_GT(k, 0) << "the acknowledged breaches are not one whole generation";
            // Never older than what was seen before, never ahead of what is written first.
            EXPECT_GE(u, users);
            EXPECT_GE(k, keys);
            EXPECT_LE(k, u);

            THaveIBeenPawnedBreachedAccounts answer;
            ASSERT_TRUE(answer.LoadFromFile(cacheFile)) << "the cache file is not a whole answer";
            const std::string name = answer.Count() ? answer.GetAccount(0)->Name : "";
            const int c = name.size() > 1 ? std::atoi(name.c_str() + 1) : -1;
            ASSERT_EQ(static_cast<int>(answer.Count()), CacheRecordCount(c)) << name;
            for (size_t i = 0; i < answer.Count(); ++i)
                EXPECT_EQ(answer.GetAccount(i)->Name,
                          "G" + std::to_string(c) + "-" + std::to_string(i));
            EXPECT_GE(c, cache);
            EXPECT_LE(c, k);

            const std::string list = ReadFile(Folder() + "storage/breaches.json");
            EXPECT_TRUE(list == lists[0] || list == lists[1]) << "breaches.json: " << list.size();

            moments.insert(std::string(k < u ? "keys" : "") + (c < k ? "cache" : ""));
            users = u, keys = k, cache = c;
        }
        EXPECT_GE(moments.size(), 2u) << "the kills all fell at one point of the round";

        // The next start removes what the last kill left half-written, young as it is.
        const std::vector<std::string> folders = {Folder(), Folder() + "storage/",
                                                  ExtractFilePath(Brelvo3IniFileName())};
        int left = 0;
        for (const std::string& folder : folders)
            left += TempFiles(folder);
        RestartSettings();
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
        for (const std::string& folder : folders)
            EXPECT_EQ(TempFiles(folder), 0) << folder;
        std::cout << "[          ] the kills left " << left
                  << " temporary files; the next start removed them" << std::endl;
    }

    // Temporary files of writes in `folder`: "." + name + "." + six characters.
    static int TempFiles(const std::string& folder) {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            count += name.size() >= 9 && name[0] == '.' && name[name.size() - 7] == '.';
        }
        return count;
    }
};

TEST_F(KillLoopTest, EveryFileIsAWholeVersionAfterEachKill) {
    int cache = 0;
    KillLoop(200, false, cache);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(FileExists(Folder() + "reg.xml.bad"));

    // The program's stores start from what is left: the settings without damage, the account
    // from its cache file while the service cannot be reached.
    setenv("BRELVO_BREACH_SERVICE_URL",
           ("http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort())).c_str(), 1);
    SetHaveIBeenPawnedClock({[] {
                                 static TDateTime now = 45000;
                                 return now += 1;
                             },
                             {}});
    Stored().AccountsEmailAddresses.SetValue(Account);
    InitializeKalvumAPIHaveIBeenPawned();
    InitializeHelmvaneControllerDirect();
    HelmvaneController()->WaitForLookups();
    THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    ASSERT_EQ(accounts.Count(), 1u + UsernameCount);
    EXPECT_EQ(accounts.GetAccount(0)->Identifier, Account);
    EXPECT_EQ(static_cast<int>(accounts.GetAccount(0)->Breaches->Count()), CacheRecordCount(cache));
    FinalizeHelmvaneControllerDirect();
    FinalizeKalvumAPIHaveIBeenPawned();
    SetHaveIBeenPawnedClock({});

    // And the program itself starts on them and shows its start screen (the user names, which
    // have no cache files, left out: looking twenty of them up takes half a minute).
    Stored().AccountsUsernames.SetValue("");
    Stored().LastModifiedDate.SetValue(46000);
    Stored().ThisModifiedDate.SetValue(46000);
    TFakeService service;
    service.Answer("/api/v2/breaches", 200, ReadTestData(OlderList), {},
                   "application/octet-stream");
    setenv("BRELVO_BREACH_SERVICE_URL", service.BaseUrl().c_str(), 1);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("BRELVO_REPORT_FIRST_PAINT", "1");
    environment.insert("BRELVO_VERSION_SERVICE_URL", std::getenv("BRELVO_BREACH_SERVICE_URL"));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(environment);
    program.start(BRELVO_EXECUTABLE, {});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains("painted"));
    EXPECT_FALSE(FileExists(Folder() + "reg.xml.bad"));
    // The program ends right after its first paint; the list, asked for on the look-up worker,
    // may be aborted by that end before it goes out.
    EXPECT_LE(service.RequestCount("/api/v2/breaches"), 1);
    unsetenv("BRELVO_BREACH_SERVICE_URL");
}

// Portable mode keeps the settings in an INI file beside the executable, written the same way.
TEST_F(KillLoopTest, PortableSettingsAreAWholeVersionAfterEachKill) {
    UsePortableMode();
    int cache = 0;
    KillLoop(100, true, cache);
    EXPECT_TRUE(FileExists(TempDir() + "bin/Brelvo3.ini"));
}

} // namespace
