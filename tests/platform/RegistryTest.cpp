/*
 * Tests TRegistry, which stores keys and typed values as XML in the file named by
 * TRegistry::FileName and reads them through a cache that TRegistry::FlushCache empties. Writes
 * are taken under a TFileLock. The tests check that equal values leave the file alone and that
 * concurrent writers and other processes lose nothing. They also check that a crash before a
 * rename or a held lock leaves the old file, and that damaged content is moved aside or kept
 * unchanged. Failures are reported through the reporter given to SetErrorReporter and through
 * EInOutError, EFileLockError and ERegistryException, and a store near MaxStoreFileSize is handled
 * without passing the cap.
 */
#include "Children.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Registry.h"
#include "TestSupport.FileFaults.h"
#include "TestSupport.TempHome.h"
#include "Unprivileged.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class RegistryTest : public TTempHomeTest {};

TEST_F(RegistryTest, TypedValuesRoundTripAndKeysIgnoreCase) {
    {
        TRegistry reg(HKEY_CURRENT_USER);
        // The path starts with a backslash and is created when missing, because the second
        // argument is true.
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI", true));
        reg.WriteInteger("DarkMode", 4);
        reg.WriteString("Name", "Grüße, \"x\" <y>");
        const double date = 45720.25;
        // A double is written as its 8 raw bytes and must come back bit for bit.
        reg.WriteBinaryData("When", &date, sizeof date);
    }
    // Emptying the cache makes the reads below parse the file written above, instead of returning
    // what this process already holds.
    TRegistry::FlushCache();
    TRegistry reg(HKEY_CURRENT_USER);
    // Every path segment differs in case from how it was written, and the key still opens.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\FELDRANE LTD.\\brelvo 3\\ui"));
    // Value names ignore case as well, and an integer keeps its type through the file.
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

TEST_F(RegistryTest, OnlyAChangedValueRewritesTheFile) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Same", true));
    const double date = 45720.25, later = 45721.5;
    // writeAll sets all three values at once, so repeating a call with the same arguments must
    // change nothing.
    auto writeAll = [&](const std::string& text, int32_t number, double when) {
        reg.WriteString("Text", text);
        reg.WriteInteger("Number", number);
        reg.WriteBinaryData("When", &when, sizeof when);
    };
    writeAll("a,b", 4, date);
    // Every later write of equal values must leave this stamp unchanged.
    const TFileStamp written = GetFileStamp(TRegistry::FileName());
    ASSERT_GE(written.Size, 0);
    // Same values, also when read from the file anew: the file keeps its inode and date.
    writeAll("a,b", 4, date);
    TRegistry::FlushCache();
    writeAll("a,b", 4, date);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Same", true));
    EXPECT_EQ(GetFileStamp(TRegistry::FileName()), written);

    // Each change reaches the file.
    const struct {
        const char* Name;
        std::function<void()> Change;
        const char* Stored;
    } changes[] = {
        {"text", [&] { reg.WriteString("Text", "a,b,c"); }, R"(type="string">a,b,c<)"},
        {"number", [&] { reg.WriteInteger("Number", 5); }, R"(type="integer">5<)"},
        {"date", [&] { reg.WriteBinaryData("When", &later, sizeof later); }, "000000003053e640"},
        {"type", [&] { reg.WriteString("Number", "5"); }, R"("Number" type="string">5<)"},
        {"new value", [&] { reg.WriteString("Other", ""); }, R"("Other" type="string")"},
    };
    for (const auto& c : changes) {
        c.Change();
        std::string content;
        ASSERT_TRUE(ReadFileToString(TRegistry::FileName(), content));
        EXPECT_NE(content.find(c.Stored), std::string::npos) << c.Name << "\n" << content;
    }
}

