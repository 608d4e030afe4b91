/*
 * Tests TBrelvo3Settings, whose values are kept either in the per-user registry store, an XML file
 * behind TRegistry, or, in portable mode, in Brelvo3.ini beside the executable. The tests cover
 * defaults, the stored form of each value type, fallback to defaults for wrongly typed values,
 * migration from an older key, and the handling of broken or unreadable store files. They also
 * check locale independence and removal of stale temp files. Changes made straight to the store
 * through TRegistry, TMemIniFile or file writes appear on the next GetValue, so values are read
 * from the store each time. The TSettingsTest fixture supplies UsePortableMode and
 * RestartSettings.
 */
#include "Brelvo3.Settings.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "SettingsTestSupport.h"

#include "../platform/Unprivileged.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

// Registry key under which every section of the settings is stored.
const std::string Base = TBrelvo3Setting::BasePath;

class SettingsTest : public TSettingsTest {};

TEST_F(SettingsTest, FirstStartGivesEveryDefault) {
    TBrelvo3Settings* s = Brelvo3Settings();
    // A first start reads only defaults: DarkMode follows the system, update checks are off, texts
    // and dates are empty, and AutoMode is 1.
    EXPECT_EQ(s->UI->DarkMode.GetValue(), b3DarkModeSystemSetting);
    EXPECT_FALSE(s->Helmvane->AutoCheck.GetValue());
    EXPECT_FALSE(s->Ombrel->AutoCheck.GetValue());
    EXPECT_FALSE(s->Tessmar->AutoCheck.GetValue());
    EXPECT_EQ(s->Helmvane->AccountsEmailAddresses.GetValue(), "");
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "");
    EXPECT_EQ(s->Helmvane->AcknowledgedAccounts.GetValue(), "");
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);
    EXPECT_EQ(s->Helmvane->ThisModifiedDate.GetValue(), 0.0);
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), 1);
    // Brelvo3Settings and Instance return the same object.
    EXPECT_EQ(Brelvo3Settings(), TBrelvo3Settings::Instance());
}

TEST_F(SettingsTest, RegistryFormsOfEachType) {
    TBrelvo3Settings* s = Brelvo3Settings();
    s->UI->DarkMode.SetValue(b3DarkModeAlwaysOn);
    s->Helmvane->AccountsUsernames.SetValue("jdoe,\"with blank\"");
    s->VPN->AutoMode.SetValue(-7);
    // The extra 1e-9 makes the check catch any loss below one second in the stored date.
    const TDateTime when = EncodeDateTime(2025, 3, 4, 9, 5, 0, 0) + 1e-9;
    s->Helmvane->LastModifiedDate.SetValue(when);

    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "UI"));
    // The enumeration is stored as its integer, 4 for b3DarkModeAlwaysOn, while GetCurrentText
    // gives the enumerator name.
    EXPECT_EQ(reg.ReadInteger("DarkMode"), 4);
    EXPECT_EQ(s->UI->DarkMode.GetCurrentText(), "b3DarkModeAlwaysOn");
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "Helmvane"));
    // A date is stored as the 8 raw bytes of its double, and is compared here bit for bit.
    const auto bytes = reg.ReadBinaryData("LastModifiedDate");
    ASSERT_EQ(bytes.size(), 8u);
    double raw;
    std::memcpy(&raw, bytes.data(), 8);
    EXPECT_EQ(raw, when);
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), when);
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "jdoe,\"with blank\"");
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), -7);
}

TEST_F(SettingsTest, MistypedOrUnusualStoredValues) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(Base + "Helmvane\\Updates", true));
    TBrelvo3Settings* s = Brelvo3Settings();
    // Any non-zero integer reads as true.
    reg.WriteInteger("AutoCheck", 2);
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());
    reg.WriteString("AutoCheck", "1");
    EXPECT_FALSE(s->Helmvane->AutoCheck.GetValue()); // a string is not a Boolean here
    ASSERT_TRUE(reg.OpenKey(Base + "Helmvane", true));
    // An integer where binary data is expected reads as the default 0.
    reg.WriteInteger("LastModifiedDate", 5);
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);
    // Three bytes instead of eight also read as 0.
    reg.WriteBinaryData("ThisModifiedDate", "abc", 3);
    EXPECT_EQ(s->Helmvane->ThisModifiedDate.GetValue(), 0.0);
    ASSERT_TRUE(reg.OpenKey(Base + "UI", true));
    // Neither a string nor the out-of-range integer 9 becomes an enumeration value. Both give the
    // default.
    reg.WriteString("DarkMode", "4");
    EXPECT_EQ(s->UI->DarkMode.GetValue(), b3DarkModeSystemSetting);
    reg.WriteInteger("DarkMode", 9);
    EXPECT_EQ(s->UI->DarkMode.GetValue(), b3DarkModeSystemSetting);
    EXPECT_EQ(s->UI->DarkMode.GetCurrentText(), "b3DarkModeSystemSetting");
}

