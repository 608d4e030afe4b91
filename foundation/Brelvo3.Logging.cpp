#include "Brelvo3.Logging.h"

#include "Brelvo3.Configuration.GroupPolicies.h"
#include "Brelvo3.Configuration.Portable.h"
#include "Brelvo3.Options.h"
#include "Kalvum.Debug.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.Process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

std::atomic<TBrelvo3Logger*> GLogger{nullptr};
std::recursive_mutex GCreateLock;
TBrelvo3Logger* GCreating = nullptr; // the logger being created, under GCreateLock

// Set while a report is being written on this thread; a report raised meanwhile (a policy read
// failing inside the log that reads that policy) is dropped instead of recursing.
thread_local bool GReporting = false;

class TReportGuard {
public:
    TReportGuard() : FOuter(GReporting) { GReporting = true; }
    ~TReportGuard() { GReporting = FOuter; }
    TReportGuard(const TReportGuard&) = delete;
    TReportGuard& operator=(const TReportGuard&) = delete;

private:
    bool FOuter;
};

// The lines of this thread's open batch, each with its line end; GBatching tells whether one is
// open.
thread_local bool GBatching = false;
thread_local std::string GBatchLines;

[[noreturn]] void RaiseInOut(const std::string& what, const std::string& path, int error) {
    throw EInOutError(what + " \"" + path + "\": " + std::strerror(error), error);
}

bool PathTaken(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// `written` counts the bytes that reached the file, also when a later write fails.
void WriteAll(int fd, std::string_view data, size_t& written, const std::string& path) {
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseInOut("Unable to write", path, errno);
        }
        written += static_cast<size_t>(n);
    }
}

// What the log lacks of a line end after its last byte: nothing, "\n" after a lone CR, or
// "\r\n". A file that cannot be read is taken as ended.
std::string_view MissingLineEnd(int fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return {};
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {};
    char tail[2];
    const off_t from = st.st_size >= 2 ? st.st_size - 2 : 0;
    const ssize_t n = pread(in, tail, static_cast<size_t>(st.st_size - from), from);
    close(in);
    if (n <= 0 || tail[n - 1] == '\n')
        return {};
    return tail[n - 1] == '\r' ? "\n" : "\r\n";
}

// One write() on an O_APPEND descriptor: the kernel places the whole line at the end of the
// file, so another process appending meanwhile cannot split it. With `endLineFirst`, a line end
// goes before the lines when the file lacks one (a line cut by a full disk, also by another
// run), in the same write. `written` as for WriteAll, counting bytes of `lines` only.
void AppendToFile(const std::string& path, std::string_view lines, size_t& written,
                  bool endLineFirst) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        RaiseInOut("Unable to open", path, errno);
    std::string ended;
    std::string_view data = lines;
    if (endLineFirst) {
        if (const std::string_view end = MissingLineEnd(fd, path); !end.empty()) {
            ended.reserve(end.size() + lines.size());
            ended += end;
            ended += lines;
            data = ended;
        }
    }
    const size_t prefix = data.size() - lines.size();
    size_t sent = 0;
    try {
        WriteAll(fd, data, sent, path);
    } catch (...) {
        written = sent > prefix ? sent - prefix : 0;
        close(fd);
        throw;
    }
    written = lines.size();
    if (close(fd) != 0)
        RaiseInOut("Unable to close", path, errno);
}

void LogDebugLine(const std::string& line) {
    Brelvo3Logger()->LogLine(line);
}

void LogDebugData(TDebugDirection, TDebugType, const std::exception*, const std::string&,
                  const TDebugArguments&) {}

} // namespace

std::string FormatExceptionLogLine(TDateTime when, const std::string& message,
                                   const std::string& context) {
    std::string line = "[";
    line += FormatDateTime("Y-m-d hh:nn:ss", when);
    line += "] [!] ";
    line += message;
    line += ": ";
    line += context;
    return line;
}

TBrelvo3Logger::TBrelvo3Logger() : FLogFileName(GetAppConfigDir() + "Brelvo3.log") {}

void TBrelvo3Logger::ChooseLogFileName() {
    try {
        if (!ForceDirectories(ExtractFilePath(FLogFileName)))
            FLogFileName = ExecutableFolder() + "Brelvo3.log";
    } catch (...) {
        FLogFileName = ExecutableFolder() + "Brelvo3.log";
    }
    try {
        std::string policyName;
        if (GetGroupPolicyLogFileName(policyName) && !policyName.empty())
            FLogFileName = policyName;
        if (Brelvo3Options()->Portable->IsSet())
            FLogFileName = GetBrelvo3PortableLogFileName();
    } catch (...) {
        // Keep the name chosen so far.
    }
}

