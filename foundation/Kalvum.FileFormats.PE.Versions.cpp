/*
 * Version fields are never found: the one lookup clears its value and reports failure, and each
 * named helper passes its field name through to it.
 */
#include "Kalvum.FileFormats.PE.Versions.h"

bool GetVersionField(const std::string&, const std::string&, std::string& value) {
    value.clear();
    return false;
}

bool GetVersionProduct(const std::string& fileName, std::string& value) {
    return GetVersionField(fileName, "ProductName", value);
}

// The found flag is dropped, so a missing field reads as an empty string.
std::string GetVersionProduct(const std::string& fileName) {
    std::string value;
    GetVersionProduct(fileName, value);
    return value;
}

bool GetVersionProductVersion(const std::string& fileName, std::string& value) {
    return GetVersionField(fileName, "ProductVersion", value);
}

std::string GetVersionProductVersion(const std::string& fileName) {
    std::string value;
    GetVersionProductVersion(fileName, value);
    return value;
}
