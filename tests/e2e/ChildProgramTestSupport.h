#pragma once
// The built program run as a child process with a per-user folder of the test's own.

#include "TestSupport.TempHome.h"

#include <QProcess>

// The environment of a copy with the given home and configuration folders.
inline QProcessEnvironment ChildProgramEnvironment(const std::string& home,
                                                   const std::string& config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    // The socket then lives in the per-user folder of this test alone.
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Nothing answers there: no request leaves the machine.
    environment.insert("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9");
    environment.insert("BRELVO_VERSION_SERVICE_URL", "http://127.0.0.1:9");
    return environment;
}

// Asks the copy to end, and kills it when it does not.
inline void StopChildProgram(QProcess& copy) {
    copy.terminate();
    if (!copy.waitForFinished(10000)) {
        copy.kill();
        copy.waitForFinished(5000);
    }
}

class TChildProgramTest : public TTempHomeTest {
protected:
    QProcessEnvironment Environment() const {
        return ChildProgramEnvironment(TempDir(), TempDir() + ".config");
    }

    static void Stop(QProcess& copy) { StopChildProgram(copy); }
};
