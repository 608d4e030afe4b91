#include "Brelvo3.Settings.h"

#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Kalvum.Files.Paths.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"

#include <cstring>

namespace {

TBrelvo3Settings* GSettings = nullptr;

bool PortableMode() {
    return Brelvo3Options()->Portable->IsSet();
}

// Copies the lists and the update choice from the section the program used before
// "Helmvane". A value is copied only while the current section lacks it, so an account the
// user removed later does not come back at the next start.
void FixRegistryLocation() {
    try {
        TRegistry oldKeys(HKEY_CURRENT_USER);
        TRegistry newKeys(HKEY_CURRENT_USER);
        auto copy = [&](const char* oldPath, const char* newPath, const char* name, bool integer) {
            if (!oldKeys.OpenKeyReadOnly(oldPath))
                return;
            if (oldKeys.ValueExists(name) && newKeys.OpenKey(newPath, true)) {
                try {
                    if (!newKeys.ValueExists(name)) {
                        if (integer)
                            newKeys.WriteInteger(name, oldKeys.ReadInteger(name));
                        else
                            newKeys.WriteString(name, oldKeys.ReadString(name));
                    }
                } catch (const ERegistryException&) {
                    // A value of another type is not copied.
                }
                newKeys.CloseKey();
            }
            oldKeys.CloseKey();
        };
        copy("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane",
             "\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", "AccountsEmailAddresses", false);
        copy("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane",
             "\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", "AccountsUsernames", false);
        copy("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helm-Vane\\Updates",
             "\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane\\Updates", "AutoCheck", true);
    } catch (const std::exception& e) {
        Brelvo3Logger()->LogException(e, "Unable to fix registry location.");
    }
}

} // namespace

std::string Brelvo3IniFileName() {
    if (PortableMode())
        return ExecutableFolder() + "Brelvo3.ini";
    return PathTemplates().Solve("Feldrane Ltd/Brelvo 3/", true) + "Brelvo3.ini";
}

TBrelvo3Setting::TBrelvo3Setting(std::string section, std::string valueName)
    : Section(std::move(section)), ValueName(std::move(valueName)) {}

bool TBrelvo3Setting::Load() {
    return PortableMode() ? LoadFromFile() : LoadFromRegistry();
}

bool TBrelvo3Setting::LoadFromRegistry() {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(BasePath + Section))
        return false;
    const bool result = registry.ValueExists(ValueName) && LoadFromRegistryKey(registry);
    registry.CloseKey();
    return result;
}

bool TBrelvo3Setting::LoadFromFile() {
    const std::string fileName = Brelvo3IniFileName();
    if (!FileExists(fileName))
        return false;
    TMemIniFile ini(fileName);
    return ini.ValueExists(Section, ValueName) && LoadFromIniFile(ini);
}

void TBrelvo3Setting::Save() {
    if (PortableMode())
        SaveToFile();
    else
        SaveToRegistry();
}

void TBrelvo3Setting::SaveToRegistry() {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(BasePath + Section, true))
        return;
    SaveToRegistryKey(registry);
}

void TBrelvo3Setting::SaveToFile() {
    TMemIniFile ini(Brelvo3IniFileName());
    try {
        SaveToIniFile(ini);
    } catch (...) {
        ini.UpdateFile();
        throw;
    }
    ini.UpdateFile();
}

