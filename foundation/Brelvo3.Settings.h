#pragma once
// The family's persistent settings as typed value objects. Every read goes to storage (the
// registry store, or "Brelvo3.ini" beside the executable in portable mode) and yields the
// default when nothing can be read; every write stores at once.

#include "Platform.DateUtils.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TRegistry;
class TMemIniFile;

class TBrelvo3Setting {
public:
    static constexpr const char* BasePath = "\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\";

    TBrelvo3Setting(std::string section, std::string valueName);
    virtual ~TBrelvo3Setting() = default;
    TBrelvo3Setting(const TBrelvo3Setting&) = delete;
    TBrelvo3Setting& operator=(const TBrelvo3Setting&) = delete;

    std::string Section;
    std::string ValueName;

    virtual bool Load();
    virtual bool LoadFromRegistry();
    virtual bool LoadFromRegistryKey(TRegistry& registry) = 0;
    virtual bool LoadFromFile();
    virtual bool LoadFromIniFile(TMemIniFile& ini) = 0;
    virtual void Save();
    virtual void SaveToRegistry();
    virtual void SaveToRegistryKey(TRegistry& registry) = 0;
    virtual void SaveToFile();
    virtual void SaveToIniFile(TMemIniFile& ini) = 0;
};

// Value and default of one type; GetValue reads storage on every call.
template <typename T> class TBrelvo3SettingValue : public TBrelvo3Setting {
public:
    TBrelvo3SettingValue(std::string section, std::string valueName, T defaultValue)
        : TBrelvo3Setting(std::move(section), std::move(valueName)), Value(defaultValue),
          DefaultValue(defaultValue) {}

    T Value;
    T DefaultValue;

    T GetValue() { return Load() ? Value : DefaultValue; }
    void SetValue(const T& value) {
        Value = value;
        Save();
    }
};

class TBrelvo3SettingBooleanValue : public TBrelvo3SettingValue<bool> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
    bool LoadFromRegistryKey(TRegistry& registry) override;
    bool LoadFromIniFile(TMemIniFile& ini) override;
    void SaveToRegistryKey(TRegistry& registry) override;
    void SaveToIniFile(TMemIniFile& ini) override;
};

class TBrelvo3SettingStringValue : public TBrelvo3SettingValue<std::string> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
    bool LoadFromRegistryKey(TRegistry& registry) override;
    bool LoadFromIniFile(TMemIniFile& ini) override;
    void SaveToRegistryKey(TRegistry& registry) override;
    void SaveToIniFile(TMemIniFile& ini) override;
};

class TBrelvo3SettingIntegerValue : public TBrelvo3SettingValue<int32_t> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
    bool LoadFromRegistryKey(TRegistry& registry) override;
    bool LoadFromIniFile(TMemIniFile& ini) override;
    void SaveToRegistryKey(TRegistry& registry) override;
    void SaveToIniFile(TMemIniFile& ini) override;
};

// Stored as the 8 raw bytes of the double in the registry store.
class TBrelvo3SettingDateTimeValue : public TBrelvo3SettingValue<TDateTime> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
    bool LoadFromRegistryKey(TRegistry& registry) override;
    bool LoadFromIniFile(TMemIniFile& ini) override;
    void SaveToRegistryKey(TRegistry& registry) override;
    void SaveToIniFile(TMemIniFile& ini) override;
};

// Untyped ordinal access behind the enumeration values.
bool Brelvo3ReadRegistryOrdinal(TRegistry& registry, const std::string& name, int32_t& ordinal);
int32_t Brelvo3ReadIniOrdinal(TMemIniFile& ini, const std::string& section, const std::string& name,
                              int32_t defaultValue);
void Brelvo3WriteRegistryOrdinal(TRegistry& registry, const std::string& name, int32_t ordinal);
void Brelvo3WriteIniOrdinal(TMemIniFile& ini, const std::string& section, const std::string& name,
                            int32_t ordinal);

// An enumeration's value names, in declaration order; specialised per enumeration.
template <typename E> struct TEnumNames;

enum TBrelvo3DarkMode : int32_t {
    b3DarkModeThreatLevel,
    b3DarkModeSystemSetting,
    b3DarkModeAlwaysOff,
    b3DarkModeNightTime,
    b3DarkModeAlwaysOn
};

template <> struct TEnumNames<TBrelvo3DarkMode> {
    static constexpr std::array<const char*, 5> Names = {
        "b3DarkModeThreatLevel", "b3DarkModeSystemSetting", "b3DarkModeAlwaysOff",
        "b3DarkModeNightTime", "b3DarkModeAlwaysOn"};
};

