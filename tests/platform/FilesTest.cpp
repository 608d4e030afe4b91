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
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FilesTest : public TTempHomeTest {};

// The name of a temporary file that WriteFileAtomic makes for `name`: the name cut to fit 255
// bytes, the marker and six letters or digits.
std::string TempNameOf(const std::string& name, const std::string& random) {
    const std::string marker = TempFileMarker;
    return "." + name.substr(0, 255 - 1 - marker.size() - random.size()) + marker + random;
}

// Only a file named exactly as WriteFileAtomic names the temporary file of one of the files named
// goes, and only when its writer is gone, which its lock tells, not its age: a killed writer's
// file goes however young, a live writer's file stays however old. Whatever else the folder
// holds stays, however much its name looks like one: backups and numbered copies of the user's,
// another program's mktemp files, names of any length.
TEST_F(FilesTest, StaleTempFilesOfTheNamedFilesAreRemovedAndNothingElse) {
    const std::string dir = TempDir() + "store/", marker = TempFileMarker;
    // Cache files of the longest names: their temporary names are cut to 255 bytes or just fit.
    const std::string longest = "email-" + std::string(244, 'n') + ".json";
    const std::string fitting = "email-" + std::string(224, 'n') + ".json";
    const struct {
        std::string Name;
        bool Goes;
    } cases[] = {
        {TempNameOf("reg.xml", "Ab3xYz"), true},
        {TempNameOf("Brelvo3.ini", "000000"), true},
        {TempNameOf("breaches.json", "zzzzzz"), true},
        {TempNameOf("email-alice@example.com.json", "Q1w2E3"), true},
        {TempNameOf(longest, "C7t0ff"), true},
        {TempNameOf(fitting, "C7t0ff"), true},
        // Backups and numbered copies of the user's, once taken for an older shape.
        {".reg.xml.backup", false},
        {".reg.xml.bak001", false},
        {".reg.xml.250101", false},
        {".breaches.json.backup", false},
        {".breaches.json.save01", false},
        {".email-alice@example.com.json.keep01", false},
        {".email-" + std::string(237, 'n') + ".txt.abcdef", false}, // 255 bytes
        {".Brelvo3.ini.backup", false},
        {".Brelvo3.ini.bak123", false},
        {".bashrc.backup", false},
        {".x.AbC123", false}, // another program's mktemp, unlocked
        {"." + longest.substr(0, 247) + ".C7t0ff", false},
        // The marker, but not six letters or digits after it.
        {".reg.xml" + marker + "Ab3xY", false},
        {".reg.xml" + marker + "Ab3xYz0", false},
        {".reg.xml" + marker + "Ab3-Yz", false},
        {".reg.xml" + marker + "\xc3\x84\xc3\x96\xc3\x9c", false}, // six bytes, three letters
        {".reg.xml" + marker, false},
        // The marker after a name that is not one of the files named, or not exactly.
        {"reg.xml" + marker + "Ab3xYz", false}, // not hidden
        {"..reg.xml" + marker + "Ab3xYz", false},
        {".reg.xml.bak" + marker + "Ab3xYz", false},
        {".reg.xm" + marker + "Ab3xYz", false},
        {marker + "Ab3xYz", false},
        {TempNameOf("reg.xml" + marker + "Ab3xYz", "Q1w2E3"), false},
        {".email-notes.txt" + marker + "Ab3xYz", false},
        // 254 bytes: too short for a cut name, and no ".json".
        {TempNameOf("email-" + std::string(224, 'n') + ".txt", "Ab3xYz"), false},
        {TempNameOf(std::string(250, 'z'), "C7t0ff"), false},             // cut, of no file named
        {TempNameOf("reg.xml" + std::string(240, 'z'), "C7t0ff"), false}, // reg.xml is short
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.Name.size(), 255u) << c.Name;
        const std::string path = WriteTempFile("store/" + c.Name, "partial");
        const timeval hoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
        utimes(path.c_str(), hoursAgo);
    }
    // Named as the program's own, but no file a writer left: a folder, a link, a live writer's.
    const std::string folder = dir + TempNameOf("reg.xml", "D1rect"),
                      link = dir + TempNameOf("reg.xml", "L1nked"),
                      live = WriteTempFile("store/" + TempNameOf("reg.xml", "L1ve00"), "partial");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir + ".bashrc.backup").c_str(), link.c_str()), 0);
    TLockHolder killed(WriteTempFile("store/" + TempNameOf("breaches.json", "k1LLed"), "partial"));
    TLockHolder working(live);
    ASSERT_TRUE(killed.Locked() && working.Locked());
    killed.Kill();

    const auto goes =
        std::count_if(std::begin(cases), std::end(cases), [](const auto& c) { return c.Goes; });
    EXPECT_EQ(
        RemoveStaleTempFiles(dir, {"reg.xml", "Brelvo3.ini", "breaches.json", "email-*.json"}),
        goes + 1);
    EXPECT_FALSE(FileExists(dir + TempNameOf("breaches.json", "k1LLed")));
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(dir + c.Name), !c.Goes) << c.Name;
    EXPECT_TRUE(DirectoryExists(folder));
    struct stat st {};
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(FileExists(live));
    EXPECT_EQ(RemoveStaleTempFiles(TempDir() + "missing/", {"reg.xml"}), 0);
}