TEST_F(RegistryTest, StringValuesReadBackExactlyFromTheFile) {
    // Blanks, tabs and bare CR or LF at either end or inside must survive the XML round trip
    // untrimmed and without line-end conversion, unlike INI values, which are trimmed.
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
    // Opening a missing key read-only returns false rather than throwing.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Nowhere"));
    ASSERT_TRUE(reg.OpenKey("\\A\\B", true));
    reg.WriteString("Text", "1");
    reg.WriteInteger("Number", 7);
    // A missing value reads as an empty string, while ReadInteger on it throws, so only string
    // reads have a silent default.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    // A typed read throws whenever the stored type differs, in either direction between string,
    // integer and binary.
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Number"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);
    uint8_t small[2];
    reg.WriteBinaryData("Bytes", "abcd", 4);
    // Four stored bytes do not fit a 2-byte buffer, so the read throws instead of truncating.
    EXPECT_THROW(reg.ReadBinaryData("Bytes", small, sizeof small), ERegistryException);

    TRegistry readOnly;
    // The lower-case path finds the key created as \A\B.
    ASSERT_TRUE(readOnly.OpenKeyReadOnly("\\a\\b"));
    // A key opened read-only refuses writes, and OpenKey with create set to false does not make
    // the missing child c.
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
    TRegistry reader;
    // reader opens the key before the replacement, so it holds the old view; opening it afterwards
    // would already see 2.
    ASSERT_TRUE(reader.OpenKeyReadOnly("\\K"));
    WriteFileAtomic(file, content);
    // reg opened its key for writing, and its next read picks up the replaced file.
    EXPECT_EQ(reg.ReadInteger("V"), 2);
    // A key opened read-only keeps the view it opened; opening it again sees the change.
    EXPECT_EQ(reader.ReadInteger("V"), 1);
    ASSERT_TRUE(reader.OpenKeyReadOnly("\\K"));
    EXPECT_EQ(reader.ReadInteger("V"), 2);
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
        // _exit skips the stdio flushing and atexit handlers the child inherited through fork.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string after;
    ASSERT_TRUE(ReadFileToString(TRegistry::FileName(), after));
    // The store is byte for byte unchanged, and after the cache is emptied the key still opens, so
    // the leftover temporary file is not taken for the store.
    EXPECT_EQ(before, after);
    TRegistry::FlushCache();
    EXPECT_EQ(TRegistry().OpenKeyReadOnly("\\K"), true);
}

TEST_F(RegistryTest, ConcurrentWritersUnderTheLockLoseNothing) {
    constexpr int Writers = 4, Values = 25;
    // Four child processes write 25 distinct names each into one key; all 100 must be present, so
    // every write must reread and merge under the lock.
    EXPECT_TRUE(InChildren(Writers, [](int w) {
        TRegistry reg;
        reg.OpenKey("\\Shared", true);
        for (int i = 0; i < Values; ++i)
            reg.WriteInteger("W" + std::to_string(w) + "V" + std::to_string(i), i);
    }));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Shared"));
    EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(Writers * Values));
}

TEST_F(RegistryTest, CorruptFileIsMovedAsideAndReported) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    // The store is cut off inside a tag, and a .bad file from earlier damage already exists.
    WriteFileAtomic(file, "<registry><root name=");
    WriteFileAtomic(file + ".bad", "older damage");
    std::vector<std::string> reports;
    TRegistry::SetErrorReporter([&](const std::string& m) { reports.push_back(m); });

    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\K")); // reads see nothing, nothing is moved yet
    // Nothing is reported yet either; the single report comes with the write below.
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 3);
    TRegistry::SetErrorReporter(nullptr);

    // Because .bad is taken, the damaged file goes to .bad.1 while the older .bad stays as it was.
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
    // GetKeyNames lists the subkeys of the open key P.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"One", "Two"}));
    // DeleteKey accepts an absolute path spelled in a different case than it was written.
    EXPECT_TRUE(reg.DeleteKey("\\P\\one"));
    EXPECT_FALSE(reg.KeyExists("\\P\\One"));
    EXPECT_TRUE(reg.KeyExists("Two")); // relative to the open key
}

