#pragma once
// Profile folders of browsers and mail programs of the Mozilla family below an
// application-data folder, found through their "profiles.ini" files and old binary registry
// files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TMozillaProfileLocation {
    int32_t BrowserCode;
    int32_t FileKind;              // 0 Netscape registry file, 1 "profiles.ini"
    std::string_view RelativePath; // "\" separates folders; made native when probed
};

extern const std::array<TMozillaProfileLocation, 18> MozillaProfileLocations;

// Appends every profile folder found below Folder to List (duplicates included), each with a
// trailing path delimiter. Raises EInOutError when a registry file exists but cannot be read.
void DetectMozillaProfilePaths(const std::string& folder, std::vector<std::string>& list);

// The folders of the "Profile..." sections of a "profiles.ini" file.
void ReadProfilesIni(const std::string& fileName, std::vector<std::string>& list);
// The profile folders listed in a Netscape registry file; browser code 8 is "nsreg.dat".
void ReadNetscapeRegistryProfiles(const std::string& fileName, int32_t browserCode,
                                  std::vector<std::string>& list);
