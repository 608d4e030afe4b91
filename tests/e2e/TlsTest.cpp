/*
 * Checks that the breach lookups and the upgrade check reach a local HTTPS fake service only once
 * the test trusts its certificate, and fail with a reason naming the certificate before that.
 * SetUp creates the service with a new certificate in the temporary home, answers the three paths
 * the clients ask for, points the upgrade check at the service and gives the lookups a clock that
 * moves on with each read. TearDown undoes each of these in turn. CheckForUpgrades starts the
 * upgrade thread and waits up to 20 seconds for its callback.
 */
#include "Brelvo.UpgradeCheck.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Kalvum.Downloader.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.TempHome.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// A local HTTPS service whose certificate nobody trusts until the test says so.
class TlsTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        // The certificate is named "local" under TempDir(); the trusting test loads TempDir() +
        // "local.crt", so both names must stay in step.
        Service = std::make_unique<TFakeService>(TTlsCertificate::Create(TempDir(), "local"));
        Service->Answer("/api/v2/breaches", 200, ReadTestData("hibp/breaches_v2_2024-11-21.json"));
        Service->Answer("/api/v2/breachedaccount/someone%40example.com", 404, "");
        Service->Answer("/api/version/1/?app=Brelvo%20Helmvane", 200,
                        R"({"version":"99.2.0","changelog":"Fixes","downloadlink":"l"})");
        setenv("BRELVO_VERSION_SERVICE_URL", Service->BaseUrl().c_str(), 1);
        // Workers may run again after a test that ended the program's units.
        InitializeBrelvoUpgradeCheck();
        // No spacing between requests: every request sees a clock a day later.
        SetHaveIBeenPawnedClock({[] {
                                     // Static, so the value carries on across calls and tests in
                                     // the same process: the first read gives 45001, the next
                                     // 45002.
                                     static TDateTime now = 45000;
                                     return now += 1;
                                 },
                                 {}});
    }
    void TearDown() override {
        // Cleared first so that a trust set by one test never carries over to the next, which
        // expects the certificate to be refused.
        SetDownloaderTestCertificateAuthority("");
        SetHaveIBeenPawnedClock({});
        unsetenv("BRELVO_VERSION_SERVICE_URL");
        Service.reset();
        TTempHomeTest::TearDown();
    }

    struct TCheck {
        int Code = -1;
        std::string Version, ChangeLog;
    };
    TCheck CheckForUpgrades() {
        // Shared, and captured by value in the callback, so a callback that comes after the wait
        // gave up still writes into live memory.
        auto result = std::make_shared<std::optional<TCheck>>();
        TCheckForUpgradesThread::Create("Brelvo Helmvane",
                                        [result](int32_t code, const std::string& version,
                                                 const std::string& changeLog, const std::string&) {
                                            *result = TCheck{code, version, changeLog};
                                        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 20000));
        // On a timeout this returns the default TCheck with Code -1, so the checks on Code fail.
        return result->value_or(TCheck{});
    }

    std::unique_ptr<TFakeService> Service;
};

TEST_F(TlsTest, AnUntrustedCertificateIsRefusedWithTheReason) {
    THaveIBeenPawnedBreachedSites sites(Service->BaseUrl());
    EXPECT_EQ(sites.LookupBreaches(), lbsLookupException);
    // Status 0 because the handshake failed before any HTTP answer came.
    EXPECT_EQ(sites.StatusCode, 0);
    EXPECT_EQ(sites.Count(), 0u);
    EXPECT_NE(sites.LastError.find("Secure connection (TLS) failed"), std::string::npos)
        << sites.LastError;
    EXPECT_NE(sites.LastError.find("certificate"), std::string::npos) << sites.LastError;

    THaveIBeenPawnedBreachedAccounts account(Service->BaseUrl());
    EXPECT_EQ(account.LookupEmailAddress("someone@example.com"), lasLookupException);
    EXPECT_NE(account.LastError.find("certificate"), std::string::npos) << account.LastError;

    const TCheck check = CheckForUpgrades();
    EXPECT_EQ(check.Code, 0);
    EXPECT_EQ(check.ChangeLog, "The check failed: the service's certificate is not trusted.");
    // Nothing was answered: the service never saw a request get through.
    EXPECT_TRUE(Service->RequestedTargets().empty());
}

TEST_F(TlsTest, TheCertificateTrustedForTheTestIsAccepted) {
    SetDownloaderTestCertificateAuthority(TempDir() + "local.crt");
    THaveIBeenPawnedBreachedSites sites(Service->BaseUrl());
    EXPECT_EQ(sites.LookupBreaches(), lbsSuccess) << sites.LastError;
    EXPECT_EQ(sites.Count(), 833u);

    THaveIBeenPawnedBreachedAccounts account(Service->BaseUrl());
    EXPECT_EQ(account.LookupEmailAddress("someone@example.com"), lasNotBreached);

    const TCheck check = CheckForUpgrades();
    EXPECT_EQ(check.Code, 2) << check.ChangeLog; // newer than the program's own version
    EXPECT_EQ(check.Version, "99.2.0");
}

} // namespace
