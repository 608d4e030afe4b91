#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "TestSupport.FileFaults.h"
#include "TestSupport.TempHome.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FilesTest : public TTempHomeTest {};

// Whether a temporary file is a writer's that is gone is told by its lock, not by its age: a
// killed writer's file goes however young, a live writer's file stays however old. Only the
// temporary files of the files named go: whatever else the folder holds stays, however much its
// name looks like one.
TEST_F(FilesTest, StaleTempFilesOfTheNamedFilesAreRemovedAndNothingElse) {
    const std::string dir = TempDir() + "store/";
    auto make = [&](const std::string& name, bool old) {
        const std::string path = WriteTempFile("store/" + name, "partial");
        if (old) {
            const timeval times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
            utimes(path.c_str(), times);
        }
        return path;
    };
    const std::string marker = TempFileMarker;
    // A cache file of the longest name: its temporary names are cut to 255 bytes.
    const std::string longest = "email-" + std::string(244, 'n') + ".json";
    const std::string removed[] = {
        ".reg.xml" + marker + "Ab3xYz",        // left by a crash hours ago
        ".email-a@b.json" + marker + "Q1w2E3", // left by a crash a moment ago
        ".reg.xml.Ab3xYz",                     // the shape older versions used
        ".email-a.b.json.Q1w2E3",
        "." + longest.substr(0, 255 - 1 - marker.size() - 6) + marker + "C7t0ff",
        "." + longest.substr(0, 247) + ".C7t0ff",
    };
    const std::string kept[] = {
        ".reg.xml.crash",                   // not six letters or digits
        "reg.xml" + marker + "Ab3xYz",      // not hidden
        ".reg.xml.bak" + marker + "Ab3xYz", // a file not named
        ".bashrc.backup",
        ".notes.draft1",
        ".profile.v2copy",
        ".vimrc.old123",
        ".mylist.202401",
        ".x.AbC123",                             // another program's mktemp, unlocked
        ".email-notes.txt.Ab12Cd",               // begins like a cache file but is none
        "." + std::string(247, 'z') + ".C7t0ff", // cut, but of no file named
        ".reg.xml" + marker + "L1ve00",          // its writer is at work
        ".Brelvo3.ini.zZ9zZ9",                   // likewise, in the older shape
    };
    for (const auto& name : removed)
        make(name, name.find("Ab3xYz") != std::string::npos);
    for (const auto& name : kept)
        make(name, true);
    TLockHolder killed(make(".breaches.json" + marker + "k1LLed", false));
    TLockHolder young(dir + ".reg.xml" + marker + "L1ve00");
    TLockHolder old(dir + ".Brelvo3.ini.zZ9zZ9");
    ASSERT_TRUE(killed.Locked() && young.Locked() && old.Locked());
    killed.Kill();

    EXPECT_EQ(
        RemoveStaleTempFiles(dir, {"reg.xml", "Brelvo3.ini", "breaches.json", "email-*.json"}),
        static_cast<int>(std::size(removed)) + 1);
    EXPECT_FALSE(FileExists(dir + ".breaches.json" + marker + "k1LLed"));
    for (const auto& name : removed)
        EXPECT_FALSE(FileExists(dir + name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(FileExists(dir + name)) << name;
    EXPECT_EQ(RemoveStaleTempFiles(TempDir() + "missing/", {"reg.xml"}), 0);
}

// A clean-up at start (of another copy) running while a write is under way never makes the write
// fail, not even in the moment between the creation of its temporary file and its lock.
TEST_F(FilesTest, CleaningUpDuringWritesBreaksNone) {
    const std::string dir = TempDir() + "busy/";
    ForceDirectories(dir);
    std::atomic<bool> writing{true};
    std::thread cleaner([&] {
        while (writing)
            RemoveStaleTempFiles(dir, {"reg.xml"});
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

// The names in `folder`, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// In a child process under a file-size limit of 4 KB: a write of 64 KB. Returns the child's
// wait status; with the signal ignored, it ends with 0 when the write raised EInOutError for
// EFBIG, 1 when it raised something else, 2 when it did not raise.
int WriteUnderFileSizeLimit(const std::string& path, bool ignoreSignal) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomic(path, std::string(65536, 'n'));
        } catch (const EInOutError& e) {
            _exit(std::string(e.what()).find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
        _exit(2);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// A file-size limit: with SIGXFSZ ignored the write fails with EFBIG as on a full disk, and
// neither the file nor a temporary file is left changed; at the signal's default the writer
// dies mid-write, and what it left is a temporary file the clean-up knows as its own.
TEST_F(FilesTest, AWritePastAFileSizeLimitFailsAsOnAFullDisk) {
    const std::string dir = TempDir() + "limited/", path = dir + "reg.xml";
    ForceDirectories(dir);
    WriteFileAtomic(path, "old");

    const int ignored = WriteUnderFileSizeLimit(path, true);
    EXPECT_TRUE(WIFEXITED(ignored) && WEXITSTATUS(ignored) == 0) << ignored;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"reg.xml"});

    const int killed = WriteUnderFileSizeLimit(path, false);
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGXFSZ) << killed;
    ASSERT_EQ(Entries(dir).size(), 2u);
    EXPECT_EQ(RemoveStaleTempFiles(dir, {"reg.xml"}), 1);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"reg.xml"});
    std::string content;
    ASSERT_EQ(ReadFileContent(path, content), TReadResult::rrRead);
    EXPECT_EQ(content, "old");
}

// A content longer than the caller's limit is refused the same way, before anything is written.
TEST_F(FilesTest, AWriteLongerThanItsLimitIsRefusedLikeAFullDisk) {
    const std::string dir = TempDir() + "capped/", path = dir + "reg.xml";
    ForceDirectories(dir);
    WriteFileAtomic(path, "old");
    try {
        WriteFileAtomic(path, std::string(101, 'n'), 100);
        ADD_FAILURE() << "not refused";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"reg.xml"});
    std::string content;
    ASSERT_EQ(ReadFileContent(path, content), TReadResult::rrRead);
    EXPECT_EQ(content, "old");
    WriteFileAtomic(path, std::string(100, 'n'), 100);
    ASSERT_EQ(ReadFileContent(path, content), TReadResult::rrRead);
    EXPECT_EQ(content.size(), 100u);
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
