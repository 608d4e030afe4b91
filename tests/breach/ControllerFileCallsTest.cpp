// What loading the cached accounts at start costs in calls on the per-user folder's files,
// counted in a traced child process.

#include "../foundation/SettingsTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "TestSupport.FileCalls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ControllerFileCallsTest : public TSettingsTest {
protected:
    void SetUp() override {
        TSettingsTest::SetUp();
        // Nothing reaches the network: every account is read from its cache file.
        setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9", 1);
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();
    }
    void TearDown() override {
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        TSettingsTest::TearDown();
    }
};

// Each cached account costs reading its file, looked at once: a look at it by its name, open,
// a look at what was opened, read to the end, close, also for a file counted against the bound of
// all cached breaches before it is parsed. All the controller does at start on the per-user
// folder's files stays within 10 calls an account.
TEST_F(ControllerFileCallsTest, LoadingCachedAccountsReadsEachFileOnce) {
    // Together exactly at the bound: the files read last are counted before they are parsed.
    constexpr int Accounts = 1000, BreachesEach = 20;
    static_assert(Accounts * BreachesEach == MaxCachedBreaches);
    std::string breaches = "[";
    for (int i = 0; i < BreachesEach; ++i)
        breaches +=
            std::string(i ? "," : "") + R"({"Name":"Breach)" + std::to_string(i) +
            R"(","Title":"Breach","BreachDate":"2013-10-04","ModifiedDate":)"
            R"("2022-05-15T23:52:49Z","PwnCount":152445165,"DataClasses":["Email addresses"]})";
    breaches += "]";
    std::vector<std::string> identifiers, files;
    for (int i = 0; i < Accounts; ++i) {
        identifiers.push_back("user" + std::to_string(i) + "@example.com");
        files.push_back(
            THelmvaneAccount(identifiers.back(), hvatEmailAddress).LookupDataFileName());
        ForceDirectories(ExtractFilePath(files.back()));
        std::ofstream(files.back(), std::ios::binary) << breaches;
    }
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.AccountsEmailAddresses.SetValue(WriteCommaText(identifiers));
    // Nothing changed since the last normal end: no account is asked again.
    stored.LastModifiedDate.SetValue(45700);
    stored.ThisModifiedDate.SetValue(45700);

    std::string why;
    const auto calls = CountFileCalls(
        GetAppConfigDir(),
        [] {
            // As under the window, the files are read on the controller's worker; the answers
            // are taken over below, as the posted calls would.
            SetPostToMainThreadHook([](std::function<void()>) {});
        },
        [] {
            auto* controller = new TBrelvo3HelmvaneController();
            controller->WaitForCachedAnswers();
            // Left to the end of the process: its end stores the dates, which is not loading.
            if (controller->GetTotalBreachCount() != Accounts * BreachesEach)
                _exit(1);
        },
        &why);
    if (!calls && why.find("ptrace") != std::string::npos)
        GTEST_SKIP() << why;
    ASSERT_TRUE(calls) << why;
    std::cout << "[          ] " << Accounts << " cached accounts: " << calls->Describe()
              << std::endl;
    EXPECT_LE(calls->Total, 10 * Accounts) << calls->Describe();
    int misses = 0;
    for (const std::string& file : files) {
        char* resolved = realpath(file.c_str(), nullptr);
        const auto found = calls->ByFile.find(resolved ? resolved : file);
        std::free(resolved);
        TFileCalls::TCounts counts;
        if (found != calls->ByFile.end())
            counts = found->second;
        int64_t total = 0, looks = 0, opens = 0;
        for (const auto& [name, count] : counts) {
            total += count;
            if (name == "newfstatat" || name == "statx" || name == "stat" || name == "lstat" ||
                name.starts_with("faccessat") || name == "access")
                looks += count;
            if (name == "openat" || name == "open")
                opens += count;
        }
        // Read to the end takes two reads: the second finds the end.
        if ((looks != 1 || opens != 1 || total > 6) && ++misses <= 3) {
            std::string seen;
            for (const auto& [name, count] : counts)
                seen += " " + name + " " + std::to_string(count);
            ADD_FAILURE() << file << ":" << seen;
        }
    }
    EXPECT_EQ(misses, 0) << "files not read once";
}

} // namespace
