#pragma once
// The family's persistent settings as typed value objects. Every read goes to storage (the
// registry store, or "Brelvo3.ini" beside the executable in portable mode) and yields the
// default when nothing can be read; every write stores at once.

#include "Platform.DateUtils.h"
#include "Platform.Exceptions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

protected:
    // Opens the setting's key for writing and hands it to `write`.
    void WriteRegistryKey(const std::function<void(TRegistry&)>& write);
    // Hands the INI file to `write` and writes it back; a failure to write is logged and raised.
    void WriteIniFile(const std::function<void(TMemIniFile&)>& write);
};

// How a value of one type is kept: its registry form and its INI form. A registry read raises
// when the stored value is missing or of another form; an INI read yields the default for a
// missing, empty or unconvertible text.
struct TBrelvo3BooleanForm {
    static bool ReadRegistry(TRegistry& registry, const std::string& name);
    static bool ReadIni(const TMemIniFile& ini, const std::string& section, const std::string& name,
                        bool defaultValue);
    static void WriteRegistry(TRegistry& registry, const std::string& name, bool value);
    static void WriteIni(TMemIniFile& ini, const std::string& section, const std::string& name,
                         bool value);
};

struct TBrelvo3StringForm {
    static std::string ReadRegistry(TRegistry& registry, const std::string& name);
    static std::string ReadIni(const TMemIniFile& ini, const std::string& section,
                               const std::string& name, const std::string& defaultValue);
    static void WriteRegistry(TRegistry& registry, const std::string& name,
                              const std::string& value);
    static void WriteIni(TMemIniFile& ini, const std::string& section, const std::string& name,
                         const std::string& value);
};

struct TBrelvo3IntegerForm {
    static int32_t ReadRegistry(TRegistry& registry, const std::string& name);
    static int32_t ReadIni(const TMemIniFile& ini, const std::string& section,
                           const std::string& name, int32_t defaultValue);
    static void WriteRegistry(TRegistry& registry, const std::string& name, int32_t value);
    static void WriteIni(TMemIniFile& ini, const std::string& section, const std::string& name,
                         int32_t value);
};

// The registry form is exactly the 8 raw bytes of the double.
struct TBrelvo3DateTimeForm {
    static TDateTime ReadRegistry(TRegistry& registry, const std::string& name);
    static TDateTime ReadIni(const TMemIniFile& ini, const std::string& section,
                             const std::string& name, TDateTime defaultValue);
    static void WriteRegistry(TRegistry& registry, const std::string& name, TDateTime value);
    static void WriteIni(TMemIniFile& ini, const std::string& section, const std::string& name,
                         TDateTime value);
};

// Value and default of one type; GetValue reads storage on every call.
template <typename T, typename Form> class TBrelvo3SettingValue : public TBrelvo3Setting {
public:
    TBrelvo3SettingValue(std::string section, std::string valueName, T defaultValue)
        : TBrelvo3Setting(std::move(section), std::move(valueName)), Value(defaultValue),
          DefaultValue(defaultValue) {}

    T Value;
    T DefaultValue;

    T GetValue() { return Load() ? Value : DefaultValue; }
    // A value that cannot be stored is not kept either: Value goes back to what it held. Taken
    // by value, so SetValue(Value) stores Value itself.
    void SetValue(T value) {
        std::swap(Value, value);
        try {
            Save();
        } catch (...) {
            std::swap(Value, value);
            throw;
        }
    }

    bool LoadFromRegistryKey(TRegistry& registry) override {
        try {
            Value = Form::ReadRegistry(registry, ValueName);
            return true;
        } catch (const std::exception&) {
            return false; // Value keeps what it held
        }
    }
    bool LoadFromIniFile(TMemIniFile& ini) override {
        Value = Form::ReadIni(ini, Section, ValueName, DefaultValue);
        return true;
    }
    void SaveToRegistryKey(TRegistry& registry) override {
        Form::WriteRegistry(registry, ValueName, Value);
    }
    void SaveToIniFile(TMemIniFile& ini) override {
        Form::WriteIni(ini, Section, ValueName, Value);
    }
};