TEST_F(SettingsTest, ChangeByAnotherProgramIsSeenByNextRead) {
    TBrelvo3Settings* s = Brelvo3Settings();
    s->Helmvane->AcknowledgedAccounts.SetValue("a");
    EXPECT_EQ(s->Helmvane->AcknowledgedAccounts.GetValue(), "a");
    std::string content;
    ASSERT_TRUE(ReadFileToString(TRegistry::FileName(), content));
    const auto at = content.find(">a<");
    ASSERT_NE(at, std::string::npos);
    // Edits the store file directly, turning ">a<" into ">b<". The next GetValue returns "b".
    content.replace(at, 3, ">b<");
    WriteFileAtomic(TRegistry::FileName(), content);
    EXPECT_EQ(s->Helmvane->AcknowledgedAccounts.GetValue(), "b");
}

TEST_F(SettingsTest, GetAllValuesAppends) {
    std::vector<std::string> list = {"one", "two"};
    // Appends the five enumerator names after the two existing items, so the list grows to seven.
    Brelvo3Settings()->UI->DarkMode.GetAllValues(list);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[2], "b3DarkModeThreatLevel");
    EXPECT_EQ(list[6], "b3DarkModeAlwaysOn");
}

TEST_F(SettingsTest, PortableModeUsesTheIniFileBesideTheExecutable) {
    UsePortableMode();
    const std::string ini = ExecutableFolder() + "Brelvo3.ini";
    EXPECT_EQ(Brelvo3IniFileName(), ini);
    TBrelvo3Settings* s = Brelvo3Settings();
    // Reading a value does not create the INI file.
    EXPECT_FALSE(FileExists(ini));
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), 1);
    s->Helmvane->AutoCheck.SetValue(true);
    std::string content;
    ASSERT_TRUE(ReadFileToString(ini, content));
    // Writing one value creates only its own section.
    EXPECT_EQ(content, "[Helmvane\\Updates]\nAutoCheck=1\n");
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());

    const TDateTime when = 45720.123456789;
    s->Helmvane->ThisModifiedDate.SetValue(when);
    EXPECT_EQ(s->Helmvane->ThisModifiedDate.GetValue(), when);

    // Edits the INI file from outside. "abc" gives the default 1, "yes" reads as false, and "3"
    // reads as b3DarkModeNightTime.
    TMemIniFile file(ini);
    file.WriteString("VPN", "AutoMode", "abc");
    file.WriteString("Helmvane\\Updates", "AutoCheck", "yes");
    file.WriteString("UI", "DarkMode", "3");
    file.UpdateFile();
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), 1);
    EXPECT_FALSE(s->Helmvane->AutoCheck.GetValue());
    EXPECT_EQ(s->UI->DarkMode.GetValue(), b3DarkModeNightTime);
    // Nothing went to the registry store.
    EXPECT_FALSE(TRegistry().OpenKeyReadOnly(Base + "Helmvane"));
}

TEST_F(SettingsTest, MigrationFromTheOldSection) {
    TRegistry reg(HKEY_CURRENT_USER);
    // The older key spells the section Helm-Vane. Its values are copied only where the current key
    // lacks them, so AccountsUsernames keeps "current".
    ASSERT_TRUE(reg.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane", true));
    reg.WriteString("AccountsEmailAddresses", "old@example.com");
    reg.WriteString("AccountsUsernames", "olduser");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane\\Updates", true));
    reg.WriteInteger("AutoCheck", 1);
    ASSERT_TRUE(reg.OpenKey(Base + "Helmvane", true));
    reg.WriteString("AcknowledgedAccounts", "k1");
    reg.WriteString("AccountsUsernames", "current"); // already migrated and changed since

    TBrelvo3Settings* s = Brelvo3Settings();
    EXPECT_EQ(s->Helmvane->AccountsEmailAddresses.GetValue(), "old@example.com");
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "current");
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());
    EXPECT_EQ(s->Helmvane->AcknowledgedAccounts.GetValue(), "k1");
    // A value absent from both keys gives the default.
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);

    // The user removes the last account; the next start does not bring it back.
    s->Helmvane->AccountsEmailAddresses.SetValue("");
    // The setting still reads empty after a restart, although the old key keeps the address. An
    // empty value under the current key is therefore not filled from the old one.
    RestartSettings();
    EXPECT_EQ(Brelvo3Settings()->Helmvane->AccountsEmailAddresses.GetValue(), "");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane"));
    EXPECT_EQ(reg.ReadString("AccountsEmailAddresses"), "old@example.com");
}