// In a folder that another user may write to, a file of theirs named as a temporary file of the
// program's is still theirs: the clean-up, run as an ordinary user, takes only its own.
TEST_F(FilesTest, TheCleanUpLeavesAnotherUsersFileAlone) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    constexpr uid_t Runner = 65534, Other = 65533;
    const std::string dir = TempDir() + "shared/";
    const std::string mine = WriteTempFile("shared/" + TempNameOf("reg.xml", "Ab3xYz"), "mine"),
                      theirs = WriteTempFile("shared/" + TempNameOf("reg.xml", "Q1w2E3"), "theirs");
    // Readable, unlocked and in a folder the runner may write: only its owner tells it apart.
    ASSERT_EQ(chown(TempDir().c_str(), Runner, Runner), 0);
    ASSERT_EQ(chown(dir.c_str(), Runner, Runner), 0);
    ASSERT_EQ(chown(mine.c_str(), Runner, Runner), 0);
    ASSERT_EQ(chown(theirs.c_str(), Other, Other), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(Runner) != 0 || setuid(Runner) != 0)
            _exit(255);
        _exit(RemoveStaleTempFiles(dir, {"reg.xml"}));
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(FileExists(mine));
    EXPECT_TRUE(FileExists(theirs));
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

// A write through a symbolic link puts its temporary file beside the link's target, named after
// the target: a writer killed there leaves it, and the clean-up of the link's folder removes it,
// through chains of links and for a target that is not there yet. Beside the target only the
// target's own stale temporary files go; the user's other files there stay, and so does a link's
// target, whatever its name.
TEST_F(FilesTest, StaleTempFilesBesideALinkedFilesTargetAreRemovedAndNothingElse) {
    const std::string dir = TempDir() + "store/", elsewhere = TempDir() + "elsewhere/",
                      hops = TempDir() + "hops/";
    ForceDirectories(dir);
    ForceDirectories(elsewhere);
    ForceDirectories(hops);
    const std::string longTarget = std::string(245, 't') + ".json";
    const struct {
        std::string Link, Target;
    } links[] = {
        {dir + "reg.xml", "../elsewhere/settings.xml"},      // relative
        {dir + "email-a.json", hops + "hop"},                // through another link
        {hops + "hop", elsewhere + "a-cache.json"},          //
        {dir + "email-b.json", elsewhere + longTarget},      // its temporary names are cut
        {dir + "breaches.json", "list.json"},                // in the same folder, not there
        {dir + "email-loop.json", "email-loop.json"},        // a loop: nothing written through it
        {dir + "notes.txt", elsewhere + "notes-target.txt"}, // not one of the files named
        // The user's files, named as temporary files of the program's.
        {dir + "email-c.json", TempNameOf("email-c.json", "TgT123")},
        {dir + "email-d.json", elsewhere + TempNameOf("a-cache.json", "TgT456")},
    };
    for (const auto& l : links)
        ASSERT_EQ(symlink(l.Target.c_str(), l.Link.c_str()), 0) << l.Link;
    WriteFileAtomic(elsewhere + "settings.xml", "old");
    WriteFileAtomic(elsewhere + longTarget, "old");

    // Writers killed mid-write through the links leave their files where they wrote them.
    for (const std::string& written : {dir + "reg.xml", dir + "email-b.json"}) {
        const int killed = WriteUnderFileSizeLimit(written, false);
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGXFSZ) << killed;
    }
    ASSERT_EQ(Entries(elsewhere).size(), 4u);
    const std::vector<std::string> goes = {
        elsewhere + TempNameOf("a-cache.json", "Q1w2E3"),
        dir + TempNameOf("list.json", "zzzzzz"),
    };
    const std::vector<std::string> stays = {
        elsewhere + ".settings.xml.backup",
        elsewhere + ".settings.xml.bak001",
        elsewhere + TempNameOf("other.xml", "Ab3xYz"),
        elsewhere + TempNameOf("reg.xml", "Ab3xYz"), // the link's name, not its target's
        elsewhere + TempNameOf("email-a.json", "Ab3xYz"),
        elsewhere + TempNameOf("hop", "Ab3xYz"),
        hops + TempNameOf("hop", "Ab3xYz"),
        hops + TempNameOf("a-cache.json", "Ab3xYz"),
        elsewhere + TempNameOf("notes-target.txt", "Ab3xYz"),
        dir + TempNameOf("notes-target.txt", "Ab3xYz"),
        dir + TempNameOf("settings.xml", "Ab3xYz"), // beside the link, not its target
        elsewhere + TempNameOf("settings.xml", "L1ve00"),
        dir + TempNameOf("email-c.json", "TgT123"),
        elsewhere + TempNameOf("a-cache.json", "TgT456"),
    };
    for (const auto& path : goes)
        WriteFileAtomic(path, "partial");
    for (const auto& path : stays)
        WriteFileAtomic(path, "the user's");
    TLockHolder working(elsewhere + TempNameOf("settings.xml", "L1ve00"));
    ASSERT_TRUE(working.Locked());

    EXPECT_EQ(RemoveStaleTempFiles(dir, {"reg.xml", "breaches.json", "email-*.json"}),
              static_cast<int>(goes.size()) + 2);
    for (const auto& path : goes)
        EXPECT_FALSE(FileExists(path)) << path;
    for (const auto& path : stays)
        EXPECT_TRUE(FileExists(path)) << path;
    std::vector<std::string> expected = {longTarget, "settings.xml"};
    for (const auto& path : stays)
        if (path.starts_with(elsewhere))
            expected.push_back(ExtractFileName(path));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(elsewhere), expected);
    std::string content;
    ASSERT_EQ(ReadFileContent(dir + "reg.xml", content), TReadResult::rrRead);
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

