/*
 * Tests TMemIniFile, which parses an INI file into memory, answers typed reads with defaults, and
 * writes its changes back to the file when UpdateFile is called. Each test runs in the temporary
 * home of TTempHomeTest, so a file is absent unless the test creates it. The tests check that
 * section and key names match without regard to case and that values are trimmed. They also check
 * that a rewrite leaves untouched lines byte for byte and that updates from other objects and
 * other processes are merged under a TFileLock. The remaining tests cover lock timeouts,
 * unreadable files, number formats that ignore the locale, and the MaxStoreFileSize cap.
 */
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "TestSupport.TempHome.h"
#include "Unprivileged.h"

#include <clocale>
#include <cstring>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFileTest : public TTempHomeTest {
protected:
    // The bool result of ReadFileToString is dropped, so a failed read shows only through the
    // returned text.
    static std::string ReadFile(const std::string& path) {
        std::string content;
        ReadFileToString(path, content);
        return content;
    }
};

TEST_F(IniFileTest, TypedReadsWithDefaults) {
    // Lines end in CRLF and the section name holds a backslash, so the parser must handle both
    // line-end bytes and keep the backslash as part of one flat section name.
    const std::string file = WriteTempFile("a.ini", "[Helmvane\\Updates]\r\n"
                                                    "AutoCheck=1\r\n"
                                                    "Letters=abc\r\n"
                                                    "Empty=\r\n"
                                                    "Yes=1x\r\n"
                                                    "No=yes\r\n"
                                                    "Number= 42 \r\n"
                                                    "When=2025-03-04 12:30:00.000\r\n");
    TMemIniFile ini(file);
    // Section and key names match without regard to case: both lower-case and upper-case spellings
    // find the section written in mixed case.
    EXPECT_TRUE(ini.SectionExists("helmvane\\updates"));
    EXPECT_TRUE(ini.ValueExists("HELMVANE\\UPDATES", "autocheck"));
    // A backslash does not make Helmvane a parent section: the key exists only under the full name
    // Helmvane\Updates.
    EXPECT_FALSE(ini.ValueExists("Helmvane", "AutoCheck"));
    const char* s = "Helmvane\\Updates";
    // Integer reads fall back to the default 5 for text that is not a number and for an empty
    // value, while the blanks around 42 are trimmed before parsing.
    EXPECT_EQ(ini.ReadInteger(s, "Letters", 5), 5);
    EXPECT_EQ(ini.ReadInteger(s, "Empty", 5), 5);
    EXPECT_EQ(ini.ReadInteger(s, "Number", 5), 42);
    // An empty value counts as absent for strings too, giving the default def rather than an empty
    // string.
    EXPECT_EQ(ini.ReadString(s, "Empty", "def"), "def");
    // For booleans, 1x reads as true, the word yes reads as false, and an empty value keeps the
    // default true.
    EXPECT_TRUE(ini.ReadBool(s, "Yes", false));
    EXPECT_FALSE(ini.ReadBool(s, "No", true));
    EXPECT_TRUE(ini.ReadBool(s, "Empty", true));
    // Date-times are stored as year-month-day hour:minute:second.millisecond text and read back
    // equal to what EncodeDateTime gives; unparsable text yields the default 7.5.
    EXPECT_EQ(ini.ReadDateTime(s, "When", 0), EncodeDateTime(2025, 3, 4, 12, 30, 0, 0));
    EXPECT_EQ(ini.ReadDateTime(s, "Letters", 7.5), 7.5);
}

TEST_F(IniFileTest, WriteBackCreatesFileAndRoundTrips) {
    // The sub folder does not exist yet, so UpdateFile must create it along with the file.
    const std::string file = TempDir() + "sub/Brelvo3.ini";
    {
        TMemIniFile ini(file);
        EXPECT_FALSE(ini.SectionExists("Helmvane\\Updates"));
        ini.WriteBool("Helmvane\\Updates", "AutoCheck", true);
        // A date whose fraction is not a whole millisecond must survive the written text without
        // loss, which the exact comparison after the reread checks; a whole-minute date is written
        // in readable form.
        ini.WriteDateTime("Helmvane", "Date", 45720.123456789);
        ini.WriteDateTime("Helmvane", "Plain", EncodeDateTime(2024, 11, 23, 8, 0, 0, 0));
        ini.UpdateFile();
    }
    std::string content;
    ASSERT_TRUE(ReadFileToString(file, content));
    // Writes end lines with a bare LF and put a new section's header directly above its first key.
    EXPECT_NE(content.find("[Helmvane\\Updates]\nAutoCheck=1\n"), std::string::npos);
    EXPECT_NE(content.find("Plain=2024-11-23 08:00:00.000"), std::string::npos);
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadDateTime("Helmvane", "Date", 0), 45720.123456789);
    EXPECT_EQ(again.ReadDateTime("Helmvane", "Plain", 0), EncodeDateTime(2024, 11, 23, 8, 0, 0, 0));
}

