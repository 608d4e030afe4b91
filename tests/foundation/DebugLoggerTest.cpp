/*
 * Tests the debug logger started by the foundation units. It covers the line format for each
 * direction and kind, the level threshold, the order of line handlers, handlers that log again or
 * throw, and start-up and finalisation with a log file. The handlers record into the file-scope
 * GLines, GCalls and GDataCalls, which outlive each test and are cleared by the fixture. Each test
 * starts the units before registering handlers, because registration relies on the started logger.
 */
#include "FoundationUnits.h"

#include "Platform.Exceptions.h"

#include <stdexcept>
#include <thread>

namespace {

std::vector<std::string> GLines;
std::vector<std::string> GCalls; // handler names in call order
int GDataCalls = 0;

void CaptureLine(const std::string& line) {
    GLines.push_back(line);
}
// Counts data-handler calls, so the threshold test can check that data handlers receive the same
// messages as line handlers.
void CaptureData(TDebugDirection, TDebugType, const std::exception*, const std::string&,
                 const TDebugArguments&) {
    ++GDataCalls;
}
void HandlerA(const std::string&) {
    GCalls.push_back("A");
}
void HandlerB(const std::string&) {
    GCalls.push_back("B");
}
void HandlerC(const std::string&) {
    GCalls.push_back("C");
}

// Logs once more from inside the handler, as the application log does when it reports a failure.
void ReenteringHandler(const std::string& line) {
    GLines.push_back(line);
    // Only the first line logs again, so the nesting stops after one extra call.
    if (GLines.size() == 1)
        LogError(DebugLogger(), "again", 4);
}

void ThrowingHandler(const std::string&) {
    throw std::runtime_error("handler failed");
}

class DebugLoggerTest : public TFoundationUnitsTest {
protected:
    void SetUp() override {
        // The globals are cleared after the base set-up, because they are shared by every test in
        // this file.
        TFoundationUnitsTest::SetUp();
        GLines.clear();
        GCalls.clear();
        GDataCalls = 0;
    }
};

TEST_F(DebugLoggerTest, LineOfEveryKind) {
    StartUnits();
    RegisterDebugLogLineHandler(&CaptureLine);
    TDebugLogger* logger = DebugLogger();
    ASSERT_NE(logger, nullptr);

    LogEnterUnitInitialization(logger, "Brelvo3.Settings");
    LogLeaveUnitInitialization(logger, "Brelvo3.Settings");
    LogEnterMethod(logger, "TWindowsXPForm.DoAfterShown", 8);
    LogLeaveMethod(logger, "TWindowsXPForm.DoAfterShown", 4);
    LogError(logger, "Frame not found", 4);
    LogException(logger, EConvertError("Bad number"), "Reading", 5);
    LogException(logger, std::runtime_error("Boom"), "Loading", 5);
    LogException(logger, EInOutError(""), "Empty", 5);
    // An exception line gives the exception's type name and message, then the context and the
    // message again. An empty message leaves those parts empty.
    const std::vector<std::string> expected = {
        "{Brelvo3Helmvane} > [unit initialization] Brelvo3.Settings",
        "{Brelvo3Helmvane} < [unit initialization] Brelvo3.Settings",
        "{Brelvo3Helmvane} > [method] TWindowsXPForm.DoAfterShown",
        "{Brelvo3Helmvane} < [method] TWindowsXPForm.DoAfterShown",
        "{Brelvo3Helmvane} ! Frame not found",
        "{Brelvo3Helmvane} ! Platform.Exceptions.EConvertError: Bad number.Reading: Bad number",
        "{Brelvo3Helmvane} ! std.std::runtime_error: Boom.Loading: Boom",
        "{Brelvo3Helmvane} ! Platform.Exceptions.EInOutError: .Empty: ",
    };
    EXPECT_EQ(GLines, expected);

    // Signs and kinds that no operation of the program produces.
    EXPECT_EQ(TDebugLogger::ComposeLine(dMessage, dtProcess, nullptr, "t"),
              "{Brelvo3Helmvane} i [process] t");
    EXPECT_EQ(TDebugLogger::ComposeLine(dWarning, dtThread, nullptr, "t"),
              "{Brelvo3Helmvane} ? [thread] t");
    EXPECT_EQ(TDebugLogger::ComposeLine(dLeave, dtUnitDestructor, nullptr, "U"),
              "{Brelvo3Helmvane} < [unit finalization] U");
    EXPECT_EQ(TDebugLogger::ComposeLine(dEnter, dtVariable, nullptr, "v"), "{Brelvo3Helmvane} > v");
}

TEST_F(DebugLoggerTest, LevelThreshold) {
    StartUnits();
    RegisterDebugLogLineHandler(&CaptureLine);
    RegisterDebugLogDataHandler(&CaptureData);
    TDebugLogger* logger = DebugLogger();
    // The default threshold is 4; below it, neither line handlers nor data handlers are called.
    EXPECT_EQ(logger->LevelThreshold(), 4);

    LogEnterMethod(logger, "T.M", 3);
    LogError(logger, "low", 3);
    LogException(logger, EConvertError("x"), "low", 3);
    // A variable message is dropped here even at level 200.
    LogVarString(logger, "TBrelvo3ButtonBar.KeyDown#Key", "13", 200);
    EXPECT_TRUE(GLines.empty());
    EXPECT_EQ(GDataCalls, 0);

    LogEnterMethod(logger, "T.M", 4);
    // Levels 4 and 8 both pass, and each calls the line handler and the data handler once.
    LogEnterMethod(logger, "T.M", 8);
    EXPECT_EQ(GLines.size(), 2u);
    EXPECT_EQ(GDataCalls, 2);

    // Unit initialisation lines pass whatever the threshold.
    logger->SetLevelThreshold(255);
    LogEnterUnitInitialization(logger, "U");
    // At threshold 255, level 8 is filtered out, so only the unit line gets through.
    LogEnterMethod(logger, "T.M", 8);
    EXPECT_EQ(GLines.size(), 3u);
    EXPECT_EQ(GDataCalls, 3);
}

TEST_F(DebugLoggerTest, HandlerRegistryOrder) {
    StartUnits();
    auto send = [] {
        GCalls.clear();
        SendDebugLogLineToHandlers("x");
        return GCalls;
    };
    using V = std::vector<std::string>;
    RegisterDebugLogLineHandler(&HandlerA);
    RegisterDebugLogLineHandler(&HandlerB);
    RegisterDebugLogLineHandler(&HandlerC);
    RemoveDebugLogLineHandler(&HandlerB);
    // Removing a handler from the middle leaves the others in their order.
    EXPECT_EQ(send(), (V{"A", "C"}));
    RemoveDebugLogLineHandler(&HandlerA);
    RemoveDebugLogLineHandler(&HandlerC);

    RegisterDebugLogLineHandler(&HandlerA);
    RegisterDebugLogLineHandler(&HandlerB);
    RegisterDebugLogLineHandler(&HandlerC);
    RemoveDebugLogLineHandler(&HandlerA);
    // Removing the first handler puts the last one in its place, so C now runs before B.
    EXPECT_EQ(send(), (V{"C", "B"}));
    RemoveDebugLogLineHandler(&HandlerB);
    RemoveDebugLogLineHandler(&HandlerC);

    RegisterDebugLogLineHandler(&HandlerA);
    RegisterDebugLogLineHandler(&HandlerA);
    // The same handler can be registered twice and then runs once per registration; a single
    // removal takes out both.
    EXPECT_EQ(send(), (V{"A", "A"}));
    RemoveDebugLogLineHandler(&HandlerA);
    EXPECT_EQ(send(), V{});
}

TEST_F(DebugLoggerTest, HandlerMayLogAgainAndErrorsReachCaller) {
    StartUnits();
    RegisterDebugLogLineHandler(&ReenteringHandler);
    LogError(DebugLogger(), "first", 4);
    // The nested line is delivered after the first one, during that first handler call.
    EXPECT_EQ(GLines,
              (std::vector<std::string>{"{Brelvo3Helmvane} ! first", "{Brelvo3Helmvane} ! again"}));
    RemoveDebugLogLineHandler(&ReenteringHandler);

    RegisterDebugLogLineHandler(&ThrowingHandler);
    // The exception thrown by the handler propagates out of LogError.
    EXPECT_THROW(LogError(DebugLogger(), "x", 4), std::runtime_error);
    RemoveDebugLogLineHandler(&ThrowingHandler);
    // The lock was released: another thread can log.
    RegisterDebugLogLineHandler(&CaptureLine);
    // Had the throwing call kept the logger's lock, this thread would block and join would never
    // return.
    std::thread other([] { LogError(DebugLogger(), "from another thread", 4); });
    other.join();
    EXPECT_EQ(GLines.back(), "{Brelvo3Helmvane} ! from another thread");
}

TEST_F(DebugLoggerTest, StartAndFinalisation) {
    // The log file sits beside the executable with a ".log" suffix; the stale file written just
    // before must be deleted at start.
    const std::string staleLog = ExePath() + ".log";
    WriteTempFile("bin/Brelvo3Helmvane.log", "old");
    testing::internal::CaptureStdout();
    StartUnits({"-debugconsole"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[i] console debugging enabled\n");
    EXPECT_FALSE(FileExists(staleLog));
    ASSERT_NE(DebugLogger(), nullptr);
    EXPECT_TRUE(DebugLogger()->UseLogFile());
    EXPECT_EQ(DebugLogger()->LogFileName(), staleLog);
    EXPECT_EQ(DebugOutputs() & DebugOutputLogFile, DebugOutputLogFile);

    RegisterDebugLogLineHandler(&CaptureLine);
    FinalizeKalvumDebug();
    // After finalisation DebugLogger returns null, and each logging call below accepts the null
    // and logs nothing.
    EXPECT_EQ(DebugLogger(), nullptr);
    LogError(DebugLogger(), "ignored", 9);
    LogEnterUnitInitialization(DebugLogger(), "ignored");
    SetUseLogFile(DebugLogger(), false);
    EXPECT_TRUE(GLines.empty());
    InitializeKalvumDebug(); // so StopUnits finalises a started unit

    testing::internal::CaptureStdout();
    FinalizeKalvumDebug();
    // A double-dash switch is not recognised, so re-initialising prints nothing to stdout.
    SetCommandLine({"--debugconsole"});
    InitializeKalvumDebug();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
