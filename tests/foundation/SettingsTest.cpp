#include "Brelvo3.Settings.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "SettingsTestSupport.h"

#include <cstring>

namespace {

const std::string Base = TBrelvo3Setting::BasePath;

class SettingsTest : public TSettingsTest {};

TEST_F(SettingsTest, FirstStartGivesEveryDefault) {
    TBrelvo3Settings* s = Brelvo3Settings();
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
    EXPECT_EQ(Brelvo3Settings(), TBrelvo3Settings::Instance());
}

TEST_F(SettingsTest, RegistryFormsOfEachType) {
    TBrelvo3Settings* s = Brelvo3Settings();
    s->UI->DarkMode.SetValue(b3DarkModeAlwaysOn);
    s->Helmvane->AccountsUsernames.SetValue("jdoe,\"with blank\"");
    s->VPN->AutoMode.SetValue(-7);
    const TDateTime when = EncodeDateTime(2025, 3, 4, 9, 5, 0, 0) + 1e-9;
    s->Helmvane->LastModifiedDate.SetValue(when);

    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "UI"));
    EXPECT_EQ(reg.ReadInteger("DarkMode"), 4);
    EXPECT_EQ(s->UI->DarkMode.GetCurrentText(), "b3DarkModeAlwaysOn");
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "Helmvane"));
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
    reg.WriteInteger("AutoCheck", 2);
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());
    reg.WriteString("AutoCheck", "1");
    EXPECT_FALSE(s->Helmvane->AutoCheck.GetValue()); // a string is not a Boolean here
    ASSERT_TRUE(reg.OpenKey(Base + "Helmvane", true));
    reg.WriteInteger("LastModifiedDate", 5);
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);
    reg.WriteBinaryData("ThisModifiedDate", "abc", 3);
    EXPECT_EQ(s->Helmvane->ThisModifiedDate.GetValue(), 0.0);
    ASSERT_TRUE(reg.OpenKey(Base + "UI", true));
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
    content.replace(at, 3, ">b<");
    WriteFileAtomic(TRegistry::FileName(), content);
    EXPECT_EQ(s->Helmvane->AcknowledgedAccounts.GetValue(), "b");
}

TEST_F(SettingsTest, GetAllValuesAppends) {
    std::vector<std::string> list = {"one", "two"};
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
    EXPECT_FALSE(FileExists(ini));
    EXPECT_EQ(s->VPN->AutoMode.GetValue(), 1);
    s->Helmvane->AutoCheck.SetValue(true);
    std::string content;
    ASSERT_TRUE(ReadFileToString(ini, content));
    EXPECT_EQ(content, "[Helmvane\\Updates]\nAutoCheck=1\n");
    EXPECT_TRUE(s->Helmvane->AutoCheck.GetValue());

    const TDateTime when = 45720.123456789;
    s->Helmvane->ThisModifiedDate.SetValue(when);
    EXPECT_EQ(s->Helmvane->ThisModifiedDate.GetValue(), when);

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
    EXPECT_EQ(s->Helmvane->LastModifiedDate.GetValue(), 0.0);

    // The user removes the last account; the next start does not bring it back.
    s->Helmvane->AccountsEmailAddresses.SetValue("");
    RestartSettings();
    EXPECT_EQ(Brelvo3Settings()->Helmvane->AccountsEmailAddresses.GetValue(), "");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane"));
    EXPECT_EQ(reg.ReadString("AccountsEmailAddresses"), "old@example.com");
}

} // namespace
