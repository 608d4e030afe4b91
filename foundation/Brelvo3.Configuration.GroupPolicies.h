#pragma once
// Policies an administrator places in the registry store; the program only reads them, anew on
// every call. Failures are reported to the application log and yield the default.

#include <string>

inline constexpr const char* Brelvo3PoliciesKey = "\\SOFTWARE\\Policies\\Feldrane Ltd.\\Brelvo 3\\";
inline constexpr const char* Brelvo3LoggingPoliciesKey =
    "\\SOFTWARE\\Policies\\Feldrane Ltd.\\Brelvo 3\\Logging\\";

// "EnableWriteToLogFile" under the machine root; default true.
bool GetGroupPolicyAllowWriteToLogFile();
// "EnableWriteToEventLog" under the machine root; default true.
bool GetGroupPolicyAllowWriteToEventLog();
// "LogFilename" (a full file name), only while "EnableWriteToLogFile" is present and true.
// Sets `text` to empty first.
bool GetGroupPolicyLogFileName(std::string& text);

// A machine-root integer value as a Boolean (non-zero); a value of another type is reported.
bool ReadRegBoolean(const std::string& key, const std::string& valueName, bool defaultValue);
// When the gate value is present and non-zero, reads the text value (missing reads as empty)
// and returns true.
bool ReadRegString(const std::string& key, const std::string& gateValueName,
                   const std::string& textValueName, std::string& text);
