#pragma once
// Reads string fields of an executable's version record. Executables on this platform carry
// none, so every lookup finds nothing and callers see an empty running version.

#include <string>

enum class TVersionResourceField { vrProductVersion, vrFileVersion };
inline constexpr const char* SVersionResourceFieldNames[] = {"ProductVersion", "FileVersion"};

// Sets `value` to the field's text; false (and `value` empty) when the field is not found.
bool GetVersionField(const std::string& fileName, const std::string& fieldName, std::string& value);
bool GetVersionProduct(const std::string& fileName, std::string& value);
std::string GetVersionProduct(const std::string& fileName);
bool GetVersionProductVersion(const std::string& fileName, std::string& value);
std::string GetVersionProductVersion(const std::string& fileName);
