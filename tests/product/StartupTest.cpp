/*
 * Checks how startup units are started and stopped, and how exceptions at the top level are
 * handled. Four fake units write their start and stop calls into the shared GCalls. The first two
 * tests use them to check that InitializeUnitList runs forward and counts what it started, and
 * that FinalizeUnitList stops exactly that count in reverse, even after a unit throws. A third
 * test checks the program's real StartupUnits list against dependency pairs. The GuardedBodyTest
 * fixture starts logging in a temporary home, so RunGuarded and TEventExceptionTrap can be checked
 * through the log file, the error stream and the event loop's exit status.
 */
#include "Brelvo3.Logging.h"
#include "Brelvo3.Units.h"
#include "Brelvo3HelmvaneExecutable.h"
#include "Platform.Files.h"
#include "TestSupport.TempHome.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Holds the calls in the order they happened; every test that uses the fake units clears it first.
std::vector<std::string> GCalls;
// When true, Start<3> throws before it records anything, so "start 3" never appears.
bool GThirdRaises = false;

// One function per unit number, so each entry gets its own argument-free function pointer.
template <int N> void Start() {
    if (N == 3 && GThirdRaises)
        throw std::runtime_error("unit 3 cannot start");
    GCalls.push_back("start " + std::to_string(N));
}
template <int N> void Stop() {
    GCalls.push_back("stop " + std::to_string(N));
}

// Listed in start order, so unit 1 starts first and stops last.
const std::vector<TUnitEntry> FakeUnits = {
    {"One", &Start<1>, &Stop<1>},
    {"Two", &Start<2>, &Stop<2>},
    {"Three", &Start<3>, &Stop<3>},
    {"Four", &Start<4>, &Stop<4>},
};

TEST(StartupTest, UnitsStartInOrderAndStopInReverse) {
    GCalls.clear();
    GThirdRaises = false;
    size_t initialized = 0;
    // The counter ends at the number of units started: here 4, and 0 again after finalizing.
    InitializeUnitList(FakeUnits, initialized);
    EXPECT_EQ(initialized, 4u);
    FinalizeUnitList(FakeUnits, initialized);
    EXPECT_EQ(initialized, 0u);
    EXPECT_EQ(GCalls, (std::vector<std::string>{"start 1", "start 2", "start 3", "start 4",
                                                "stop 4", "stop 3", "stop 2", "stop 1"}));
}

TEST(StartupTest, AUnitThatRaisesLeavesOnlyTheUnitsBeforeItToStop) {
    GCalls.clear();
    GThirdRaises = true;
    size_t initialized = 0;
    // Unit 3 throws, so only units 1 and 2 count, and finalizing stops just those, 2 then 1.
    EXPECT_THROW(InitializeUnitList(FakeUnits, initialized), std::runtime_error);
    EXPECT_EQ(initialized, 2u);
    FinalizeUnitList(FakeUnits, initialized);
    GThirdRaises = false;
    EXPECT_EQ(GCalls, (std::vector<std::string>{"start 1", "start 2", "stop 2", "stop 1"}));
}

