/*
 * Persists each setting either in the registry store or, when the portable option is set, in an
 * INI file beside the executable, and makes that choice again on every Load and Save call. Load
 * and Save dispatch to store-specific methods, which open the setting's key or file and hand it to
 * the virtual per-value hooks. The Form structs turn each value type into its registry and INI
 * representation. A single settings object is created on first request and holds the groups, one
 * of which copies values from an older registry section when it is constructed.
 * InitializeBrelvo3Settings must run before that first request, and FinalizeBrelvo3Settings frees
 * the object.
 */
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
#include <optional>

namespace {

TBrelvo3Settings* GSettings = nullptr;

bool PortableMode() {
    // Asked on every call rather than cached, so each load or save uses whichever store the option
    // names at that moment.
    return Brelvo3Options()->Portable->IsSet();
}

// Copies the lists and the update choice from the section the program used before
// "Helmvane". A value is copied only while the current section lacks it, so an account the
// user removed later does not come back at the next start.
void FixRegistryLocation() {
    try {
        TRegistry oldKeys(HKEY_CURRENT_USER);
        TRegistry newKeys(HKEY_CURRENT_USER);
        // Copies one value only when the old key opens, the value exists there and the new key can
        // be opened or created; a value already in the new key is never overwritten. The integer
        // flag selects an integer or a string read and write.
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
                // Both keys are closed inside the lambda so the same two registry objects can be
                // reused by the next copy call.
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
        // An exception from any registry call outside the inner type-mismatch handler ends all
        // remaining copies and is only logged, so constructing the settings group does not fail
        // because of it.
        Brelvo3Logger()->LogException(e, "Unable to fix registry location.");
    }
}

} // namespace

std::string Brelvo3IniFileName() {
    // The portable file sits in the executable's folder; otherwise the folder comes from a path
    // template.
    if (PortableMode())
        return ExecutableFolder() + "Brelvo3.ini";
    return PathTemplates().Solve("Feldrane Ltd/Brelvo 3/", true) + "Brelvo3.ini";
}

TBrelvo3SettingsReadError Brelvo3SettingsReadError() {
    TBrelvo3SettingsReadError result;
    // Outside portable mode the registry store reports its own backing file and its own read
    // error.
    if (!PortableMode()) {
        result.FileName = TRegistry::FileName();
        result.Reason = TRegistry::ReadError();
        return result;
    }
    result.FileName = Brelvo3IniFileName();
    std::string content;
    // In this branch any outcome other than rrFailed counts as readable, so Reason is cleared even
    // if the read put text in it; a failure that gave no text gets "unknown error", so an empty
    // Reason here means the file is readable.
    if (ReadFileContent(result.FileName, content, &result.Reason, 0, MaxStoreFileSize) !=
        TReadResult::rrFailed)
        result.Reason.clear();
    else if (result.Reason.empty())
        result.Reason = "unknown error";
    return result;
}

TBrelvo3Setting::TBrelvo3Setting(std::string section, std::string valueName)
    : Section(std::move(section)), ValueName(std::move(valueName)) {}

bool TBrelvo3Setting::Load() {
    return PortableMode() ? LoadFromFile() : LoadFromRegistry();
}

bool TBrelvo3Setting::LoadFromRegistry() {
    TRegistry registry(HKEY_CURRENT_USER);
    // A key that cannot be opened yields false, which GetValue turns into the default.
    if (!registry.OpenKeyReadOnly(BasePath + Section))
        return false;
    // ValueExists is checked first so a missing value returns false without a read; a read that
    // fails inside LoadFromRegistryKey also gives false and leaves Value unchanged.
    const bool result = registry.ValueExists(ValueName) && LoadFromRegistryKey(registry);
    registry.CloseKey();
    return result;
}

bool TBrelvo3Setting::LoadFromFile() {
    const std::string fileName = Brelvo3IniFileName();
    // Without the file there is nothing to read, and no INI object is built for a missing path.
    if (!FileExists(fileName))
        return false;
    TMemIniFile ini(fileName);
    // A missing value returns false; a present but unconvertible one still returns true, because
    // the Form's INI read substitutes the default itself.
    return ini.ValueExists(Section, ValueName) && LoadFromIniFile(ini);
}

