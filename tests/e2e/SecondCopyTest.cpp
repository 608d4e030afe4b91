// The program started twice with the same per-user folder: the second copy hands its command
// line to the first and ends with status 0, the first keeps running.
#include "Platform.Files.h"
#include "Platform.Process.h"
#include "TestSupport.TempHome.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SecondCopy : public TTempHomeTest {
protected:
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(TempDir()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(TempDir() + ".config"));
        // The socket then lives in the per-user folder of this test alone.
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Nothing answers there: no request leaves the machine.
        environment.insert("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9");
        environment.insert("BRELVO_VERSION_SERVICE_URL", "http://127.0.0.1:9");
        return environment;
    }

    // A socket file in the per-user folder: the first copy listens.
    bool Listening() const {
        const QDir folder(
            QString::fromStdString(TempDir() + ".config/Feldrane Ltd./Brelvo Helmvane"));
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

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}