TEST_F(RegistryTest, OneMalformedValueAffectsOnlyItself) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    // The test data holds malformed values among good ones in several keys.
    WriteFileAtomic(file, ReadTestData("registry/one-bad-value.xml"));
    std::vector<std::string> reports;
    TRegistry::SetErrorReporter([&](const std::string& m) { reports.push_back(m); });

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\Helmvane"));
    EXPECT_EQ(reg.ReadString("AccountsEmailAddresses"), "a@example.com,b@example.com");
    EXPECT_EQ(reg.ReadString("AccountsUsernames"), "jdoe");
    // A value that cannot be parsed counts as absent and its typed read throws, while good values
    // in the same key read normally.
    for (const char* bad : {"LastModifiedDate", "ThisModifiedDate"}) {
        EXPECT_FALSE(reg.ValueExists(bad)) << bad;
        EXPECT_THROW(reg.ReadBinaryData(bad), ERegistryException) << bad;
    }
    ASSERT_TRUE(reg.OpenKeyReadOnly("Updates"));
    // Updates still opens, but AutoCheck is dropped and no value names remain.
    EXPECT_FALSE(reg.ValueExists("AutoCheck"));
    EXPECT_TRUE(reg.GetValueNames().empty());
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI"));
    EXPECT_THROW(reg.ReadInteger("DarkMode"), ERegistryException); // beyond 32 bits
    ASSERT_EQ(reports.size(), 4u); // one line per bad value, once per reading of the file
    EXPECT_NE(reports[0].find("\"LastModifiedDate\""), std::string::npos);
    // Each report names the value in quotes together with the full key path.
    EXPECT_NE(reports[0].find("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\Helmvane"), std::string::npos);

    // A write keeps the file and the bad values as they were, and can replace one of them.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI", true));
    reg.WriteInteger("DarkMode", 2);
    // Malformed values do not count as damage to the whole file, so no .bad copy is made.
    EXPECT_FALSE(FileExists(file + ".bad"));
    std::string content;
    ASSERT_TRUE(ReadFileToString(file, content));
    // The malformed texts that were not replaced are written back exactly as they were read.
    EXPECT_NE(content.find(R"(type="integer">12abc<)"), std::string::npos);
    EXPECT_NE(content.find(R"(type="binary">0000000000c0e6zz<)"), std::string::npos);
    TRegistry::FlushCache();
    // After the cache is emptied, the file yields the new DarkMode, and good values in other keys,
    // such as AutoMode, are intact.
    EXPECT_EQ(reg.ReadInteger("DarkMode"), 2);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\VPN"));
    EXPECT_EQ(reg.ReadInteger("AutoMode"), 3);
    TRegistry::SetErrorReporter(nullptr);
}

TEST_F(RegistryTest, EveryByteOfAStringIsStoredWhole) {
    std::string all;
    // All 256 byte values, including NUL, control bytes and lone bytes above 127, go into one
    // string.
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    // The explicit length 9 keeps the NUL inside the string; built from the literal alone, it
    // would end after the a.
    const std::string list = std::string("\"a\0b\",c,d", 9);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Texts", true));
        reg.WriteString("All", all);
        reg.WriteString("List", list);
        reg.WriteString("Controls", "\x01\x02\x1f\x7f");
    }
    TRegistry::FlushCache();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Texts"));
    EXPECT_EQ(reg.ReadString("All"), all);
    EXPECT_EQ(reg.ReadString("List"), list);
    EXPECT_EQ(reg.ReadString("Controls"), "\x01\x02\x1f\x7f");
}

TEST_F(RegistryTest, DeeplyNestedKeysCountAsDamage) {
    // 20,000 nested keys: reading must not exhaust the stack; the file is moved aside.
    std::string xml = R"(<registry version="1"><root name="HKEY_CURRENT_USER">)";
    for (int i = 0; i < 20000; ++i)
        xml += R"(<key name="k">)";
    for (int i = 0; i < 20000; ++i)
        xml += "</key>";
    xml += "</root></registry>";
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    WriteFileAtomic(file, xml);
    // The reporter discards the damage report this test provokes.
    TRegistry::SetErrorReporter([](const std::string&) {});
    TRegistry reg;
    // The k path would match if the tree were read, but the read fails, so nothing opens.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\k"));
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 1);
    TRegistry::SetErrorReporter(nullptr);
    // The write moved the nested file aside to .bad and started a fresh store holding V.
    EXPECT_TRUE(FileExists(file + ".bad"));
    EXPECT_EQ(reg.ReadInteger("V"), 1);

    // Nor can the program build such a tree itself.
    std::string path;
    // At 600 levels of \k, OpenKey with create refuses the depth and returns false.
    for (int i = 0; i < 600; ++i)
        path += "\\k";
    EXPECT_FALSE(reg.OpenKey(path, true));
}

