/*
 * Checks that a lookup waiting on a slow answer keeps the application's timers running and holds
 * back the user's keys until the main loop runs again. It also checks that a second lookup started
 * meanwhile waits until the first is answered. KeyCounter counts the key presses that reach its
 * widget. The fixture sets up and tears down the breach API unit around a service whose answers
 * and delays each test sets.
 */
#include "Kalvum.API.HaveIBeenPawned.h"
#include "QueuedKeySupport.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

class KeyCounter : public QWidget {
public:
    int Keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
};

class LookupKeepsWindowAlive : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        InitializeKalvumAPIHaveIBeenPawned();
    }
    void TearDown() override {
        FinalizeKalvumAPIHaveIBeenPawned();
        TTempHomeTest::TearDown();
    }
    TFakeService Service;
};

TEST_F(LookupKeepsWindowAlive, TimersRunInputWaitsAndASecondLookupGoesAfterTheFirst) {
    const std::string path = "/api/v2/breachedaccount/";
    // The slow account answers after two seconds, long enough for the 300 ms single shot below to
    // fire while the first lookup still waits.
    Service.Answer(path + "slow", 200, R"([{"Name":"Slow"}])", milliseconds(2000));
    Service.Answer(path + "quick", 404, "");
    THaveIBeenPawnedBreachedAccounts first(Service.BaseUrl()), second(Service.BaseUrl());

    KeyCounter window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    int keysSeenDuringLookup = -1;
    TLookupAccountStatus secondResult = lasUnknown;
    // This fires during the first lookup's wait, so the key and the second lookup both start while
    // the first is unanswered.
    QTimer::singleShot(300, [&] {
        // A key pressed mid-lookup, then a second look-up started by a message.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        secondResult = second.LookupEmailAddress("quick");
        keysSeenDuringLookup = window.Keys;
    });

    EXPECT_EQ(first.LookupEmailAddress("slow"), lasBreached);
    const int ticksDuringLookup = ticks;
    const int keysAfterLookup = window.Keys;
    timer.stop();
    QCoreApplication::processEvents(); // the main loop's next pass

    EXPECT_EQ(secondResult, lasNotBreached);
    const auto requests = Service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Target, path + "quick");
    // The second request reaches the service only after the first was answered: the lookups go one
    // at a time.
    EXPECT_GE(requests[1].Arrived, requests[0].Answered);
    // Two seconds of a 20 ms timer; generous for a loaded machine, far above a frozen window.
    EXPECT_GT(ticksDuringLookup, 30);
    // The key reached the window only once the main loop ran again.
    EXPECT_EQ(keysSeenDuringLookup, 0);
    EXPECT_EQ(keysAfterLookup, 0);
    EXPECT_EQ(window.Keys, 1);
}

} // namespace
