#include "Platform.Files.h"
#include "TestSupport.TempHome.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FilesTest : public TTempHomeTest {};

// A process that holds `path` locked as a writer at work does, until it is killed.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
            if (write(ready[1], &done, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        char done = 0;
        FLocked = FPid > 0 && read(ready[0], &done, 1) == 1 && done == '1';
        close(ready[0]);
        close(ready[1]);
    }
    ~TLockHolder() { Kill(); }
    bool Locked() const { return FLocked; }
    void Kill() {
        if (FPid <= 0)
            return;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    bool FLocked = false;
};

// Whether a temporary file is a writer's that is gone is told by its lock, not by its age: a
// killed writer's file goes however young, a live writer's file stays however old.
TEST_F(FilesTest, StaleTempFilesOfAtomicWritesAreRemoved) {
    const std::string dir = TempDir() + "store/";
    auto make = [&](const std::string& name, bool old) {
        const std::string path = WriteTempFile("store/" + name, "partial");
        if (old) {
            const timeval times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
            utimes(path.c_str(), times);
        }
        return path;
    };
    make(".reg.xml.Ab3xYz", true);         // left by a crash hours ago
    make(".email-a@b.json.Q1w2E3", false); // left by a crash a moment ago
    make(".reg.xml.crash", true);          // not our pattern
    make("reg.xml.Ab3xYz", true);          // not hidden: not ours
    TLockHolder killed(make(".breaches.json.k1LLed", false));
    TLockHolder young(make(".reg.xml.L1ve00", false));
    TLockHolder old(make(".Brelvo3.ini.zZ9zZ9", true));
    ASSERT_TRUE(killed.Locked() && young.Locked() && old.Locked());
    killed.Kill();

    EXPECT_EQ(RemoveStaleTempFiles(dir), 3);
    for (const char* removed :
         {".reg.xml.Ab3xYz", ".email-a@b.json.Q1w2E3", ".breaches.json.k1LLed"})
        EXPECT_FALSE(FileExists(dir + removed)) << removed;
    for (const char* kept :
         {".reg.xml.crash", "reg.xml.Ab3xYz", ".reg.xml.L1ve00", ".Brelvo3.ini.zZ9zZ9"})
        EXPECT_TRUE(FileExists(dir + kept)) << kept;
    EXPECT_EQ(RemoveStaleTempFiles(TempDir() + "missing/"), 0);
}

// A clean-up at start (of another copy) running while a write is under way never makes the write
// fail, not even in the moment between the creation of its temporary file and its lock.
TEST_F(FilesTest, CleaningUpDuringWritesBreaksNone) {
    const std::string dir = TempDir() + "busy/";
    ForceDirectories(dir);
    std::atomic<bool> writing{true};
    std::thread cleaner([&] {
        while (writing)
            RemoveStaleTempFiles(dir);
    });
    int failed = 0;
    for (int i = 0; i < 400; ++i) {
        try {
            WriteFileAtomic(dir + "reg.xml", std::to_string(i));
        } catch (const std::exception&) {
            ++failed;
        }
    }
    writing = false;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    std::string content;
    EXPECT_EQ(ReadFileContent(dir + "reg.xml", content), TReadResult::rrRead);
    EXPECT_EQ(content, "399");
}

// A file name of the longest length gets a temporary file whose name is cut to fit.
TEST_F(FilesTest, TheLongestFileNameCanBeWritten) {
    const std::string path = TempDir() + std::string(250, 'n') + ".json";
    ASSERT_NO_THROW(WriteFileAtomic(path, "whole"));
    std::string content;
    EXPECT_EQ(ReadFileContent(path, content), TReadResult::rrRead);
    EXPECT_EQ(content, "whole");
}

TEST_F(FilesTest, ReadResultTellsMissingFromUnreadable) {
    std::string content;
    EXPECT_EQ(ReadFileContent(TempDir() + "none", content), TReadResult::rrMissing);
    EXPECT_EQ(ReadFileContent(TempDir() + "none/deeper", content), TReadResult::rrMissing);
    EXPECT_EQ(ReadFileContent(TempDir() + "home", content), TReadResult::rrFailed); // a folder
    const std::string loop = TempDir() + "loop";
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    std::string error;
    EXPECT_EQ(ReadFileContent(loop, content, &error), TReadResult::rrFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_THROW(WriteFileAtomic(loop, "x"), std::exception);
}

// Only a regular file is read, and only up to the cap: a FIFO would block the open for good, a
// device would never end.
TEST_F(FilesTest, OnlyARegularFileUpToTheCapIsRead) {
    const std::string fifo = TempDir() + "fifo", zero = TempDir() + "zero",
                      file = TempDir() + "file", link = TempDir() + "link";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    WriteFileAtomic(file, std::string(100, 'x'));
    ASSERT_EQ(symlink("file", link.c_str()), 0);
    const struct {
        std::string Path;
        size_t Cap;
        TReadResult Result;
        size_t Size;
    } cases[] = {
        {fifo, DefaultMaxReadSize, TReadResult::rrFailed, 0},
        {zero, DefaultMaxReadSize, TReadResult::rrFailed, 0},
        {file, 99, TReadResult::rrFailed, 0},
        {file, 100, TReadResult::rrRead, 100},
        {link, 100, TReadResult::rrRead, 100}, // a link to a regular file is followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " cap " + std::to_string(c.Cap));
        std::string content = "old", error;
        EXPECT_EQ(ReadFileContent(c.Path, content, &error, 0, c.Cap), c.Result);
        EXPECT_EQ(content.size(), c.Size);
        EXPECT_EQ(error.empty(), c.Result == TReadResult::rrRead) << error;
    }
}

} // namespace