TEST(StartupTest, TheProgramsUnitsStartAfterTheUnitsTheyUse) {
    const auto& units = StartupUnits();
    // When a name is missing, EXPECT_NE reports it but the lambda still returns units.size(), so
    // the comparisons that follow still run.
    auto position = [&units](const std::string& name) {
        const auto found = std::find_if(units.begin(), units.end(),
                                        [&name](const TUnitEntry& u) { return u.Name == name; });
        EXPECT_NE(found, units.end()) << name;
        return found - units.begin();
    };
    EXPECT_EQ(std::string(units.front().Name), "Helmvane.AppName");
    const struct {
        const char* Earlier;
        const char* Later;
    } order[] = {
        // The per-user folder is named before anything computes a path in it.
        {"Helmvane.AppName", "Kalvum.Files.Paths"},
        {"Kalvum.Debug", "Brelvo3.Logging"},
        {"Kalvum.Files.Paths", "Brelvo3.Logging"},
        {"Brelvo3.Logging", "Brelvo3.Options"},
        {"Brelvo3.Options", "Brelvo3.Settings"},
        {"Brelvo3.UI.Resources", "Brelvo3.UI.Style.FontHelper"},
        {"Brelvo3.UI.Resources", "Brelvo3.UI.Icons"},
        {"Brelvo3.UI.Style", "Brelvo3.UI.Style.FileIO.XML"},
        {"Brelvo3.Settings", "Kalvum.Localizer"},
        {"Brelvo3.WebLinks", "Brelvo.UpgradeCheck"},
        {"Kalvum.API.HaveIBeenPawned", "Helmvane.Controller.Direct"},
        // The controller stores its last date while the settings still stand.
        {"Brelvo3.Settings", "Helmvane.Controller.Direct"},
    };
    for (const auto& o : order)
        EXPECT_LT(position(o.Earlier), position(o.Later)) << o.Earlier << " before " << o.Later;
    // The screens and the window use the breach client and the controller, so those finish
    // after every screen (the controller's date is stored once no screen can reach it).
    for (const TUnitEntry& unit : units) {
        // Only frame and form units are checked, for example "Helmvane.UI.Frame.Main";
        // "Brelvo3.UI.Style" is skipped.
        const std::string name = unit.Name;
        if (name.find(".UI.Frame") == std::string::npos &&
            name.find(".UI.Form") == std::string::npos)
            continue;
        EXPECT_LT(position("Kalvum.API.HaveIBeenPawned"), position(name)) << name;
        EXPECT_LT(position("Helmvane.Controller.Direct"), position(name)) << name;
    }
    // Every entry needs both functions, and no name may appear twice; j starts after i, so each
    // pair is compared once.
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_NE(units[i].Initialize, nullptr) << units[i].Name;
        EXPECT_NE(units[i].Finalize, nullptr) << units[i].Name;
        for (size_t j = i + 1; j < units.size(); ++j)
            EXPECT_NE(std::string(units[i].Name), units[j].Name);
    }
}

// Logging starts after the temporary home exists and stops before it goes, so the log file lies
// inside it.
class GuardedBodyTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        InitializeBrelvo3Logging();
    }
    void TearDown() override {
        FinalizeBrelvo3Logging();
        TTempHomeTest::TearDown();
    }

    std::string LogText() {
        std::ifstream file(Brelvo3Logger()->LogFileName());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(GuardedBodyTest, AnExceptionBecomesALogLineAMessageAndStatusOne) {
    std::ostringstream errors;
    // RunGuarded returns 1 when the body throws, writes the message to the given stream and logs
    // it.
    const int status =
        RunGuarded([]() -> int { throw std::runtime_error("settings store unreadable"); }, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.str().find("settings store unreadable"), std::string::npos);
    const std::string log = LogText();
    EXPECT_NE(log.find("settings store unreadable"), std::string::npos);
    // The failure is logged as exactly one line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // A body that returns normally passes its value through and writes nothing.
    std::ostringstream quiet;
    EXPECT_EQ(RunGuarded([] { return 7; }, quiet), 7);
    EXPECT_TRUE(quiet.str().empty());
}

TEST_F(GuardedBodyTest, AnEventHandlerThatRaisesEndsTheLoopWithStatusOne) {
    // The application's own loop, as the program runs it: the trap ends it with
    // QCoreApplication::exit, which leaves every later event loop of this process ending at once
    // unless QCoreApplication::exec is the loop it ends.
    TEventExceptionTrap trap;
    // Runs once exec starts, so both failures are delivered from inside the application loop.
    QTimer::singleShot(0, [&trap] {
        trap.Deliver([]() -> bool { throw std::logic_error("handler failed"); });
        trap.Deliver([]() -> bool { throw std::logic_error("second failure"); });
    });
    QTimer fallback; // stopped with the test, so it cannot end a later test's loop
    fallback.setSingleShot(true);
    // If the trap never ends the loop, exec returns 2 after five seconds, and the test fails
    // instead of hanging.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    fallback.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 1);
    fallback.stop();
    // A fresh loop must run until its own timer ends it with 3.
    QEventLoop after;
    QTimer::singleShot(0, &after, [&after] { after.exit(3); });
    EXPECT_EQ(after.exec(), 3) << "a later event loop ended at once";
    ASSERT_TRUE(trap.HasPending());
    // The pending exception is the first one, and none is left afterwards, so the second failure
    // was not queued behind it.
    try {
        trap.RethrowPending();
        ADD_FAILURE() << "nothing raised";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    EXPECT_FALSE(trap.HasPending());
    // With nothing pending, Deliver returns the handler's own result.
    EXPECT_TRUE(trap.Deliver([] { return true; }));
}

} // namespace