void TBrelvo3Setting::Save() {
    if (PortableMode())
        SaveToFile();
    else
        SaveToRegistry();
}

void TBrelvo3Setting::SaveToRegistry() {
    WriteRegistryKey([this](TRegistry& registry) { SaveToRegistryKey(registry); });
}

void TBrelvo3Setting::SaveToFile() {
    WriteIniFile([this](TMemIniFile& ini) { SaveToIniFile(ini); });
}

void TBrelvo3Setting::WriteRegistryKey(const std::function<void(TRegistry&)>& write) {
    TRegistry registry(HKEY_CURRENT_USER);
    // When the key can be neither opened nor created nothing is written and no error is raised, so
    // SetValue keeps the new Value although the store does not hold it.
    if (!registry.OpenKey(BasePath + Section, true))
        return;
    write(registry);
}

void TBrelvo3Setting::WriteIniFile(const std::function<void(TMemIniFile&)>& write) {
    TMemIniFile ini(Brelvo3IniFileName());
    try {
        try {
            write(ini);
        } catch (...) {
            // The file is written back even when write throws, and the same exception is then
            // rethrown to the caller.
            ini.UpdateFile();
            throw;
        }
        // Both this call and the one above can raise EInOutError, which the handler below logs;
        // other exception types pass through without a log line.
        ini.UpdateFile();
    } catch (const EInOutError& e) {
        // The file stays as it was; the caller hears of it, the user finds it in the log.
        Brelvo3Logger()->LogException(e, "Unable to store the setting \"" + Section + "\\" +
                                             ValueName + "\".");
        throw;
    }
}

void TBrelvo3SettingStringValue::Modify(const std::function<bool(std::string&)>& change) {
    // What the store holds once it is written; unset when the change never ran (no key).
    std::optional<std::string> result;
    // Wraps change so the text as it stands after the call is captured whether or not change
    // reports a change, and passes change's flag on to the store.
    auto apply = [&](std::string& text) {
        const bool changed = change(text);
        result = text;
        return changed;
    };
    if (PortableMode())
        WriteIniFile([&](TMemIniFile& ini) { ini.ModifyString(Section, ValueName, apply); });
    else
        WriteRegistryKey([&](TRegistry& registry) { registry.ModifyString(ValueName, apply); });
    // result is set only if the store ran apply; when the registry key could not be opened apply
    // never runs and Value keeps what it held. An exception from the store leaves this line
    // unreached, so Value is kept then too.
    if (result)
        Value = std::move(*result);
}

// Boolean: an integer in the registry store (any non-zero is true), "1"/"0" in the INI file.
bool TBrelvo3BooleanForm::ReadRegistry(TRegistry& registry, const std::string& name) {
    return registry.ReadInteger(name) != 0;
}

bool TBrelvo3BooleanForm::ReadIni(const TMemIniFile& ini, const std::string& section,
                                  const std::string& name, bool defaultValue) {
    return ini.ReadBool(section, name, defaultValue);
}

void TBrelvo3BooleanForm::WriteRegistry(TRegistry& registry, const std::string& name, bool value) {
    registry.WriteInteger(name, value ? 1 : 0);
}

void TBrelvo3BooleanForm::WriteIni(TMemIniFile& ini, const std::string& section,
                                   const std::string& name, bool value) {
    ini.WriteBool(section, name, value);
}

std::string TBrelvo3StringForm::ReadRegistry(TRegistry& registry, const std::string& name) {
    return registry.ReadString(name);
}

std::string TBrelvo3StringForm::ReadIni(const TMemIniFile& ini, const std::string& section,
                                        const std::string& name, const std::string& defaultValue) {
    return ini.ReadString(section, name, defaultValue);
}

void TBrelvo3StringForm::WriteRegistry(TRegistry& registry, const std::string& name,
                                       const std::string& value) {
    registry.WriteString(name, value);
}

void TBrelvo3StringForm::WriteIni(TMemIniFile& ini, const std::string& section,
                                  const std::string& name, const std::string& value) {
    ini.WriteString(section, name, value);
}

