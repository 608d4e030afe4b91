#pragma once
// The process-wide debug logger. It composes one-line records of unit initialisation, method
// entry and exit, errors and exceptions and hands each line to the registered handlers
// (Kalvum.Debug.Consts); it writes nothing itself.
//
// Line: "{" + executable file name + "} " + sign + " " + optional "[kind] " + optional
// "unit.class: message." for an exception + text. No time stamp, no line end.
//
// Calling convention: `DebugLogger()` returns null once finalisation has begun, so the logging
// operations are free functions taking the logger as their first argument and doing nothing
// when it is null. Callers always write, for example,
//     LogEnterMethod(DebugLogger(), "TWindowsXPForm.DoAfterShown", 8);
// and never test the pointer themselves.
//
// The logger may be called from any thread. Every line is composed and handed to all handlers
// while the caller holds the logger's lock; the lock is recursive, so a handler may log again on
// the same thread. An error raised by a handler reaches the caller after the lock is released.

#include "Kalvum.Debug.Consts.h"

#include <exception>
#include <mutex>
#include <string>

class TDebugLogger {
public:
    TDebugLogger();
    TDebugLogger(const TDebugLogger&) = delete;
    TDebugLogger& operator=(const TDebugLogger&) = delete;

    TDebugLevel LevelThreshold() const { return FLevelThreshold; }
    void SetLevelThreshold(TDebugLevel value) { FLevelThreshold = value; }
    bool UseLogFile() const { return FUseLogFile; }
    // The executable's path + ".log"; never written, deleted at start.
    const std::string& LogFileName() const { return FLogFileName; }

    bool TestLevel(TDebugLevel level) const { return level >= FLevelThreshold; }
    // Composes the line and sends it to the line handlers, then the parts to the data handlers.
    // Call with the lock held (the free functions below do). The level is carried, not used.
    void LogMessageInt(TDebugDirection direction, TDebugType kind, const std::exception* object,
                       const std::string& text, const TDebugArguments& arguments,
                       TDebugLevel level);
    static std::string ComposeLine(TDebugDirection direction, TDebugType kind,
                                   const std::exception* object, const std::string& text);

    // The exclusive (write) side of the logger's lock, re-entrant for the holding thread.
    std::unique_lock<std::recursive_mutex> BeginWrite() {
        return std::unique_lock<std::recursive_mutex>(FLock);
    }
    // Sets UseLogFile and the log-file bit of DebugOutputs; call with the lock held.
    void SetUseLogFileInt(bool value);

private:
    std::recursive_mutex FLock; // only its write side exists
    TDebugLevel FLevelThreshold = 4;
    bool FUseLogFile = false;
    std::string FLogFileName;
};

// Created on first call; null once finalisation has begun.
TDebugLogger* DebugLogger();

// Unit initialisation lines carry level 6 and are sent whatever the threshold.
void LogEnterUnitInitialization(TDebugLogger* logger, const std::string& unitName);
void LogLeaveUnitInitialization(TDebugLogger* logger, const std::string& unitName);
// `methodName` is class, point and method, e.g. "TBrelvo3Table.Paint".
void LogEnterMethod(TDebugLogger* logger, const std::string& methodName, TDebugLevel level);
void LogLeaveMethod(TDebugLogger* logger, const std::string& methodName, TDebugLevel level);
void LogError(TDebugLogger* logger, const std::string& text, TDebugLevel level);
// Text: context + ": " + the exception's message; the exception names its unit and class.
void LogException(TDebugLogger* logger, const std::exception& exception, const std::string& context,
                  TDebugLevel level);
// Variable traces are accepted and recorded nowhere.
void LogVarString(TDebugLogger* logger, const std::string& name, const std::string& value,
                  TDebugLevel level);
void SetUseLogFile(TDebugLogger* logger, bool value);

void InitializeKalvumDebug();
void FinalizeKalvumDebug();