TEST_F(RegistryTest, UnreadableFileIsNeverWrittenOver) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("Accounts", "a@example.com");
    const std::string file = TRegistry::FileName();
    std::string before;
    ASSERT_TRUE(ReadFileToString(file, before));
    // Mode 0 makes the store unreadable to the unprivileged runner. The lambda returns 1 if a key
    // still opens, 2 if the write went through, and 3 unless exactly one report says cannot be
    // read.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const int result = RunUnprivileged(TempDir(), [&] {
        // The cache is emptied so the runner has to read the file itself rather than reuse the
        // values read earlier.
        TRegistry::FlushCache();
        std::vector<std::string> reports;
        TRegistry::SetErrorReporter([&](const std::string& m) { reports.push_back(m); });
        TRegistry store;
        if (store.OpenKeyReadOnly("\\K"))
            return 1; // nothing can be read
        try {
            store.OpenKey("\\K", true);
            store.WriteString("Accounts", "");
            return 2;
        } catch (const EInOutError&) {
        }
        return reports.size() == 1 && reports[0].find("cannot be read") != std::string::npos ? 0
                                                                                             : 3;
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    std::string after;
    ASSERT_TRUE(ReadFileToString(file, after));
    // With the mode restored, the file holds the same bytes as before, so the refused write did
    // not replace it.
    EXPECT_EQ(after, before);
}

TEST_F(RegistryTest, WritesGoThroughASymbolicLink) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    const std::string real = TempDir() + "elsewhere/reg.xml";
    ForceDirectories(ExtractFilePath(real));
    ASSERT_EQ(symlink(real.c_str(), file.c_str()), 0); // dangling until the first write
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 1);
    // The second write must replace the target file again without turning the link into a regular
    // file.
    reg.WriteInteger("V", 2);
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    // lstat examines the link itself, which is still a symbolic link after both writes.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string content;
    ASSERT_TRUE(ReadFileToString(real, content));
    // The written value lands in the link's target.
    EXPECT_NE(content.find(R"(type="integer">2<)"), std::string::npos);
    TRegistry::FlushCache();
    EXPECT_EQ(reg.ReadInteger("V"), 2);
}

TEST_F(RegistryTest, WriteFailsWhenTheLockStaysTaken) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("V", 1);
    // With a 50 ms timeout, a write under the held lock fails quickly with EInOutError.
    TFileLock::SetTimeout(std::chrono::milliseconds(50));
    {
        TFileLock held(TRegistry::FileName());
        ASSERT_TRUE(held.Locked());
        EXPECT_THROW(reg.WriteInteger("V", 2), EInOutError);
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    // The failed write changed nothing, and once the lock is released the same object can write
    // again.
    EXPECT_EQ(reg.ReadInteger("V"), 1);
    reg.WriteInteger("V", 3);
    EXPECT_EQ(reg.ReadInteger("V"), 3);
}

// Why a store could not be locked travels with the failure as the system's number, for both
// stores: another process holding the lock, a read-only folder and a folder this user may not
// write are told apart by it alone.
TEST_F(RegistryTest, ALockThatCannotBeTakenCarriesItsCause) {
    const std::string iniFile = TempDir() + "portable/Brelvo3.ini";
    const struct {
        const char* Name;
        std::string File;
        std::function<void()> Write;
    } stores[] = {
        {"registry", TRegistry::FileName(),
         [] {
             TRegistry reg;
             reg.OpenKey("\\K", true);
             reg.WriteInteger("V", 2);
         }},
        {"INI file", iniFile,
         [&] {
             TMemIniFile ini(iniFile);
             ini.WriteInteger("S", "V", 2);
             ini.UpdateFile();
         }},
    };
    // The number the write's lock failure carries; -1 when it raised nothing of that class.
    const auto lockError = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const EFileLockError& e) {
            return e.ErrorCode();
        } catch (const std::exception&) {
        }
        return -1;
    };
    TFileLock::SetTimeout(std::chrono::milliseconds(50));
    for (const auto& store : stores) {
        SCOPED_TRACE(store.Name);
        const std::string folder = ExtractFilePath(store.File);
        ASSERT_TRUE(ForceDirectories(folder));
        {
            // While TLockHolder holds the .lock file next to the store, the write fails with
            // EWOULDBLOCK, for both stores alike.
            TLockHolder other(store.File + ".lock");
            ASSERT_TRUE(other.Locked());
            EXPECT_EQ(lockError(store.Write), EWOULDBLOCK);
        }
        {
            // On a read-only mount the lock cannot be taken and the write fails with EROFS; where
            // no such mount can be made, the case is only logged.
            TReadOnlyFolder readOnly(folder);
            if (readOnly.Active())
                EXPECT_EQ(lockError(store.Write), EROFS);
            else
                std::fprintf(stderr, "No read-only mount here: that case was not run.\n");
        }
        // A folder without the lock file, which this user may read but not write.
        ASSERT_EQ(unlink((store.File + ".lock").c_str()), 0);
        // With the folder at mode 0555 and the lock file gone, creating the lock file fails with
        // EACCES; the runner returns 1 if chmod failed and 2 for any other result.
        const int result = RunUnprivileged(TempDir(), [&] {
            if (chmod(folder.c_str(), 0555) != 0)
                return 1;
            TRegistry::FlushCache();
            return lockError(store.Write) == EACCES ? 0 : 2;
        });
        EXPECT_EQ(result, 0);
        // The folder is made writable again so the next store's run can remove it.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        // A folder that cannot be made, below a read-only one.
        std::filesystem::remove_all(folder);
        {
            // folder ends in a separator, so dropping the last character and extracting the path
            // again gives its parent. For .../portable/ the parent .../ is made read-only, and
            // creating portable fails with EROFS.
            TReadOnlyFolder readOnly(ExtractFilePath(folder.substr(0, folder.size() - 1)));
            if (readOnly.Active()) {
                EXPECT_EQ(lockError(store.Write), EROFS);
            }
        }
    }
    // The 5-second timeout is restored for later tests.
    TFileLock::SetTimeout(std::chrono::seconds(5));
}

} // namespace

