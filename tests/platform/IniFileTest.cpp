#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "TestSupport.TempHome.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFileTest : public TTempHomeTest {};

TEST_F(IniFileTest, TypedReadsWithDefaults) {
    const std::string file = WriteTempFile("a.ini", "[Helmvane\\Updates]\r\n"
                                                    "AutoCheck=1\r\n"
                                                    "Letters=abc\r\n"
                                                    "Empty=\r\n"
                                                    "Yes=1x\r\n"
                                                    "No=yes\r\n"
                                                    "Number= 42 \r\n"
                                                    "When=2025-03-04 12:30:00.000\r\n");
    TMemIniFile ini(file);
    EXPECT_TRUE(ini.SectionExists("helmvane\\updates"));
    EXPECT_TRUE(ini.ValueExists("HELMVANE\\UPDATES", "autocheck"));
    EXPECT_FALSE(ini.ValueExists("Helmvane", "AutoCheck"));
    const char* s = "Helmvane\\Updates";
    EXPECT_EQ(ini.ReadInteger(s, "Letters", 5), 5);
    EXPECT_EQ(ini.ReadInteger(s, "Empty", 5), 5);
    EXPECT_EQ(ini.ReadInteger(s, "Number", 5), 42);
    EXPECT_EQ(ini.ReadString(s, "Empty", "def"), "def");
    EXPECT_TRUE(ini.ReadBool(s, "Yes", false));
    EXPECT_FALSE(ini.ReadBool(s, "No", true));
    EXPECT_TRUE(ini.ReadBool(s, "Empty", true));
    EXPECT_EQ(ini.ReadDateTime(s, "When", 0), EncodeDateTime(2025, 3, 4, 12, 30, 0, 0));
    EXPECT_EQ(ini.ReadDateTime(s, "Letters", 7.5), 7.5);
}

TEST_F(IniFileTest, WriteBackCreatesFileAndRoundTrips) {
    const std::string file = TempDir() + "sub/Brelvo3.ini";
    {
        TMemIniFile ini(file);
        EXPECT_FALSE(ini.SectionExists("Helmvane\\Updates"));
        ini.WriteBool("Helmvane\\Updates", "AutoCheck", true);
        ini.WriteDateTime("Helmvane", "Date", 45720.123456789);
        ini.WriteDateTime("Helmvane", "Plain", EncodeDateTime(2024, 11, 23, 8, 0, 0, 0));
        ini.UpdateFile();
    }
    std::string content;
    ASSERT_TRUE(ReadFileToString(file, content));
    EXPECT_NE(content.find("[Helmvane\\Updates]\nAutoCheck=1\n"), std::string::npos);
    EXPECT_NE(content.find("Plain=2024-11-23 08:00:00.000"), std::string::npos);
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadDateTime("Helmvane", "Date", 0), 45720.123456789);
    EXPECT_EQ(again.ReadDateTime("Helmvane", "Plain", 0), EncodeDateTime(2024, 11, 23, 8, 0, 0, 0));
}

TEST_F(IniFileTest, UpdateKeepsChangesOfAnotherWriter) {
    const std::string file = TempDir() + "shared.ini";
    TMemIniFile first(file);
    TMemIniFile second(file);
    first.WriteString("S", "A", "1");
    second.WriteString("S", "B", "2");
    first.UpdateFile();
    second.UpdateFile();
    TMemIniFile result(file);
    EXPECT_EQ(result.ReadString("S", "A", ""), "1");
    EXPECT_EQ(result.ReadString("S", "B", ""), "2");
}

TEST_F(IniFileTest, ConcurrentProcessesUnderTheLockLoseNothing) {
    const std::string file = TempDir() + "race.ini";
    std::vector<pid_t> children;
    for (int w = 0; w < 4; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0; i < 20; ++i) {
                TMemIniFile ini(file);
                ini.WriteInteger("S", "W" + std::to_string(w) + "V" + std::to_string(i), i);
                ini.UpdateFile();
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    EXPECT_EQ(TMemIniFile(file).ReadSection("S").size(), 80u);
}

} // namespace