void TBrelvo3Logger::LogException(const std::exception& exception,
                                  const std::string& context) noexcept {
    if (GReporting)
        return;
    TReportGuard guard;
    try {
        ::LogException(DebugLogger(), exception, context, 5);
    } catch (...) {
        // A failing debug handler must not keep the report from the log file.
    }
    LogExceptionToEventLog(exception, context);
    LogExceptionToLogFile(exception, context);
}

void TBrelvo3Logger::LogLine(const std::string& text) noexcept {
    AddLineToLogFile(text);
}

void TBrelvo3Logger::AddLineToLogFile(const std::string& text) noexcept {
    try {
        if (GBatching) {
            GBatchLines += text;
            GBatchLines += "\r\n";
            return;
        }
        AppendLines(text + "\r\n");
    } catch (const std::exception& e) {
        LogExceptionToEventLog(e, "TBrelvo3Logger.AddLineToLogFile(" + text + ")");
    } catch (...) {
    }
}

void TBrelvo3Logger::AppendLines(const std::string& lines) {
    if (!IsLogExceptionsToLogFile())
        return;
    std::lock_guard guard(FPendingLock);
    // Kept before the write, so the lines go out in their order whether it works or not. Once
    // one is lost, the later ones are kept no more, until the note that counts them is written.
    const bool keep = FLostLines == 0 && FPending.size() + lines.size() <= MaxPendingLogSize;
    if (keep)
        FPending += lines;
    std::string note;
    if (!keep && FLostLines > 0)
        note = "Lines lost while the log could not be written: " + std::to_string(FLostLines) +
               ".\r\n";
    const size_t pending = FPending.size();
    const std::string all = keep ? std::string() : FPending + note + lines;
    const std::string& text = keep ? FPending : all;
    size_t written = 0;
    try {
        TestLogRotate();
        AppendToFile(FLogFileName, text, written, FCheckLineEnd);
    } catch (...) {
        // The file may now end within a line: the next write ends it first. A line written in
        // part stays cut, its rest is dropped; only lines not written at all are kept or lost.
        FCheckLineEnd = true;
        size_t done = written;
        if (done > 0 && text[done - 1] != '\n') {
            const size_t end = text.find('\n', done);
            done = end == std::string::npos ? text.size() : end + 1;
        }
        FPending.erase(0, std::min(done, pending));
        if (done > pending)
            FLostLines = 0; // the note went out, or a part of it
        if (!keep) {
            const size_t from = std::max(done, pending + note.size()) - pending - note.size();
            FLostLines += static_cast<size_t>(std::count(lines.begin() + from, lines.end(), '\n'));
        }
        throw;
    }
    FPending.clear();
    FLostLines = 0;
    FCheckLineEnd = false;
}

bool TBrelvo3Logger::WritePending() noexcept {
    try {
        bool pending;
        {
            std::lock_guard guard(FPendingLock);
            pending = !FPending.empty() || FLostLines > 0;
        }
        if (pending)
            AppendLines({});
        std::lock_guard guard(FPendingLock);
        return FPending.empty();
    } catch (...) {
        return false;
    }
}

void TBrelvo3Logger::LogExceptionToLogFile(const std::exception& exception,
                                           const std::string& context) noexcept {
    try {
        if (IsLogExceptionsToLogFile())
            AddLineToLogFile(FormatExceptionLogLine(Now(), exception.what(), context));
    } catch (const std::exception& e) {
        LogExceptionToEventLog(e, "TBrelvo3Logger.LogExceptionToLogFile(...)");
    } catch (...) {
    }
}

void TBrelvo3Logger::LogExceptionToEventLog(const std::exception&, const std::string&) noexcept {
    try {
        IsLogExceptionsToEventLog(); // no event log on this platform
    } catch (...) {
    }
}

bool TBrelvo3Logger::IsLogExceptionsToLogFile() {
    return GetGroupPolicyAllowWriteToLogFile();
}

bool TBrelvo3Logger::IsLogExceptionsToEventLog() {
    return GetGroupPolicyAllowWriteToEventLog();
}

