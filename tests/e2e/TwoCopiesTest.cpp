// Two copies of the program started at the same moment with the same per-user folder: one
// window stays, the other hands over and ends, and the files stay whole. Two copies that run
// on one store together lose none of each other's changes.

#include "Brelvo3.Settings.h"
#include "ChildProgramTestSupport.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Registry.h"
#include "tools/SharedStore.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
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

// Two copies on one store (as when the single-instance lock cannot be used), each adding and
// removing its own accounts and acknowledging its own half of one account's breaches at the
// same time, then ending: the store holds what either did, in both kinds of store.
TEST_F(TwoCopiesTest, CopiesOnOneStoreKeepEachOthersChanges) {
    using namespace SharedStore;
    const std::string executable = TempDir() + "bin/Brelvo3Helmvane";
    const std::string ini = TempDir() + "bin/Brelvo3.ini";
    const std::string key = std::string(TBrelvo3Setting::BasePath) + "Helmvane";
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "INI file" : "registry");
        if (portable) {
            WriteTempFile("bin/Brelvo3.ini",
                          "[Helmvane]\nAccountsEmailAddresses=" + std::string(Shared) + "\n");
        } else {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(key, true));
            reg.WriteString("AccountsEmailAddresses", Shared);
        }
        std::unique_ptr<QProcess> copies[2];
        for (int i = 0; i < 2; ++i) {
            copies[i] = std::make_unique<QProcess>();
            // The folders this process reads the store from.
            copies[i]->setProcessEnvironment(
                ChildProgramEnvironment(TempDir() + "home", TempDir() + "config"));
            QStringList arguments = {"copy", Copies[i]};
            if (portable)
                arguments << QString::fromStdString(executable);
            copies[i]->start(BRELVO_STORE_WRITER, arguments);
        }
        // Both have loaded the store before either changes it.
        for (auto& copy : copies) {
            QByteArray output;
            while (!output.contains("ready") && copy->waitForReadyRead(60000))
                output += copy->readAllStandardOutput();
            ASSERT_TRUE(output.contains("ready")) << copy->readAllStandardError().toStdString();
        }
        // Sent to both before either is waited for: QProcess writes only while waited on.
        for (auto& copy : copies) {
            copy->write("go\n");
            ASSERT_TRUE(copy->waitForBytesWritten(10000));
        }
        for (auto& copy : copies) {
            ASSERT_TRUE(copy->waitForFinished(300000));
            EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().toStdString();
        }

        // What the store lost of either copy's changes, and what it holds beyond them.
        auto differences = [&](const char* name, std::vector<std::string> expected) {
            std::vector<std::string> items;
            if (portable) {
                items = ReadCommaText(TMemIniFile(ini).ReadString("Helmvane", name, ""));
            } else {
                TRegistry reg;
                if (reg.OpenKeyReadOnly(key))
                    items = ReadCommaText(reg.ReadString(name));
            }
            std::sort(items.begin(), items.end());
            std::sort(expected.begin(), expected.end());
            std::vector<std::string> lost, extra;
            std::set_difference(expected.begin(), expected.end(), items.begin(), items.end(),
                                std::back_inserter(lost));
            std::set_difference(items.begin(), items.end(), expected.begin(), expected.end(),
                                std::back_inserter(extra));
            std::string text;
            for (const auto& [what, list] : {std::pair{"lost", &lost}, std::pair{"extra", &extra}})
                if (!list->empty())
                    text += std::string(what) + " " + std::to_string(list->size()) + " (" +
                            list->front() + ", ...) ";
            return text;
        };
        EXPECT_EQ(differences("AccountsEmailAddresses", ExpectedAccounts()), "");
        EXPECT_EQ(differences("AcknowledgedAccounts", ExpectedKeys()), "");
        EXPECT_EQ(differences("UnansweredAccounts", ExpectedUnanswered()), "");
    }
}

} // namespace