// Held as its ordinal. An ordinal outside the enumeration counts as unreadable, so it yields
// the default instead of a value no code path knows.
template <typename E> class TBrelvo3SettingEnumValue : public TBrelvo3SettingValue<E> {
public:
    using TBrelvo3SettingValue<E>::TBrelvo3SettingValue;

    std::string GetCurrentText() { return TEnumNames<E>::Names[this->GetValue()]; }
    void GetAllValues(std::vector<std::string>& list) const {
        for (const char* name : TEnumNames<E>::Names)
            list.emplace_back(name);
    }

    bool LoadFromRegistryKey(TRegistry& registry) override {
        int32_t ordinal;
        if (!Brelvo3ReadRegistryOrdinal(registry, this->ValueName, ordinal) || !Valid(ordinal))
            return false;
        this->Value = static_cast<E>(ordinal);
        return true;
    }
    bool LoadFromIniFile(TMemIniFile& ini) override {
        const int32_t ordinal = Brelvo3ReadIniOrdinal(ini, this->Section, this->ValueName,
                                                      static_cast<int32_t>(this->DefaultValue));
        this->Value = Valid(ordinal) ? static_cast<E>(ordinal) : this->DefaultValue;
        return true;
    }
    void SaveToRegistryKey(TRegistry& registry) override {
        Brelvo3WriteRegistryOrdinal(registry, this->ValueName, static_cast<int32_t>(this->Value));
    }
    void SaveToIniFile(TMemIniFile& ini) override {
        Brelvo3WriteIniOrdinal(ini, this->Section, this->ValueName,
                               static_cast<int32_t>(this->Value));
    }

private:
    static bool Valid(int32_t ordinal) {
        return ordinal >= 0 && ordinal < static_cast<int32_t>(TEnumNames<E>::Names.size());
    }
};

class TBrelvo3UISettings {
public:
    TBrelvo3SettingEnumValue<TBrelvo3DarkMode> DarkMode{"UI", "DarkMode", b3DarkModeSystemSetting};
};

class TBrelvo3OmbrelSettings {
public:
    TBrelvo3SettingBooleanValue AutoCheck{"Ombrel\\Updates", "AutoCheck", false};
    // Nothing in this program adds to it.
    std::map<std::string, std::unique_ptr<TBrelvo3SettingBooleanValue>> Values;
};

class TBrelvo3HelmvaneSettings {
public:
    TBrelvo3HelmvaneSettings(); // copies the old section's values first

    TBrelvo3SettingBooleanValue AutoCheck{"Helmvane\\Updates", "AutoCheck", false};
    TBrelvo3SettingStringValue AccountsEmailAddresses{"Helmvane", "AccountsEmailAddresses", ""};
    TBrelvo3SettingStringValue AccountsUsernames{"Helmvane", "AccountsUsernames", ""};
    TBrelvo3SettingStringValue AcknowledgedAccounts{"Helmvane", "AcknowledgedAccounts", ""};
    TBrelvo3SettingDateTimeValue LastModifiedDate{"Helmvane", "LastModifiedDate", 0.0};
    TBrelvo3SettingDateTimeValue ThisModifiedDate{"Helmvane", "ThisModifiedDate", 0.0};
};

class TBrelvo3TessmarSettings {
public:
    TBrelvo3SettingBooleanValue AutoCheck{"Tessmar\\Updates", "AutoCheck", false};
};

class TBrelvo3VPNSettings {
public:
    TBrelvo3SettingIntegerValue AutoMode{"VPN", "AutoMode", 1};
};

class TBrelvo3Settings {
public:
    static TBrelvo3Settings* Instance();

    // Created in this order, freed in the same order.
    std::unique_ptr<TBrelvo3UISettings> UI = std::make_unique<TBrelvo3UISettings>();
    std::unique_ptr<TBrelvo3OmbrelSettings> Ombrel = std::make_unique<TBrelvo3OmbrelSettings>();
    std::unique_ptr<TBrelvo3HelmvaneSettings> Helmvane =
        std::make_unique<TBrelvo3HelmvaneSettings>();
    std::unique_ptr<TBrelvo3TessmarSettings> Tessmar = std::make_unique<TBrelvo3TessmarSettings>();
    std::unique_ptr<TBrelvo3VPNSettings> VPN = std::make_unique<TBrelvo3VPNSettings>();

    ~TBrelvo3Settings();
};

TBrelvo3Settings* Brelvo3Settings();

// The INI file used in portable mode.
std::string Brelvo3IniFileName();

void InitializeBrelvo3Settings();
void FinalizeBrelvo3Settings();
