/*
 * Implements the process-wide debug logger. DebugLogger creates a single instance on first use
 * under a mutex. Each free Log function takes that pointer, locks the logger's recursive mutex
 * through Logged, checks the level and calls LogMessageInt. LogMessageInt composes one text line
 * and passes it, then its parts, to the handler registry. Initialisation deletes a stale log file
 * and turns on the log-file output bit. Finalisation raises a flag so later DebugLogger calls
 * return null, then deletes the instance.
 */
#include "Kalvum.Debug.h"

#include "Kalvum.Console.Help.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.Process.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> GFinalizing{false};
// Double-checked pointer: it is read without a lock and written only while GCreateLock is held.
std::atomic<TDebugLogger*> GLogger{nullptr};
std::mutex GCreateLock;
// Group appended to the catalogue at initialise. Nothing here names it or adds items to it.
TCLPGroup* FDLDebugCommandLineParameters = nullptr;

// dWarning has no case of its own and gets "?", like any other value.
const char* DirectionSign(TDebugDirection direction) {
    switch (direction) {
    case dEnter:
        return ">";
    case dLeave:
        return "<";
    case dError:
        return "!";
    case dMessage:
        return "i";
    default:
        return "?";
    }
}

// dtNone and dtVariable return null, so ComposeLine writes no bracketed kind for them.
const char* KindWord(TDebugType kind) {
    switch (kind) {
    case dtProcess:
        return "process";
    case dtThread:
        return "thread";
    case dtMethod:
        return "method";
    case dtUnitConstructor:
        return "unit initialization";
    case dtUnitDestructor:
        return "unit finalization";
    default:
        return nullptr;
    }
}

// Runs one logging operation under the write lock; the lock is released before an error of
// `work` reaches the caller.
template <typename F> void Logged(TDebugLogger* logger, F&& work) {
    if (!logger)
        return;
    // The unique_lock is released when Logged returns, also when work throws, so the exception
    // reaches the caller with the lock already free.
    auto lock = logger->BeginWrite();
    work(*logger);
}

} // namespace

// Fixed at construction: an executable "/opt/app/tool" gives "/opt/app/tool.log".
TDebugLogger::TDebugLogger() : FLogFileName(ExecutablePath() + ".log") {}

void TDebugLogger::SetUseLogFileInt(bool value) {
    FUseLogFile = value;
    const uint8_t outputs = DebugOutputs();
    // Only the log-file bit changes. Outputs 1 becomes 5 when enabling, and 5 becomes 1 when
    // disabling.
    SetDebugOutputs(value ? outputs | DebugOutputLogFile
                          : static_cast<uint8_t>(outputs & ~DebugOutputLogFile));
}

std::string TDebugLogger::ComposeLine(TDebugDirection direction, TDebugType kind,
                                      const std::exception* object, const std::string& text) {
    std::string line = "{";
    line += ExtractFileName(ExecutablePath());
    line += "} ";
    line += DirectionSign(direction);
    line += ' ';
    // For dEnter, dtMethod, no exception and text "TForm.Paint" in executable "tool", the line is
    // "{tool} > [method] TForm.Paint".
    if (const char* word = KindWord(kind)) {
        line += '[';
        line += word;
        line += "] ";
    }
    if (object) {
        std::string names;
        // If building the exception's description throws, the whole prefix becomes "(unknown)".
        // The text is then appended right after it without a space.
        try {
            names = ExceptionUnitName(*object) + "." + ExceptionClassName(*object) + ": " +
                    object->what() + ".";
        } catch (...) {
            names = "(unknown)";
        }
        line += names;
    }
    line += text;
    return line;
}

void TDebugLogger::LogMessageInt(TDebugDirection direction, TDebugType kind,
                                 const std::exception* object, const std::string& text,
                                 const TDebugArguments& arguments, TDebugLevel /*level*/) {
    // Every line handler runs before any data handler. An exception from a line handler stops the
    // data handlers from being called.
    SendDebugLogLineToHandlers(ComposeLine(direction, kind, object, text));
    SendDebugLogDataToHandlers(direction, kind, object, text, arguments);
}

