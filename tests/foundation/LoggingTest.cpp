/*
 * Tests the Brelvo3 logger: its exception line format, batches, rotation into numbered gzip
 * archives, the policy switch and file name, a registry failure that reports itself, recovery
 * after a full disk, and appends from two processes at once. The full-disk tests fork a child and
 * lower its RLIMIT_FSIZE so that writes fail past a chosen byte count. The parent only reads the
 * log file after the child exits. Archives are checked by decompressing them with zlib and
 * comparing the result with the text that was rotated out.
 */
#include "FoundationUnits.h"

#include "Brelvo3.Configuration.GroupPolicies.h"
#include "Platform.Exceptions.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// One mebibyte, which the logger reports as its MaxLogSize in
// LogExceptionWritesDebugLineThenDatedLine.
constexpr int64_t MaxLog = 1048576;

// Returns marker strings instead of throwing, so an archive that is missing or damaged makes the
// comparison fail and show the reason.
std::string Gunzip(const std::string& path) {
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz)
        return "<cannot open>";
    std::string content;
    char buffer[65536];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    gzclose(gz);
    // n holds the last gzread result, which is 0 at a clean end of the stream and negative on a
    // read error.
    return n < 0 ? "<damaged>" : content;
}

class LoggingTest : public TFoundationUnitsTest {
protected:
    std::string LogName() const { return GetAppConfigDir() + "Brelvo3.log"; }
    std::string Archive(int n) const { return LogName() + "." + std::to_string(n) + ".gz"; }
    // Adds numbered lines until the text reaches `size`, cuts it to size-2 and appends CR LF, so
    // the file is exactly `size` bytes and ends with a complete line. For example, 100 gives 98
    // bytes of lines plus CR LF. `size` must be at least 2.
    std::string WriteLog(size_t size) {
        std::string content;
        for (size_t i = 0; content.size() < size; ++i)
            content += "line " + std::to_string(i) + "\r\n";
        content.resize(size - 2);
        content += "\r\n"; // ended, as the log's own lines are
        // This must be the same file as LogName(), because the tests compare ReadFile(LogName())
        // with the text returned here.
        WriteTempFile("config/Feldrane Ltd./Brelvo Helmvane/Brelvo3.log", content);
        return content;
    }
    // Runs `whileFull` in a child whose files may grow `room` bytes beyond the log's size now,
    // then `then` with the limit lifted; true when the log stood at that limit after `whileFull`.
    bool InChildWithFullDisk(off_t room, const std::function<void()>& whileFull,
                             const std::function<void()>& then = {}) const {
        // The lowered limit, the ignored signal and any logger state the child changes stay in the
        // child. The parent sees only the bytes written to the file.
        const pid_t child = fork();
        if (child < 0)
            return false;
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child, so the logger's own failure handling runs.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t unlimited = limit.rlim_cur;
            // For example, with "before\r\n" (8 bytes) already logged and room 5, the limit is 13
            // and the log can grow by only 5 more bytes.
            limit.rlim_cur = static_cast<rlim_t>(FileSize(LogName()) + room);
            setrlimit(RLIMIT_FSIZE, &limit);
            whileFull();
            // Measured before the limit is lifted: the log stands at exactly the cap only if some
            // write was cut there.
            const bool full = FileSize(LogName()) == static_cast<int64_t>(limit.rlim_cur);
            limit.rlim_cur = unlimited;
            setrlimit(RLIMIT_FSIZE, &limit);
            if (then)
                then();
            // _exit skips exit handlers and static destructors in the child, so nothing but `then`
            // gets a chance to flush what the logger holds back.
            _exit(full ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child killed by a signal, or one that returns 1, counts as false.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(LoggingTest, ExceptionLineFormat) {
    // The year has two digits, the month and day are not padded, and the time fields are padded to
    // two digits.
    EXPECT_EQ(FormatExceptionLogLine(EncodeDateTime(2024, 3, 5, 9, 7, 2, 0), "Access denied",
                                     "Unable to fix registry location."),
              "[24-3-5 09:07:02] [!] Access denied: Unable to fix registry location.");
    // An empty message still keeps the ": " separator before the context.
    EXPECT_EQ(FormatExceptionLogLine(EncodeDateTime(2025, 12, 28, 17, 30, 0, 0), "", "ctx"),
              "[25-12-28 17:30:00] [!] : ctx");
}

TEST_F(LoggingTest, LogExceptionWritesDebugLineThenDatedLine) {
    StartUnits();
    TBrelvo3Logger* logger = Brelvo3Logger();
    EXPECT_EQ(logger->LogFileName(), LogName());
    EXPECT_EQ(logger->MaxLogSize(), MaxLog);
    // The clock may tick during the call, so the dated line must match the time taken either
    // before or after it.
    const TDateTime before = Now();
    logger->LogException(EInOutError("Access denied"), "Unable to fix registry location.");
    const TDateTime after = Now();
    logger->LogLine("Looked up a@b.example");
    LogError(DebugLogger(), "Frame not found", 4);

    const std::string content = ReadFile(LogName());
    const auto lines = Lines(content);
    ASSERT_EQ(lines.size(), 4u) << content;
    // Four lines plus four CR LF pairs (8 bytes) account for the whole file.
    EXPECT_EQ(content.size(), lines[0].size() + lines[1].size() + lines[2].size() +
                                  lines[3].size() + 8); // nothing but CR LF between lines
    // The debug logger's line for the exception comes before the logger's own dated line.
    EXPECT_EQ(lines[0], "{Brelvo3Helmvane} ! Platform.Exceptions.EInOutError: Access denied."
                        "Unable to fix registry location.: Access denied");
    const std::string tail = "] [!] Access denied: Unable to fix registry location.";
    EXPECT_TRUE(lines[1] == "[" + FormatDateTime("Y-m-d hh:nn:ss", before) + tail ||
                lines[1] == "[" + FormatDateTime("Y-m-d hh:nn:ss", after) + tail)
        << lines[1];
    EXPECT_EQ(lines[2], "Looked up a@b.example");
    EXPECT_EQ(lines[3], "{Brelvo3Helmvane} ! Frame not found");
}

TEST_F(LoggingTest, ABatchWritesItsLinesTogetherInOrderWhenItEnds) {
    StartUnits();
    Brelvo3Logger()->LogLine("before");
    {
        TBrelvo3LogBatch batch;
        Brelvo3Logger()->LogLine("Loaded a (no newer information available).");
        {
            TBrelvo3LogBatch inner; // only the outermost batch writes
            Brelvo3Logger()->LogLine("Loaded b (no newer information available).");
        }
        LogError(DebugLogger(), "Frame not found", 4);
        // Inside the batch, both the logger's lines and the debug logger's error are held in
        // memory; the file still holds only the earlier line.
        EXPECT_EQ(ReadFile(LogName()), "before\r\n");
    }
    EXPECT_EQ(ReadFile(LogName()), "before\r\n"
                                   "Loaded a (no newer information available).\r\n"
                                   "Loaded b (no newer information available).\r\n"
                                   "{Brelvo3Helmvane} ! Frame not found\r\n");
    // With the policy off, a batch writes nothing either.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 0);
    // The policy is written after the units have started, so it takes effect only because the
    // logger reads it when a line is logged.
    const std::string former = ReadFile(LogName());
    {
        TBrelvo3LogBatch batch;
        Brelvo3Logger()->LogLine("x");
    }
    EXPECT_EQ(ReadFile(LogName()), former);
}

TEST_F(LoggingTest, RotationPastMaxSize) {
    StartUnits();
    // The file is exactly the maximum, so appending "x\r\n" leaves it 3 bytes over without
    // rotating. Rotation happens only when the file is already larger than the maximum before a
    // line is written.
    const std::string former = WriteLog(MaxLog);
    Brelvo3Logger()->LogLine("x");
    EXPECT_FALSE(FileExists(Archive(1))) << "exactly the maximum is not rotated";
    EXPECT_EQ(FileSize(LogName()), MaxLog + 3);

    // Now the file is over the maximum, so it is archived whole, including "x", and "y" starts a
    // fresh log.
    Brelvo3Logger()->LogLine("y");
    ASSERT_TRUE(FileExists(Archive(1)));
    EXPECT_EQ(Gunzip(Archive(1)), former + "x\r\n");
    EXPECT_EQ(ReadFile(LogName()), "y\r\n");
}

TEST_F(LoggingTest, ArchiveNumberingFillsGaps) {
    StartUnits();
    struct TCase {
        std::vector<int> Present;
        int Expected;
    };
    // Each case gives the lowest free number: none present gives 1, 1 and 2 give 3, only 2 gives
    // 1, and 1 and 3 give 2.
    const TCase cases[] = {{{}, 1}, {{1, 2}, 3}, {{2}, 1}, {{1, 3}, 2}};
    for (const auto& c : cases) {
        for (int n = 1; n <= 4; ++n)
            DeleteFile(Archive(n));
        for (int n : c.Present)
            WriteTempFile("config/Feldrane Ltd./Brelvo Helmvane/Brelvo3.log." + std::to_string(n) +
                              ".gz",
                          "taken");
        // One byte over the maximum, so the next line rotates the log and leaves the existing
        // archives untouched.
        const std::string former = WriteLog(MaxLog + 1);
        Brelvo3Logger()->LogLine("next");
        EXPECT_EQ(Gunzip(Archive(c.Expected)), former) << c.Expected;
        for (int n : c.Present)
            EXPECT_EQ(ReadFile(Archive(n)), "taken");
        EXPECT_EQ(ReadFile(LogName()), "next\r\n");
    }
}

TEST_F(LoggingTest, FailedCompressionLeavesNoArchive) {
    StartUnits();
    const std::string former = WriteLog(100);
    WriteTempFile("taken.gz", "taken");
    // Compressing onto an existing target throws and keeps that target unchanged. A missing source
    // throws and creates no target. In both cases the source log is left as it was.
    EXPECT_THROW(TBrelvo3Logger::CompressFile(LogName(), TempDir() + "taken.gz"), EInOutError);
    EXPECT_EQ(ReadFile(TempDir() + "taken.gz"), "taken");
    EXPECT_THROW(TBrelvo3Logger::CompressFile(TempDir() + "missing", TempDir() + "new.gz"),
                 EInOutError);
    EXPECT_FALSE(FileExists(TempDir() + "new.gz"));
    EXPECT_EQ(ReadFile(LogName()), former);
}

TEST_F(LoggingTest, PolicyOffWritesAndRotatesNothing) {
    StartUnits();
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 0);
    // The file is above the maximum, yet with the policy off neither the line nor the exception is
    // written and no archive is made.
    const std::string former = WriteLog(MaxLog + 10);
    Brelvo3Logger()->LogLine("x");
    Brelvo3Logger()->LogException(EInOutError("e"), "c");
    EXPECT_EQ(ReadFile(LogName()), former);
    EXPECT_FALSE(FileExists(Archive(1)));
}

TEST_F(LoggingTest, FileNameFromPolicyAndPortableMode) {
    const std::string policyLog = TempDir() + "elsewhere.log";
    // The policies are written before StartUnits, so the file name is taken from them at start-up.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 1);
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "LogFilename", 0, policyLog);
    StartUnits();
    EXPECT_EQ(Brelvo3Logger()->LogFileName(), policyLog);
    StopUnits();

    // Portable mode wins over the policy.
    StartUnits({"-portable"});
    // With -portable the log sits beside the executable in the bin folder.
    EXPECT_EQ(Brelvo3Logger()->LogFileName(), TempDir() + "bin/Brelvo3.log");
    Brelvo3Logger()->LogLine("portable");
    EXPECT_EQ(ReadFile(TempDir() + "bin/Brelvo3.log"), "portable\r\n");
}

TEST_F(LoggingTest, MissingFolderLosesLinesQuietly) {
    // With a folder that does not exist, no folders are created and nothing falls back to the
    // default log file.
    const std::string policyLog = TempDir() + "no/such/folder/Brelvo3.log";
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 1);
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "LogFilename", 0, policyLog);
    StartUnits();
    Brelvo3Logger()->LogLine("lost");
    Brelvo3Logger()->LogException(EInOutError("e"), "c");
    EXPECT_FALSE(DirectoryExists(TempDir() + "no"));
    EXPECT_FALSE(FileExists(LogName()));
}