TEST_F(IniFileTest, OnlyAChangedValueRewritesTheFile) {
    const std::string file = TempDir() + "same.ini";
    // Each call opens the file anew, writes two values and updates, so a second call with the same
    // text finds nothing changed compared with what it read.
    auto write = [&](const std::string& value) {
        TMemIniFile ini(file);
        ini.WriteString("Helmvane", "AccountsUsernames", value);
        ini.WriteInteger("VPN", "AutoMode", 1);
        ini.UpdateFile();
    };
    write("jdoe");
    const TFileStamp written = GetFileStamp(file);
    ASSERT_GE(written.Size, 0);
    write("jdoe");
    // Equal stamps after the repeated identical write show that the file was not rewritten at all.
    EXPECT_EQ(GetFileStamp(file), written);
    write("jdoe,jane");
    EXPECT_EQ(TMemIniFile(file).ReadString("Helmvane", "AccountsUsernames", ""), "jdoe,jane");
}

// Both objects read the file before either writes, so the second UpdateFile must read the file
// again and merge, or key A from the first would be lost.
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
    // Four processes each write 20 distinct keys, with one object and one UpdateFile per key; all
    // 80 keys survive only if every update rereads and merges under the lock.
    for (int w = 0; w < 4; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0; i < 20; ++i) {
                TMemIniFile ini(file);
                ini.WriteInteger("S", "W" + std::to_string(w) + "V" + std::to_string(i), i);
                ini.UpdateFile();
            }
            // _exit ends the child without running the atexit handlers and test teardown it
            // inherited from the parent.
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    EXPECT_EQ(TMemIniFile(file).ReadSection("S").size(), 80u);
}

TEST_F(IniFileTest, RewriteKeepsWhatItReadAndValuesAreTrimmed) {
    const std::string original = ReadTestData("ini/hand-edited.ini");
    const std::string file = WriteTempFile("Brelvo3.ini", original);
    TMemIniFile ini(file);
    EXPECT_TRUE(ini.ReadBool("Helmvane\\Updates", "AutoCheck", false)); // "AutoCheck = 1"
    EXPECT_EQ(ini.ReadString("Helmvane", "AccountsUsernames", ""), "jdoe ,\"with blank\"");
    EXPECT_EQ(ini.ReadString("Helmvane", "Trailing", ""), "abc");
    EXPECT_EQ(ini.ReadString("Helmvane\\Updates", "NoLineEnd", ""), "x");
    EXPECT_FALSE(ini.SectionExists("Injected"));

    // Rewriting with one changed and one new key touches only those lines.
    ini.WriteString("Helmvane\\Updates", "AutoCheck", "0");
    ini.WriteString("Helmvane", "New", "n");
    ini.UpdateFile();
    std::string content;
    ASSERT_TRUE(ReadFileToString(file, content));
    std::string expected = original;
    // AutoCheck = 1 is 13 characters and is replaced by the written form AutoCheck=0; the CRLF
    // that followed it stays.
    expected.replace(expected.find("AutoCheck = 1"), 13, "AutoCheck=0");
    // The new key goes right after the 13-character comment line, ending in a bare LF, while every
    // untouched line keeps its CRLF.
    expected.insert(expected.find("# a comment\r\n") + 13, "New=n\n");
    EXPECT_EQ(content, expected);
    TMemIniFile again(file);
    EXPECT_FALSE(again.SectionExists("Injected"));
    EXPECT_EQ(again.ReadString("Helmvane", "New", ""), "n");
    EXPECT_FALSE(again.ReadBool("Helmvane\\Updates", "AutoCheck", true));
}

TEST_F(IniFileTest, ManySectionsAndAChangeByAnotherWriter) {
    std::string content;
    // Each of the 20,000 sections holds one key, with section i holding K=i; the lookups use
    // lower-case names, so the case-insensitive search must find them.
    for (int i = 0; i < 20000; ++i)
        content += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    const std::string file = WriteTempFile("big.ini", content);
    TMemIniFile first(file);
    EXPECT_EQ(first.ReadSections().size(), 20000u);
    EXPECT_EQ(first.ReadInteger("s19999", "k", 0), 19999);
    // Shared parse or not, a change made meanwhile is seen by the next object.
    TMemIniFile writer(file);
    // The writer changes S5 after first has parsed, so first keeps 5 while a new object reads 55.
    writer.WriteInteger("S5", "K", 55);
    writer.UpdateFile();
    EXPECT_EQ(TMemIniFile(file).ReadInteger("S5", "K", 0), 55);
    EXPECT_EQ(first.ReadInteger("S5", "K", 0), 5); // an open object keeps what it read
}