// Boolean: an integer in the registry store (any non-zero is true), "1"/"0" in the INI file.
bool TBrelvo3SettingBooleanValue::LoadFromRegistryKey(TRegistry& registry) {
    try {
        Value = registry.ReadInteger(ValueName) != 0;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrelvo3SettingBooleanValue::LoadFromIniFile(TMemIniFile& ini) {
    Value = ini.ReadBool(Section, ValueName, DefaultValue);
    return true;
}

void TBrelvo3SettingBooleanValue::SaveToRegistryKey(TRegistry& registry) {
    registry.WriteInteger(ValueName, Value ? 1 : 0);
}

void TBrelvo3SettingBooleanValue::SaveToIniFile(TMemIniFile& ini) {
    ini.WriteBool(Section, ValueName, Value);
}

bool TBrelvo3SettingStringValue::LoadFromRegistryKey(TRegistry& registry) {
    try {
        Value = registry.ReadString(ValueName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrelvo3SettingStringValue::LoadFromIniFile(TMemIniFile& ini) {
    Value = ini.ReadString(Section, ValueName, DefaultValue);
    return true;
}

void TBrelvo3SettingStringValue::SaveToRegistryKey(TRegistry& registry) {
    registry.WriteString(ValueName, Value);
}

void TBrelvo3SettingStringValue::SaveToIniFile(TMemIniFile& ini) {
    ini.WriteString(Section, ValueName, Value);
}

bool TBrelvo3SettingIntegerValue::LoadFromRegistryKey(TRegistry& registry) {
    try {
        Value = registry.ReadInteger(ValueName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrelvo3SettingIntegerValue::LoadFromIniFile(TMemIniFile& ini) {
    Value = ini.ReadInteger(Section, ValueName, DefaultValue);
    return true;
}

void TBrelvo3SettingIntegerValue::SaveToRegistryKey(TRegistry& registry) {
    registry.WriteInteger(ValueName, Value);
}

void TBrelvo3SettingIntegerValue::SaveToIniFile(TMemIniFile& ini) {
    ini.WriteInteger(Section, ValueName, Value);
}

bool TBrelvo3SettingDateTimeValue::LoadFromRegistryKey(TRegistry& registry) {
    try {
        const auto bytes = registry.ReadBinaryData(ValueName);
        if (bytes.size() != sizeof(double))
            return false;
        double value;
        std::memcpy(&value, bytes.data(), sizeof value);
        Value = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrelvo3SettingDateTimeValue::LoadFromIniFile(TMemIniFile& ini) {
    Value = ini.ReadDateTime(Section, ValueName, DefaultValue);
    return true;
}

void TBrelvo3SettingDateTimeValue::SaveToRegistryKey(TRegistry& registry) {
    const double value = Value;
    registry.WriteBinaryData(ValueName, &value, sizeof value);
}

void TBrelvo3SettingDateTimeValue::SaveToIniFile(TMemIniFile& ini) {
    ini.WriteDateTime(Section, ValueName, Value);
}

bool Brelvo3ReadRegistryOrdinal(TRegistry& registry, const std::string& name, int32_t& ordinal) {
    try {
        ordinal = registry.ReadInteger(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int32_t Brelvo3ReadIniOrdinal(TMemIniFile& ini, const std::string& section, const std::string& name,
                              int32_t defaultValue) {
    return ini.ReadInteger(section, name, defaultValue);
}

void Brelvo3WriteRegistryOrdinal(TRegistry& registry, const std::string& name, int32_t ordinal) {
    registry.WriteInteger(name, ordinal);
}

void Brelvo3WriteIniOrdinal(TMemIniFile& ini, const std::string& section, const std::string& name,
                            int32_t ordinal) {
    ini.WriteInteger(section, name, ordinal);
}

TBrelvo3HelmvaneSettings::TBrelvo3HelmvaneSettings() {
    FixRegistryLocation();
}

TBrelvo3Settings::~TBrelvo3Settings() {
    UI.reset();
    Ombrel.reset();
    Helmvane.reset();
    Tessmar.reset();
    VPN.reset();
}

TBrelvo3Settings* TBrelvo3Settings::Instance() {
    if (!GSettings)
        GSettings = new TBrelvo3Settings();
    return GSettings;
}

TBrelvo3Settings* Brelvo3Settings() {
    return TBrelvo3Settings::Instance();
}

void InitializeBrelvo3Settings() {
    GSettings = nullptr;
}

void FinalizeBrelvo3Settings() {
    delete GSettings;
    GSettings = nullptr;
}
