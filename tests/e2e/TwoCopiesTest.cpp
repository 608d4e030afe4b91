// Two copies of the program started at the same moment with the same per-user folder: one
// window stays, the other hands over and ends, and the files stay whole.

#include "ChildProgramTestSupport.h"
#include "Platform.Files.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using TwoCopiesTest = TChildProgramTest;

TEST_F(TwoCopiesTest, StartedAtOnceOneStaysAndTheOtherHandsOver) {
    using namespace std::chrono;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<QProcess> copies[2];
        for (auto& copy : copies) {
            copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(Environment());
        }
        for (auto& copy : copies)
            copy->start(BRELVO_EXECUTABLE, {});
        for (auto& copy : copies)
            ASSERT_TRUE(copy->waitForStarted(10000));
        // One of them ends, with status 0, once it has handed its command line over.
        const auto deadline = steady_clock::now() + seconds(60);
        auto running = [&] {
            return (copies[0]->state() != QProcess::NotRunning) +
                   (copies[1]->state() != QProcess::NotRunning);
        };
        while (running() == 2 && steady_clock::now() < deadline) {
            copies[0]->waitForFinished(50);
            copies[1]->waitForFinished(50);
        }
        ASSERT_EQ(running(), 1) << "both copies keep running";
        QProcess& ended = copies[0]->state() == QProcess::NotRunning ? *copies[0] : *copies[1];
        QProcess& stays = &ended == copies[0].get() ? *copies[1] : *copies[0];
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
        // The one that stays keeps running for a while.
        EXPECT_FALSE(stays.waitForFinished(1000));
        Stop(stays);
    }
    EXPECT_FALSE(FileExists(TempDir() + ".config/Feldrane Ltd./Brelvo Helmvane/reg.xml.bad"));
}

} // namespace
