// A burst of reads of the registry store looks at its file once, and loses no change of another
// copy's.

#include "Platform.Files.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "TestSupport.FileCalls.h"
#include "TestSupport.TempHome.h"

#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RegistryReadBatchTest : public TTempHomeTest {};

constexpr const char* Key = "\\Software\\Feldrane Ltd.\\Brelvo 3\\UI";

std::string Read(const std::string& name) {
    TRegistry reg;
    return reg.OpenKeyReadOnly(Key) ? reg.ReadString(name) : std::string("<no key>");
}

void Write(const std::string& name, const std::string& value) {
    TRegistry reg;
    if (!reg.OpenKey(Key, true))
        throw std::runtime_error("no key");
    reg.WriteString(name, value);
}

// Another copy of the program: a process with a cache of its own.
void WriteFromAnotherCopy(const std::string& name, const std::string& value) {
    const pid_t child = fork();
    if (child == 0) {
        TRegistry::FlushCache();
        Write(name, value);
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Twenty reads in a batch look at the file once; without a batch, each read looks.
TEST_F(RegistryReadBatchTest, ReadsInABatchLookAtTheFileOnce) {
    Write("Style", "dark");
    for (const bool batch : {true, false}) {
        SCOPED_TRACE(batch ? "in a batch" : "alone");
        std::string why;
        const auto calls = CountFileCalls(
            GetAppConfigDir(), [] {},
            [batch] {
                std::optional<TRegistryReadBatch> reads;
                if (batch)
                    reads.emplace();
                for (int i = 0; i < 20; ++i)
                    if (Read("Style") != "dark")
                        _exit(1);
            },
            &why);
        if (!calls && why.find("ptrace") != std::string::npos)
            GTEST_SKIP() << why;
        ASSERT_TRUE(calls) << why;
        EXPECT_EQ(calls->Total, batch ? 1 : 20) << calls->Describe();
    }
}

// Within a batch a read may not see another copy's change yet, but a write reads the file again
// under its lock, so the change stays; this process's own writes are seen at once, and the next
// batch sees everything.
TEST_F(RegistryReadBatchTest, AWriteInABatchKeepsAnotherCopysChange) {
    Write("Style", "dark");
    {
        const TRegistryReadBatch reads;
        EXPECT_EQ(Read("Style"), "dark");
        WriteFromAnotherCopy("Language", "de");
        Write("Style", "light");
        EXPECT_EQ(Read("Style"), "light");
        EXPECT_EQ(Read("Language"), "de");
    }
    WriteFromAnotherCopy("Style", "system");
    {
        const TRegistryReadBatch reads;
        EXPECT_EQ(Read("Style"), "system");
        EXPECT_EQ(Read("Language"), "de");
    }
}

} // namespace