void TBrelvo3Logger::TestLogRotate() {
    const TFileStamp before = GetFileStamp(FLogFileName);
    if (before.Size < 0 || before.Size <= FMaxLogSize)
        return;
    std::string archive;
    for (int i = 1;; ++i) {
        archive = FLogFileName + "." + std::to_string(i) + ".gz";
        if (!PathTaken(archive))
            break;
    }
    CompressFile(FLogFileName, archive);
    // Another process may have appended while the archive was written: its lines are not in
    // the archive, so keep the log and try again with the next line.
    if (!(GetFileStamp(FLogFileName) == before)) {
        DeleteFile(archive);
        throw EInOutError("The log \"" + FLogFileName + "\" changed while it was archived");
    }
    if (!DeleteFile(FLogFileName))
        RaiseInOut("Unable to delete", FLogFileName, errno);
}

void TBrelvo3Logger::CompressFile(const std::string& source, const std::string& archive) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        RaiseInOut("Unable to open", source, errno);
    // Exclusive creation: never overwrite an archive, even one another process just made.
    const int out = open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        close(in);
        RaiseInOut("Unable to create", archive, error);
    }
    gzFile gz = gzdopen(out, "wb");
    // An incomplete archive is removed; only a whole one may stand beside the log.
    auto fail = [&](const std::string& what, const std::string& path, int error) {
        close(in);
        if (gz)
            gzclose(gz);
        else
            close(out);
        unlink(archive.c_str());
        RaiseInOut(what, path, error);
    };
    if (!gz)
        fail("Unable to compress into", archive, errno ? errno : ENOMEM);
    std::unique_ptr<char[]> buffer(new char[65536]);
    for (;;) {
        const ssize_t n = read(in, buffer.get(), 65536);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Unable to read", source, errno);
        }
        if (n == 0)
            break;
        if (gzwrite(gz, buffer.get(), static_cast<unsigned>(n)) != static_cast<int>(n))
            fail("Unable to write", archive, errno ? errno : EIO);
    }
    close(in);
    const int closed = gzclose(gz);
    gz = nullptr;
    if (closed != Z_OK) {
        unlink(archive.c_str());
        RaiseInOut("Unable to finish", archive, errno ? errno : EIO);
    }
    // On disk before the caller deletes the log.
    const int sync = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (sync < 0 || fsync(sync) != 0) {
        const int error = errno;
        if (sync >= 0)
            close(sync);
        unlink(archive.c_str());
        RaiseInOut("Unable to flush", archive, error);
    }
    close(sync);
}

TBrelvo3LogBatch::TBrelvo3LogBatch() : FOuter(!GBatching) {
    GBatching = true;
}

TBrelvo3LogBatch::~TBrelvo3LogBatch() {
    if (!FOuter)
        return;
    GBatching = false;
    std::string lines;
    lines.swap(GBatchLines);
    if (lines.empty())
        return;
    try {
        Brelvo3Logger()->AppendLines(lines);
    } catch (const std::exception& e) {
        Brelvo3Logger()->LogExceptionToEventLog(e, "TBrelvo3LogBatch");
    } catch (...) {
    }
}

TBrelvo3Logger* Brelvo3Logger() {
    if (TBrelvo3Logger* logger = GLogger.load(std::memory_order_acquire))
        return logger;
    std::lock_guard guard(GCreateLock);
    if (TBrelvo3Logger* logger = GLogger.load())
        return logger;
    // Choosing the file name reads policies and options, whose failure reports come back here
    // before the name is known: they get the unfinished logger and are dropped.
    if (GCreating)
        return GCreating;
    auto logger = std::make_unique<TBrelvo3Logger>();
    GCreating = logger.get();
    {
        TReportGuard reporting;
        logger->ChooseLogFileName();
    }
    GCreating = nullptr;
    GLogger.store(logger.get(), std::memory_order_release);
    return logger.release();
}

void InitializeBrelvo3Logging() {
    {
        std::lock_guard guard(GCreateLock);
        delete GLogger.exchange(nullptr);
    }
    RegisterDebugLogLineHandler(&LogDebugLine);
    RegisterDebugLogDataHandler(&LogDebugData);
}

void FinalizeBrelvo3Logging() {
    RemoveDebugLogLineHandler(&LogDebugLine);
    RemoveDebugLogDataHandler(&LogDebugData);
    // The last chance for lines a full disk held back.
    if (TBrelvo3Logger* logger = GLogger.load())
        logger->WritePending();
    std::lock_guard guard(GCreateLock);
    delete GLogger.exchange(nullptr);
}
