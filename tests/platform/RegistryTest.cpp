#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.Registry.h"
#include "TestSupport.TempHome.h"

#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class RegistryTest : public TTempHomeTest {};

TEST_F(RegistryTest, TypedValuesRoundTripAndKeysIgnoreCase) {
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI", true));
        reg.WriteInteger("DarkMode", 4);
        reg.WriteString("Name", "Grüße, \"x\" <y>");
        const double date = 45720.25;
        reg.WriteBinaryData("When", &date, sizeof date);
    }
    TRegistry::FlushCache();
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\FELDRANE LTD.\\brelvo 3\\ui"));
    EXPECT_EQ(reg.GetDataType("darkmode"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.ReadInteger("DarkMode"), 4);
    EXPECT_EQ(reg.ReadString("NAME"), "Grüße, \"x\" <y>");
    double date = 0;
    EXPECT_EQ(reg.ReadBinaryData("When", &date, sizeof date), sizeof date);
    EXPECT_EQ(date, 45720.25);

    // The machine root is a separate tree.
    TRegistry machine(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(machine.OpenKeyReadOnly("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI"));
}

TEST_F(RegistryTest, StringValuesReadBackExactlyFromTheFile) {
    const std::string texts[] = {" ", "  \t ", "a\r\nb", "line\r", "\rx\n", " padded "};
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Texts", true));
        for (size_t i = 0; i < std::size(texts); ++i)
            reg.WriteString("v" + std::to_string(i), texts[i]);
    }
    TRegistry::FlushCache();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Texts"));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(reg.ReadString("v" + std::to_string(i)), texts[i]) << i;
}

TEST_F(RegistryTest, ErrorRules) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Nowhere"));
    ASSERT_TRUE(reg.OpenKey("\\A\\B", true));
    reg.WriteString("Text", "1");
    reg.WriteInteger("Number", 7);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Number"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);
    uint8_t small[2];
    reg.WriteBinaryData("Bytes", "abcd", 4);
    EXPECT_THROW(reg.ReadBinaryData("Bytes", small, sizeof small), ERegistryException);

    TRegistry readOnly;
    ASSERT_TRUE(readOnly.OpenKeyReadOnly("\\a\\b"));
    EXPECT_THROW(readOnly.WriteInteger("X", 1), ERegistryException);
    EXPECT_FALSE(readOnly.OpenKey("\\a\\b\\c", false));
}

TEST_F(RegistryTest, ChangeByAnotherWriterIsSeenByNextRead) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 1);
    EXPECT_EQ(reg.ReadInteger("V"), 1);
    // Another process replaces the file behind our back.
    const std::string file = TRegistry::FileName();
    std::string content;
    ASSERT_TRUE(ReadFileToString(file, content));
    const auto at = content.find(">1<");
    ASSERT_NE(at, std::string::npos);
    content.replace(at, 3, ">2<");
    WriteFileAtomic(file, content);
    EXPECT_EQ(reg.ReadInteger("V"), 2);
}

TEST_F(RegistryTest, CrashBetweenWriteAndRenameKeepsOldFile) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("V", "old");
    std::string before;
    ASSERT_TRUE(ReadFileToString(TRegistry::FileName(), before));
    // A child dies while writing its temporary file, before it could rename it.
    const pid_t child = fork();
    if (child == 0) {
        const std::string temp = ExtractFilePath(TRegistry::FileName()) + ".reg.xml.crash";
        FILE* f = fopen(temp.c_str(), "w");
        fputs("<registry><root name=\"HKEY_CURRENT_USER\"><key", f);
        fflush(f);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string after;
    ASSERT_TRUE(ReadFileToString(TRegistry::FileName(), after));
    EXPECT_EQ(before, after);
    TRegistry::FlushCache();
    EXPECT_EQ(TRegistry().OpenKeyReadOnly("\\K"), true);
}

TEST_F(RegistryTest, ConcurrentWritersUnderTheLockLoseNothing) {
    constexpr int Writers = 4, Values = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            TRegistry reg;
            reg.OpenKey("\\Shared", true);
            for (int i = 0; i < Values; ++i)
                reg.WriteInteger("W" + std::to_string(w) + "V" + std::to_string(i), i);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Shared"));
    EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(Writers * Values));
}

TEST_F(RegistryTest, CorruptFileIsMovedAsideAndReported) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    WriteFileAtomic(file, "<registry><root name=");
    WriteFileAtomic(file + ".bad", "older damage");
    std::vector<std::string> reports;
    TRegistry::SetErrorReporter([&](const std::string& m) { reports.push_back(m); });

    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\K")); // reads see nothing, nothing is moved yet
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 3);
    TRegistry::SetErrorReporter(nullptr);

    ASSERT_EQ(reports.size(), 1u);
    std::string kept;
    ASSERT_TRUE(ReadFileToString(file + ".bad.1", kept));
    EXPECT_EQ(kept, "<registry><root name=");
    ASSERT_TRUE(ReadFileToString(file + ".bad", kept));
    EXPECT_EQ(kept, "older damage");
    EXPECT_EQ(reg.ReadInteger("V"), 3);
}

TEST_F(RegistryTest, KeysListAndDelete) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\P\\One", true));
    ASSERT_TRUE(reg.OpenKey("\\P\\Two", true));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\P"));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(reg.DeleteKey("\\P\\one"));
    EXPECT_FALSE(reg.KeyExists("\\P\\One"));
    EXPECT_TRUE(reg.KeyExists("Two")); // relative to the open key
}

} // namespace