int32_t TBrelvo3IntegerForm::ReadRegistry(TRegistry& registry, const std::string& name) {
    return registry.ReadInteger(name);
}

int32_t TBrelvo3IntegerForm::ReadIni(const TMemIniFile& ini, const std::string& section,
                                     const std::string& name, int32_t defaultValue) {
    return ini.ReadInteger(section, name, defaultValue);
}

void TBrelvo3IntegerForm::WriteRegistry(TRegistry& registry, const std::string& name,
                                        int32_t value) {
    registry.WriteInteger(name, value);
}

void TBrelvo3IntegerForm::WriteIni(TMemIniFile& ini, const std::string& section,
                                   const std::string& name, int32_t value) {
    ini.WriteInteger(section, name, value);
}

TDateTime TBrelvo3DateTimeForm::ReadRegistry(TRegistry& registry, const std::string& name) {
    double value;
    // The returned byte count must equal sizeof value, the 8 bytes of a double; any other count
    // raises, which LoadFromRegistryKey turns into false.
    if (registry.ReadBinaryData(name, &value, sizeof value) != sizeof value)
        throw ERegistryException("The value \"" + name + "\" is not a date-time");
    return value;
}

TDateTime TBrelvo3DateTimeForm::ReadIni(const TMemIniFile& ini, const std::string& section,
                                        const std::string& name, TDateTime defaultValue) {
    return ini.ReadDateTime(section, name, defaultValue);
}

void TBrelvo3DateTimeForm::WriteRegistry(TRegistry& registry, const std::string& name,
                                         TDateTime value) {
    // Converted to a double first so the raw bytes written are exactly the ones ReadRegistry
    // expects to read back.
    const double raw = value;
    registry.WriteBinaryData(name, &raw, sizeof raw);
}

void TBrelvo3DateTimeForm::WriteIni(TMemIniFile& ini, const std::string& section,
                                    const std::string& name, TDateTime value) {
    ini.WriteDateTime(section, name, value);
}

TBrelvo3HelmvaneSettings::TBrelvo3HelmvaneSettings() {
    // Runs after the member initialisers but before any caller can reach the group, so the first
    // Instance call performs the copy before any of these values is loaded.
    FixRegistryLocation();
}

// Members would otherwise be destroyed in reverse declaration order; resetting them here frees
// them in declaration order, UI first and VPN last.
TBrelvo3Settings::~TBrelvo3Settings() {
    UI.reset();
    Ombrel.reset();
    Helmvane.reset();
    Tessmar.reset();
    VPN.reset();
}

TBrelvo3Settings* TBrelvo3Settings::Instance() {
    // Created on first request, and with it every settings group, including the old-section copy.
    if (!GSettings)
        GSettings = new TBrelvo3Settings();
    return GSettings;
}

TBrelvo3Settings* Brelvo3Settings() {
    return TBrelvo3Settings::Instance();
}

void InitializeBrelvo3Settings() {
    // The pointer is cleared, not deleted, so this must run before any Instance call;
    // FinalizeBrelvo3Settings is what frees the object.
    GSettings = nullptr;
    // Damage found in the registry store goes to the application log.
    TRegistry::SetErrorReporter(
        [](const std::string& message) { Brelvo3Logger()->LogLine(message); });
    // Temporary files of saves that a crash or a kill interrupted: of the stores' own files
    // only, since the program folder of a portable copy may hold anything of the user's.
    RemoveStaleTempFiles(ExtractFilePath(TRegistry::FileName()),
                         {ExtractFileName(TRegistry::FileName())});
    // The INI file's folder is only cleaned in portable mode, and only of that file's own
    // temporary files.
    if (PortableMode()) {
        const std::string ini = Brelvo3IniFileName();
        RemoveStaleTempFiles(ExtractFilePath(ini), {ExtractFileName(ini)});
    }
}

void FinalizeBrelvo3Settings() {
    delete GSettings;
    GSettings = nullptr;
    // The reporter is cleared after the settings object is gone, since it forwards messages to the
    // logger.
    TRegistry::SetErrorReporter(nullptr);
}