TEST_F(LoggingTest, ReportCycleTerminates) {
    // Every line reads this policy, and every read of it fails and reports itself.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 0, "1");
    StartUnits();
    Brelvo3Logger()->LogLine("hello");
    const auto lines = Lines(ReadFile(LogName()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("ERegistryException"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] [!] "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"EnableWriteToLogFile\")"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "hello");
}

// Lines that could not be written while the disk was full are written once there is room, in
// their order and each once: with the next line, or at the end of the run when none comes. The
// line the full disk cut stays cut and is ended before the next one. Past the bound, what was
// lost is counted; a line written in part is not, and the note starts a line of its own.
TEST_F(LoggingTest, LinesHeldBackByAFullDiskAreWrittenOnceThereIsRoom) {
    // Exactly the bound on held-back text. In the third case, once "kept" is already held, this
    // line can no longer be held.
    const std::string many(MaxPendingLogSize, 'x');
    const struct {
        const char* Name;
        off_t Room; // bytes the full disk still takes
        std::function<void()> WhileFull, Then;
        std::string Expected;
    } cases[] = {
        {"the next line", 5,
         [] {
             Brelvo3Logger()->LogLine("while full 1");
             Brelvo3Logger()->LogLine("while full 2");
             TBrelvo3LogBatch batch;
             Brelvo3Logger()->LogLine("batch 1");
             Brelvo3Logger()->LogLine("batch 2");
         },
         [] { Brelvo3Logger()->LogLine("room again"); },
         "before\r\nwhile\r\nwhile full 2\r\nbatch 1\r\nbatch 2\r\nroom again\r\n"},
        {"the end of the run", 3,
         [] {
             Brelvo3Logger()->LogLine("cut");
             Brelvo3Logger()->LogLine("while full");
         },
         [] { FinalizeBrelvo3Logging(); }, "before\r\ncut\r\nwhile full\r\n"},
        {"more than is kept", 5,
         [&] {
             Brelvo3Logger()->LogLine("kept");
             Brelvo3Logger()->LogLine(many);
             Brelvo3Logger()->LogLine("lost too");
         },
         [] { Brelvo3Logger()->LogLine("room again"); },
         "before\r\nkept\r\nLines lost while the log could not be written: 2.\r\nroom "
         "again\r\n"},
        {"more than is kept, written in part", 100,
         [&] {
             Brelvo3Logger()->LogLine(many);
             Brelvo3Logger()->LogLine("kept");
             Brelvo3Logger()->LogLine(many);
             Brelvo3Logger()->LogLine("lost too");
         },
         [] { Brelvo3Logger()->LogLine("room again"); },
         "before\r\n" + many.substr(0, 100) +
             "\r\nkept\r\nLines lost while the log could not be written: 2.\r\nroom again\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFile(LogName());
        StartUnits();
        Brelvo3Logger()->LogLine("before");
        // Room for a few bytes more: the first line held back is cut.
        EXPECT_TRUE(InChildWithFullDisk(c.Room, c.WhileFull, c.Then)) << "nothing was held back";
        EXPECT_EQ(ReadFile(LogName()), c.Expected);
        StopUnits();
    }
}

// A run killed, or ended, while the disk was full leaves its last line cut: the next run ends
// it before its first line, also when only the LF is missing.
TEST_F(LoggingTest, TheNextRunEndsALineThatAFullDiskCut) {
    const struct {
        const char* Name;
        off_t Room;
        bool Ends; // the run ends through finalisation, with a line still held back
        std::string Expected;
    } cases[] = {
        {"killed within the text", 5, false, "before\r\ncut h\r\nnext run\r\n"},
        {"killed after the CR", 9, false, "before\r\ncut here\r\nnext run\r\n"},
        {"ended while full", 5, true, "before\r\ncut h\r\nnext run\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFile(LogName());
        StartUnits();
        Brelvo3Logger()->LogLine("before");
        EXPECT_TRUE(InChildWithFullDisk(c.Room, [&] {
            Brelvo3Logger()->LogLine("cut here");
            if (c.Ends) {
                Brelvo3Logger()->LogLine("held back");
                FinalizeBrelvo3Logging();
            }
        })) << "no line was cut";
        // The parent's logger never saw the cut, which happened in the child, so the next run has
        // to notice the unended line from the file itself.
        StopUnits();
        StartUnits();
        Brelvo3Logger()->LogLine("next run");
        EXPECT_EQ(ReadFile(LogName()), c.Expected);
        StopUnits();
    }
}

// Two processes each append 1000 lines of 200 bytes. Every line must come out whole, with none
// split or mixed with the other process's text.
TEST_F(LoggingTest, ConcurrentAppendersNeverSplitLines) {
    StartUnits();
    Brelvo3Logger()->LogLine("start");
    const std::string a(200, 'a'), b(200, 'b');
    constexpr int count = 1000;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child inherits the logger that the parent started and appends to the same file.
    if (child == 0) {
        for (int i = 0; i < count; ++i)
            Brelvo3Logger()->AddLineToLogFile(a);
        _exit(0);
    }
    for (int i = 0; i < count; ++i)
        Brelvo3Logger()->AddLineToLogFile(b);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string content = ReadFile(LogName());
    const auto lines = Lines(content);
    ASSERT_EQ(lines.size(), 1u + 2 * count);
    int as = 0, bs = 0;
    // Starts at 1 to skip the "start" line.
    for (size_t i = 1; i < lines.size(); ++i) {
        as += lines[i] == a;
        bs += lines[i] == b;
    }
    EXPECT_EQ(as, count);
    EXPECT_EQ(bs, count);
}

} // namespace
