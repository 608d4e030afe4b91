#pragma once
// The application log: a text file of CR LF lines in the per-user configuration folder (a
// policy or portable mode may move it), opened and closed for every line (or batch of lines).
// Past MaxLogSize it is compressed into the first free "<log>.N.gz" and started anew.
//
// Guarantees:
// - No operation raises to its caller. Lines that cannot be written (a full disk) are kept, up
//   to MaxPendingLogSize bytes, and written in their order before the next line once writing
//   works again, or when the unit is finalised; beyond that size they are counted and lost.
// - A line is never written after a cut one: a line a full disk cut stays cut (its rest is
//   dropped, not counted), and when the file does not end with a line end at the first write
//   of a run or after a failed write, one is written first.
// - Each line is one write() on a descriptor opened with O_APPEND, so lines of another process
//   appending to the same file never interleave within a line.
// - Rotation deletes the log only after its archive is complete (every byte compressed, the
//   gzip trailer written and flushed to disk) and only when the log did not change meanwhile;
//   otherwise the log stays in place and the next line tries again.
// - Lines logged inside a TBrelvo3LogBatch are written in one piece when it ends.
// - A report raised while a report is being written on the same thread is dropped. This breaks
//   the cycle of a policy read that keeps failing and reports itself through the log, which
//   reads that policy for every line.

#include "Platform.DateUtils.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

class TBrelvo3Logger {
public:
    // The file name is fixed at creation; use Brelvo3Logger() rather than creating one.
    TBrelvo3Logger();
    TBrelvo3Logger(const TBrelvo3Logger&) = delete;
    TBrelvo3Logger& operator=(const TBrelvo3Logger&) = delete;

    const std::string& LogFileName() const { return FLogFileName; }
    int64_t MaxLogSize() const { return FMaxLogSize; }

    // Writes the debug line (through the debug logger's handlers), then the dated line
    // "[Y-m-d hh:nn:ss] [!] message: context".
    void LogException(const std::exception& exception, const std::string& context) noexcept;
    void LogLine(const std::string& text) noexcept;

    void AddLineToLogFile(const std::string& text) noexcept;
    void LogExceptionToLogFile(const std::exception& exception,
                               const std::string& context) noexcept;
    // No event log on this platform: evaluates its policy and records nothing.
    void LogExceptionToEventLog(const std::exception& exception,
                                const std::string& context) noexcept;
    bool IsLogExceptionsToLogFile();
    bool IsLogExceptionsToEventLog();

    // Writes the lines a full disk held back; false when some are still left.
    bool WritePending() noexcept;

    // Raise on failure; the log is left in place then.
    void TestLogRotate();
    static void CompressFile(const std::string& source, const std::string& archive);

private:
    friend TBrelvo3Logger* Brelvo3Logger();
    friend class TBrelvo3LogBatch;
    void ChooseLogFileName();
    // Whole lines with their line ends, after the lines still pending, in one write; raises on
    // failure, keeping what was not written.
    void AppendLines(const std::string& lines);

    std::string FLogFileName;
    int64_t FMaxLogSize = 1048576;
    // Whole lines not yet written, how many lines were lost beyond MaxPendingLogSize, and
    // whether the file may end within a line (at the first write of a run and after a failed
    // one); under FPendingLock.
    std::mutex FPendingLock;
    std::string FPending;
    size_t FLostLines = 0;
    bool FCheckLineEnd = true;
};

inline constexpr size_t MaxPendingLogSize = 256 * 1024;

// While one lives, the lines this thread logs are collected and written together when it ends
// (one open, one write, one close), in their order. For a burst of lines, such as one per
// account read at start-up. Batches nest; the outermost one writes.
class TBrelvo3LogBatch {
public:
    TBrelvo3LogBatch();
    ~TBrelvo3LogBatch();
    TBrelvo3LogBatch(const TBrelvo3LogBatch&) = delete;
    TBrelvo3LogBatch& operator=(const TBrelvo3LogBatch&) = delete;

private:
    bool FOuter;
};

// The exception line without its line end, for the given local time.
std::string FormatExceptionLogLine(TDateTime when, const std::string& message,
                                   const std::string& context);

// Created on first call; freed at finalisation.
TBrelvo3Logger* Brelvo3Logger();

void InitializeBrelvo3Logging();
void FinalizeBrelvo3Logging();
