// The program started twice with the same per-user folder: the second copy hands its command
// line to the first and ends with status 0, the first keeps running.
#include "ChildProgramTestSupport.h"
#include "Platform.Files.h"
#include "Platform.Process.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SecondCopy : public TChildProgramTest {
protected:
    // A socket file in the private folder of the per-user folder: the first copy listens.
    bool Listening() const {
        const QDir folder(
            QString::fromStdString(TempDir() + ".config/Feldrane Ltd./Brelvo Helmvane/run"));
        return !folder.entryList({"*.socket"}, QDir::System | QDir::Files).isEmpty();
    }
};

} // namespace

TEST_F(SecondCopy, HandsItsCommandLineOverAndEnds) {
    QProcess first;
    first.setProcessEnvironment(Environment());
    first.start(BRELVO_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    for (int i = 0; i < 600 && !Listening() && first.state() == QProcess::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Listening()) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(Environment());
    second.start(BRELVO_EXECUTABLE, {"-lang", "de"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    Stop(first);
}