class TBrelvo3SettingBooleanValue : public TBrelvo3SettingValue<bool, TBrelvo3BooleanForm> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
};

class TBrelvo3SettingStringValue : public TBrelvo3SettingValue<std::string, TBrelvo3StringForm> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;

    // Changes the stored text in place: `change` gets it as the store holds it under its lock
    // (empty when missing) and returns whether it changed it; the store writes the result in
    // the same transaction, so what another copy stored meanwhile is kept. Value holds the
    // result; when nothing can be stored it keeps what it held and the error is raised.
    void Modify(const std::function<bool(std::string&)>& change);
};

class TBrelvo3SettingIntegerValue : public TBrelvo3SettingValue<int32_t, TBrelvo3IntegerForm> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
};

class TBrelvo3SettingDateTimeValue : public TBrelvo3SettingValue<TDateTime, TBrelvo3DateTimeForm> {
public:
    using TBrelvo3SettingValue::TBrelvo3SettingValue;
};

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

// Kept as the ordinal. An ordinal outside the enumeration counts as unreadable, so it yields
// the default instead of a value no code path knows.
template <typename E> struct TBrelvo3EnumForm {
    static bool Valid(int32_t ordinal) {
        return ordinal >= 0 && ordinal < static_cast<int32_t>(TEnumNames<E>::Names.size());
    }
    static E ReadRegistry(TRegistry& registry, const std::string& name) {
        const int32_t ordinal = TBrelvo3IntegerForm::ReadRegistry(registry, name);
        if (!Valid(ordinal))
            throw EConvertError("No value of the enumeration has the ordinal " +
                                std::to_string(ordinal));
        return static_cast<E>(ordinal);
    }
    static E ReadIni(const TMemIniFile& ini, const std::string& section, const std::string& name,
                     E defaultValue) {
        const int32_t ordinal = TBrelvo3IntegerForm::ReadIni(ini, section, name, defaultValue);
        return Valid(ordinal) ? static_cast<E>(ordinal) : defaultValue;
    }
    static void WriteRegistry(TRegistry& registry, const std::string& name, E value) {
        TBrelvo3IntegerForm::WriteRegistry(registry, name, static_cast<int32_t>(value));
    }
    static void WriteIni(TMemIniFile& ini, const std::string& section, const std::string& name,
                         E value) {
        TBrelvo3IntegerForm::WriteIni(ini, section, name, static_cast<int32_t>(value));
    }
};

template <typename E>
class TBrelvo3SettingEnumValue : public TBrelvo3SettingValue<E, TBrelvo3EnumForm<E>> {
public:
    using TBrelvo3SettingValue<E, TBrelvo3EnumForm<E>>::TBrelvo3SettingValue;

    std::string GetCurrentText() { return TEnumNames<E>::Names[this->GetValue()]; }
    void GetAllValues(std::vector<std::string>& list) const {
        for (const char* name : TEnumNames<E>::Names)
            list.emplace_back(name);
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
    // Digests of the list of all breaches at the last normal end and in this run: the list
    // changed when they differ. Empty in stores written before they existed.
    TBrelvo3SettingStringValue LastBreachListDigest{"Helmvane", "LastBreachListDigest", ""};
    TBrelvo3SettingStringValue ThisBreachListDigest{"Helmvane", "ThisBreachListDigest", ""};
    // Comma text of the accounts the last normal end left without an answer ("email:" or
    // "username:" and the identifier): the next start asks the service for these again.
    TBrelvo3SettingStringValue UnansweredAccounts{"Helmvane", "UnansweredAccounts", ""};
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

// The file that holds the settings (reg.xml, or the INI file in portable mode) and, when it is
// there but cannot be read, the system's reason; every setting then reads as its default and
// no write replaces the file.
struct TBrelvo3SettingsReadError {
    std::string FileName;
    std::string Reason; // empty when the file can be read or does not exist
};
TBrelvo3SettingsReadError Brelvo3SettingsReadError();

void InitializeBrelvo3Settings();
void FinalizeBrelvo3Settings();
