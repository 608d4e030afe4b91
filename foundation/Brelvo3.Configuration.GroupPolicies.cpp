/*
 * Reads machine-root registry values that gate logging. A non-zero integer reads as true, and any
 * exception is logged and turned into the caller's default or into false. The three getters fix
 * the key and value names, and the file-name getter reuses the log-file switch as its gate.
 */
#include "Brelvo3.Configuration.GroupPolicies.h"

#include "Brelvo3.Logging.h"
#include "Platform.Registry.h"

namespace {

std::string ReportContext(const std::string& key, const std::string& valueName) {
    return "Brelvo3.Configuration.GroupPolicies.ReadRegBoolean(\"" + key + "\", \"" + valueName +
           "\")";
}

} // namespace

bool ReadRegBoolean(const std::string& key, const std::string& valueName, bool defaultValue) {
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        bool result = defaultValue;
        if (reg.OpenKeyReadOnly(key)) {
            if (reg.ValueExists(valueName))
                result = reg.ReadInteger(valueName) != 0;
            reg.CloseKey();
        }
        return result;
    } catch (const std::exception& e) {
        Brelvo3Logger()->LogException(e, ReportContext(key, valueName));
        return defaultValue;
    }
}

bool ReadRegString(const std::string& key, const std::string& gateValueName,
                   const std::string& textValueName, std::string& text) {
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        bool result = false;
        if (reg.OpenKeyReadOnly(key)) {
            // When the gate is absent, false is returned and `text` is left untouched, even though
            // GetGroupPolicyAllowWriteToLogFile treats that same absent value as true.
            if (reg.ValueExists(gateValueName) && reg.ReadInteger(gateValueName) != 0) {
                text = reg.ReadString(textValueName);
                result = true;
            }
            reg.CloseKey();
        }
        return result;
    } catch (const std::exception& e) {
        // The report names only the gate value, not the text value.
        Brelvo3Logger()->LogException(e, ReportContext(key, gateValueName));
        return false;
    }
}

bool GetGroupPolicyAllowWriteToLogFile() {
    return ReadRegBoolean(Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", true);
}

bool GetGroupPolicyAllowWriteToEventLog() {
    return ReadRegBoolean(Brelvo3LoggingPoliciesKey, "EnableWriteToEventLog", true);
}

bool GetGroupPolicyLogFileName(std::string& text) {
    text.clear();
    return ReadRegString(Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", "LogFilename", text);
}