TEST_F(IniFileTest, WriteFailsWhenTheLockStaysTaken) {
    const std::string file = WriteTempFile("locked.ini", "[S]\nK=1\n");
    // A 50 ms lock timeout keeps the failing update short; the 5-second setting is restored
    // afterwards for later tests.
    TFileLock::SetTimeout(std::chrono::milliseconds(50));
    {
        TFileLock held(file);
        ASSERT_TRUE(held.Locked());
        TMemIniFile ini(file);
        ini.WriteString("S", "K", "2");
        // UpdateFile cannot take the lock that held owns, so it fails with EInOutError instead of
        // writing without the lock; the file still reads K=1 afterwards.
        EXPECT_THROW(ini.UpdateFile(), EInOutError);
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    EXPECT_EQ(TMemIniFile(file).ReadString("S", "K", ""), "1");
}

TEST_F(IniFileTest, UnreadableFileIsNeverWrittenOver) {
    const std::string file = WriteTempFile("Brelvo3.ini", "[S]\nK=1\n");
    // Mode 0 denies reading to the unprivileged runner, which root would ignore. The lambda
    // returns 1 if the file looked readable or had K, 2 if the update went through, and 3 if the
    // message lacked cannot be read.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const int result = RunUnprivileged(TempDir(), [&] {
        TMemIniFile ini(file);
        if (!ini.Unreadable() || ini.ValueExists("S", "K"))
            return 1;
        ini.WriteString("S", "Other", "2");
        try {
            ini.UpdateFile();
            return 2;
        } catch (const EInOutError& e) {
            return std::string(e.what()).find("cannot be read") != std::string::npos ? 0 : 3;
        }
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    // With the mode restored, the file holds exactly its first bytes, so the refused update did
    // not replace it.
    EXPECT_EQ(ReadFile(file), "[S]\nK=1\n");
}

TEST_F(IniFileTest, NumbersIgnoreTheLocale) {
    const std::string file = TempDir() + "numbers.ini";
    // A German locale uses a comma as the decimal separator, so any formatting or parsing that
    // depends on the locale would break the date's fraction.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps";
    {
        TMemIniFile ini(file);
        ini.WriteDateTime("S", "When", 45720.123456789);
        ini.WriteInteger("S", "Count", -1234567);
        ini.UpdateFile();
    }
    TMemIniFile ini(file);
    const double when = ini.ReadDateTime("S", "When", 0);
    const int32_t count = ini.ReadInteger("S", "Count", 0);
    // The locale is reset before the expectations, so later tests run under the C locale.
    setlocale(LC_ALL, "C");
    EXPECT_EQ(when, 45720.123456789);
    EXPECT_EQ(count, -1234567);
    // The file itself holds a dot as the decimal point.
    EXPECT_NE(ReadFile(file).find("When=45720.123456789\n"), std::string::npos);
}

} // namespace

// A write that would make the file longer than the next start reads is refused like a full
// disk, and the file stays as it was.
TEST_F(IniFileTest, TheFileIsNeverWrittenPastWhatItReadsBack) {
    const std::string file = TempDir() + "capped.ini";
    // With "[Section]" and "Filler=" around it, the filler line leaves roughly 80 bytes below the
    // cap, so a second line of 200 y's cannot fit.
    const std::string filler(MaxStoreFileSize - 100, 'x');
    {
        TMemIniFile ini(file);
        ini.WriteString("Section", "Filler", filler);
        ini.UpdateFile();
    }
    const TFileStamp before = GetFileStamp(file);
    TMemIniFile ini(file);
    ini.WriteString("Section", "More", std::string(200, 'y'));
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "a file past the size was written";
    } catch (const EInOutError& e) {
        // The message must carry the text of EFBIG, the error for a file that is too large.
        EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
    // The same stamp shows the file was not replaced, and a fresh read finds the full filler and
    // no More.
    EXPECT_EQ(GetFileStamp(file), before);
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadString("Section", "Filler", "").size(), filler.size());
    EXPECT_FALSE(again.ValueExists("Section", "More"));
}