TDebugLogger* DebugLogger() {
    if (GFinalizing.load())
        return nullptr;
    // The acquire load pairs with the release store below, so a non-null pointer always comes with
    // a fully constructed logger.
    TDebugLogger* logger = GLogger.load(std::memory_order_acquire);
    if (logger)
        return logger;
    std::lock_guard guard(GCreateLock);
    // Loaded again under the lock, so two threads that both missed the fast path create only one
    // logger.
    logger = GLogger.load();
    if (!logger) {
        logger = new TDebugLogger();
        GLogger.store(logger, std::memory_order_release);
    }
    return logger;
}

void LogEnterUnitInitialization(TDebugLogger* logger, const std::string& unitName) {
    Logged(logger, [&](TDebugLogger& l) {
        l.LogMessageInt(dEnter, dtUnitConstructor, nullptr, unitName, {}, 6);
    });
}

void LogLeaveUnitInitialization(TDebugLogger* logger, const std::string& unitName) {
    Logged(logger, [&](TDebugLogger& l) {
        l.LogMessageInt(dLeave, dtUnitConstructor, nullptr, unitName, {}, 6);
    });
}

void LogEnterMethod(TDebugLogger* logger, const std::string& methodName, TDebugLevel level) {
    Logged(logger, [&](TDebugLogger& l) {
        // With the default threshold 4, level 8 is sent and level 3 is dropped.
        if (l.TestLevel(level))
            l.LogMessageInt(dEnter, dtMethod, nullptr, methodName, {}, level);
    });
}

void LogLeaveMethod(TDebugLogger* logger, const std::string& methodName, TDebugLevel level) {
    Logged(logger, [&](TDebugLogger& l) {
        if (l.TestLevel(level))
            l.LogMessageInt(dLeave, dtMethod, nullptr, methodName, {}, level);
    });
}

void LogError(TDebugLogger* logger, const std::string& text, TDebugLevel level) {
    Logged(logger, [&](TDebugLogger& l) {
        if (l.TestLevel(level))
            l.LogMessageInt(dError, dtNone, nullptr, text, {}, level);
    });
}

void LogException(TDebugLogger* logger, const std::exception& exception, const std::string& context,
                  TDebugLevel level) {
    Logged(logger, [&](TDebugLogger& l) {
        // The exception is passed both as object and inside text, so its message appears twice:
        // once in the prefix and once after context.
        if (l.TestLevel(level))
            l.LogMessageInt(dError, dtNone, &exception, context + ": " + exception.what(), {},
                            level);
    });
}

void LogVarString(TDebugLogger*, const std::string&, const std::string&, TDebugLevel) {}

void SetUseLogFile(TDebugLogger* logger, bool value) {
    Logged(logger, [&](TDebugLogger& l) { l.SetUseLogFileInt(value); });
}

void InitializeKalvumDebug() {
    // Clearing the flag lets a re-initialised process create a logger again.
    GFinalizing.store(false);
    if (FindCmdLineSwitch("debugconsole")) {
        std::fputs("[i] console debugging enabled\n", stdout);
        std::fflush(stdout);
    }
    FDLDebugCommandLineParameters = CommandLineParameters()->Add();
    const std::string staleLog = ExecutablePath() + ".log";
    // The previous run's log is removed before the log-file output is switched on. The call below
    // also creates the logger.
    if (FileExists(staleLog))
        DeleteFile(staleLog);
    SetUseLogFile(DebugLogger(), true);
}

void FinalizeKalvumDebug() {
    // Raising the flag first stops new creation. Taking GCreateLock then waits for a creation
    // already inside the lock, and the exchange removes the pointer so no later load can see it.
    GFinalizing.store(true);
    std::lock_guard guard(GCreateLock);
    delete GLogger.exchange(nullptr);
    FDLDebugCommandLineParameters = nullptr;
}
