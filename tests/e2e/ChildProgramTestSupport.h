#pragma once
// The built program run as a child process with a per-user folder of the test's own.

#include "TestSupport.TempHome.h"

#include <QProcess>

class TChildProgramTest : public TTempHomeTest {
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

    // Asks the copy to end, and kills it when it does not.
    static void Stop(QProcess& copy) {
        copy.terminate();
        if (!copy.waitForFinished(10000)) {
            copy.kill();
            copy.waitForFinished(5000);
        }
    }
};
