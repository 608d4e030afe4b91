#include "Platform.Files.h"
#include "TestSupport.TempHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class FilesTest : public TTempHomeTest {};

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
    make(".reg.xml.Ab3xYz", true);        // left by a crash
    make(".email-a@b.json.Q1w2E3", true); // likewise
    make(".reg.xml.fresh1", false);       // may be a write under way
    make(".reg.xml.crash", true);         // not our pattern
    make("reg.xml.Ab3xYz", true);         // not hidden: not ours
    const std::string busy = make(".Brelvo3.ini.zZ9zZ9", true);
    const int fd = open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0); // a writer still at work

    EXPECT_EQ(RemoveStaleTempFiles(dir), 2);
    EXPECT_FALSE(FileExists(dir + ".reg.xml.Ab3xYz"));
    EXPECT_FALSE(FileExists(dir + ".email-a@b.json.Q1w2E3"));
    for (const char* kept :
         {".reg.xml.fresh1", ".reg.xml.crash", "reg.xml.Ab3xYz", ".Brelvo3.ini.zZ9zZ9"})
        EXPECT_TRUE(FileExists(dir + kept)) << kept;
    close(fd);
    EXPECT_EQ(RemoveStaleTempFiles(TempDir() + "missing/"), 0);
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