namespace {

// A store of many small values written without indentation, `size` bytes long: indenting it as
// a plain rewrite does makes it a fifth longer.
std::string CompactStore(size_t size) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><registry version=\"1\">"
                      "<root name=\"HKEY_CURRENT_USER\"><key name=\"SOFTWARE\">"
                      "<key name=\"Bulk\"><key name=\"Of\"><key name=\"Values\">";
    const std::string end = "</key></key></key></key></root></registry>";
    // Values of 200 letters are appended while more than 64 bytes of room remain below size,
    // counting the closing tags.
    for (int i = 0; xml.size() + end.size() + 64 < size; ++i)
        xml += "<value name=\"v" + std::to_string(i) + "\" type=\"string\">" +
               std::string(200, 'a' + i % 26) + "</value>";
    xml += end;
    // Blanks inserted before the closing tags pad the text up to size.
    xml.insert(xml.size() - end.size(), size - xml.size(), ' ');
    return xml;
}

} // namespace

// The store is never written longer than the next start reads: near that size it goes without
// indentation, and a write that would still not fit is refused like a full disk, the file left
// as it was.
TEST_F(RegistryTest, TheStoreIsNeverWrittenPastWhatItReadsBack) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    // The compact store sits 4096 bytes below the cap, so a rewrite with indentation would pass
    // the cap and must leave the indentation out.
    WriteFileAtomic(file, CompactStore(MaxStoreFileSize - 4096));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brelvo", true));
        reg.WriteString("Added", "a value");
    }
    // The rewrite with the added value stays within MaxStoreFileSize.
    EXPECT_LE(FileSize(file), static_cast<int64_t>(MaxStoreFileSize));
    TRegistry::FlushCache();
    // Once the cache is emptied, the store reads back without a read error, with old and new
    // values intact.
    EXPECT_TRUE(TRegistry::ReadError().empty()) << TRegistry::ReadError();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Brelvo"));
        EXPECT_EQ(reg.ReadString("Added"), "a value");
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Bulk\\Of\\Values"));
        EXPECT_EQ(reg.ReadString("v0"), std::string(200, 'a'));
        // v12345 holds 200 copies of the letter v, since 12345 % 26 = 21 and 'a' + 21 is v.
        EXPECT_EQ(reg.ReadString("v12345"), std::string(200, 'a' + 12345 % 26));
    }

    const TFileStamp before = GetFileStamp(file);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brelvo", true));
        try {
            // Another 8,192 bytes cannot fit below the cap even without indentation, so the write
            // throws EInOutError carrying the EFBIG text.
            reg.WriteString("TooMuch", std::string(8192, 'x'));
            ADD_FAILURE() << "a store past the size was written";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos)
                << e.what();
        }
    }
    // The unchanged stamp shows the refused write did not replace the file.
    EXPECT_EQ(GetFileStamp(file), before);
}