// The read-only mount the tests make is seen where it was made and nowhere else: a run killed
// while it stands leaves no mount behind, and the folder writable.
TEST_F(FilesTest, AReadOnlyFolderEndsWithTheRunThatMadeIt) {
    const std::string dir = TempDir() + "mounted";
    ForceDirectories(dir);
    const auto mounted = [&] {
        std::string table;
        ReadFileContent("/proc/self/mountinfo", table);
        return table.find(" " + dir + " ") != std::string::npos;
    };
    const auto writable = [&] {
        const int fd = open((dir + "/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
        return fd >= 0 || errno != EROFS;
    };
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TReadOnlyFolder readOnly(dir);
        const char seen = !readOnly.Active() ? '0' : writable() ? '2' : '1';
        if (write(ready[1], &seen, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    char seen = 0;
    ASSERT_EQ(read(ready[0], &seen, 1), 1);
    close(ready[0]);
    close(ready[1]);
    const bool outside = mounted();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const bool left = mounted();
    if (left)
        umount2(dir.c_str(), MNT_DETACH);
    if (seen == '0')
        GTEST_SKIP() << "no read-only mount here";
    EXPECT_EQ(seen, '1') << "the folder was writable where it was made read-only";
    EXPECT_FALSE(outside) << "seen outside the thread that made it";
    EXPECT_FALSE(left) << "left behind by the killed run";
    EXPECT_TRUE(writable());
}

} // namespace