TEST_F(SettingsTest, OneBadValueInTheRegistryFileHidesOnlyItself) {
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    // The data file holds one malformed value among good ones. The rest are read, the malformed
    // AutoCheck gives its default, and the problem is logged.
    WriteFileAtomic(file, ReadTestData("registry/one-bad-value.xml"));
    TBrelvo3Settings* s = Brelvo3Settings();
    EXPECT_EQ(s->Helmvane->AccountsEmailAddresses.GetValue(), "a@example.com,b@example.com");
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "jdoe");
    EXPECT_FALSE(s->Helmvane->AutoCheck.GetValue());
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);
    EXPECT_EQ(s->UI->DarkMode.GetValue(), b3DarkModeSystemSetting);
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), 3);
    // Writing the malformed value replaces it and leaves its neighbours intact.
    s->Helmvane->AutoCheck.SetValue(true);
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "jdoe");
    // A file that is XML but has a bad value is not moved aside.
    EXPECT_FALSE(FileExists(file + ".bad"));
    const std::string log = ReadFile(GetAppConfigDir() + "Brelvo3.log");
    EXPECT_NE(log.find("\"AutoCheck\" of the key \"\\SOFTWARE\\Feldrane Ltd.\\Brelvo "
                       "3\\Helmvane\\Updates\" is not a valid integer"),
              std::string::npos)
        << log;

    // Only a file that is not XML is moved aside, and the log says so.
    WriteFileAtomic(file, "<registry><root name=\"HKEY_CURRENT_USER\"><key name=");
    EXPECT_EQ(s->Helmvane->AccountsUsernames.GetValue(), "");
    s->Helmvane->AccountsUsernames.SetValue("new");
    EXPECT_TRUE(FileExists(file + ".bad"));
    EXPECT_NE(ReadFile(GetAppConfigDir() + "Brelvo3.log").find("was moved to"), std::string::npos);
}

TEST_F(SettingsTest, UnreadableStoreIsNeverWrittenOver) {
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            UsePortableMode();
        TBrelvo3Settings* s = Brelvo3Settings();
        s->Helmvane->AccountsUsernames.SetValue("jdoe");
        const std::string file = portable ? Brelvo3IniFileName() : TRegistry::FileName();
        const std::string before = ReadFile(file);
        // Removes all permissions. The check then runs in an unprivileged process, which, unlike a
        // root process, cannot read the file anyway.
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        // The child returns 0 when all checks pass. 3 means a wrong file or reason was reported, 1
        // means the write did not throw, and 2 means the log lacks the reason.
        const int result = RunUnprivileged(TempDir(), [&] {
            // Dropping the cache forces a new read of the now unreadable file.
            TRegistry::FlushCache();
            // The screens learn which file and why.
            const TBrelvo3SettingsReadError error = Brelvo3SettingsReadError();
            if (error.FileName != file || error.Reason != std::strerror(EACCES))
                return 3;
            try {
                // Writing must throw EInOutError instead of replacing the unread store.
                Brelvo3Settings()->Helmvane->AccountsUsernames.SetValue("");
                return 1;
            } catch (const EInOutError&) {
            }
            const std::string log = ReadFile(GetAppConfigDir() + "Brelvo3.log");
            return log.find("cannot be read") != std::string::npos ? 0 : 2;
        });
        EXPECT_EQ(result, 0);
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        // With permissions restored, the file still holds exactly what it held before.
        EXPECT_EQ(ReadFile(file), before);
    }
}

// Storing the value a setting holds keeps that value, in memory and in the store.
TEST_F(SettingsTest, AValueSetToItselfIsKept) {
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            UsePortableMode();
        TBrelvo3SettingStringValue& names = Brelvo3Settings()->Helmvane->AccountsUsernames;
        names.SetValue("jdoe,jane");
        // Passes the setting's own Value member as the new value.
        names.SetValue(names.Value);
        EXPECT_EQ(names.Value, "jdoe,jane");
        // After a restart the value is read back from the store, not from memory.
        RestartSettings();
        EXPECT_EQ(Brelvo3Settings()->Helmvane->AccountsUsernames.GetValue(), "jdoe,jane");
    }
}

TEST_F(SettingsTest, NumbersInBothStoresIgnoreTheLocale) {
    const TDateTime when = 45720.123456789;
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            UsePortableMode();
        // This locale uses a decimal comma. The values are written and read under it, and then
        // checked under C.
        ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps";
        TBrelvo3Settings* s = Brelvo3Settings();
        s->Helmvane->ThisModifiedDate.SetValue(when);
        s->VPN->AutoMode.SetValue(-12345);
        RestartSettings();
        TRegistry::FlushCache();
        const TDateTime read = Brelvo3Settings()->Helmvane->ThisModifiedDate.GetValue();
        const int32_t mode = Brelvo3Settings()->VPN->AutoMode.GetValue();
        setlocale(LC_ALL, "C");
        EXPECT_EQ(read, when);
        EXPECT_EQ(mode, -12345);
    }
    // The INI file stores the date with a decimal point.
    EXPECT_NE(ReadFile(Brelvo3IniFileName()).find("ThisModifiedDate=45720.123456789\n"),
              std::string::npos);
}

TEST_F(SettingsTest, StartRemovesStaleTempFiles) {
    // A temp file name built from the store name, TempFileMarker and a suffix.
    const std::string stale = GetAppConfigDir() + ".reg.xml" + TempFileMarker + "x1Y2z3";
    ForceDirectories(GetAppConfigDir());
    WriteFileAtomic(stale, "<registry>");
    // Dates the file one hour back. The restart then removes it.
    const timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(stale.c_str(), old);
    RestartSettings();
    EXPECT_FALSE(FileExists(stale));
}

} // namespace
