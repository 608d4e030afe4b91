/*
 * A base fixture that gives each test a temporary home with the executable path pointed at
 * TempDir()/bin, starts the units with the command line the test chooses, and stops them in
 * reverse order. StartUnits and StopUnits may be called several times within one test. TearDown
 * stops any units still running, then clears the path override and the command line so no state
 * carries into the next test. The static helpers write registry policies and read files back as CR
 * LF separated lines.
 */
#pragma once
// Starts the foundation units of the logs, options and command-line catalogue in start-up order
// for one test, with the executable placed in the test's temporary folder.

#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Platform.Files.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "TestSupport.TempHome.h"

#include <string>
#include <vector>

class TFoundationUnitsTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        // The bin folder must exist so files kept beside the executable, such as the portable-mode
        // log, can be created there.
        ForceDirectories(TempDir() + "bin");
        SetExecutablePathOverride(ExePath());
    }

    void TearDown() override {
        StopUnits();
        SetExecutablePathOverride("");
        SetCommandLine(std::vector<std::string>{});
        TTempHomeTest::TearDown();
    }

    std::string ExePath() const { return TempDir() + "bin/Brelvo3Helmvane"; }

    // Order matters: each unit is initialised after the units listed above it, and StopUnits
    // finalises them in exactly the reverse order.
    void StartUnits(std::vector<std::string> arguments = {}) {
        SetCommandLine(std::move(arguments));
        InitializeKalvumConsoleHelp();
        InitializeKalvumDebugConsts();
        InitializeKalvumDebug();
        InitializeBrelvo3Logging();
        InitializeBrelvo3Options();
        FStarted = true;
    }

    void StopUnits() {
        // The flag makes StopUnits safe to call twice, so a test that stops the units itself is
        // not finalised again by TearDown.
        if (!FStarted)
            return;
        FStarted = false;
        FinalizeBrelvo3Options();
        FinalizeBrelvo3Logging();
        FinalizeKalvumDebug();
        FinalizeKalvumDebugConsts();
        FinalizeKalvumConsoleHelp();
    }

    // Writes a value under the policies key of the given root; an empty `text` writes `number`.
    static void WritePolicy(TRegistryRoot root, const std::string& key, const std::string& name,
                            int number, const std::string& text = "") {
        TRegistry reg(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        if (text.empty())
            reg.WriteInteger(name, number);
        else
            reg.WriteString(name, text);
    }

    static std::string ReadFile(const std::string& path) {
        std::string content;
        ReadFileToString(path, content);
        return content;
    }

    // Only text followed by CR LF becomes a line, so a trailing piece without CR LF is dropped and
    // a bare LF does not split: "a\r\nb" gives {"a"}.
    static std::vector<std::string> Lines(const std::string& content) {
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = content.find("\r\n", start)) != std::string::npos) {
            lines.push_back(content.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

private:
    bool FStarted = false;
};
