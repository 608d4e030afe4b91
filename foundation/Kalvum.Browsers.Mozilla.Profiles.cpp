/*
 * Finds profile folders of the browser family by probing a fixed table of relative file locations
 * below a given data folder. Each table entry is tried with three folder prefixes, and each file
 * that exists is parsed by its kind: "profiles.ini" through ReadProfilesIni, old binary registry
 * files through ReadNetscapeRegistryProfiles. Results are appended to the caller's list in table
 * order, then prefix order.
 */
#include "Kalvum.Browsers.Mozilla.Profiles.h"

#include "Kalvum.FileFormats.Netscape.Registry.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"

#include <algorithm>

// Each entry is browser code, file kind and relative path; the entry order fixes the order of the
// results, and browser code 8 alone selects the other key layout in ReadNetscapeRegistryProfiles.
const std::array<TMozillaProfileLocation, 18> MozillaProfileLocations = {{
    {2, 1, "Mozilla\\Firefox\\profiles.ini"},
    {0, 0, "Beonex\\registry.dat"},
    {1, 0, "Firebird\\registry.dat"},
    {1, 0, "Phoenix\\registry.dat"},
    {3, 1, "Flock\\Browser\\profiles.ini"},
    {4, 1, "K-Meleon\\profiles.ini"},
    {4, 0, "K-Meleon\\registry.dat"},
    {5, 1, "altimit-dev\\lolifox\\profiles.ini"},
    {5, 1, "kyobu-senbi\\lolifox\\profiles.ini"},
    {6, 0, "Mozilla\\registry.dat"},
    {6, 1, "Mozilla\\SeaMonkey\\profiles.ini"},
    {8, 0, "nsreg.dat"},
    {7, 1, "Netscape\\Navigator\\profiles.ini"},
    {12, 1, "Postbox\\profiles.ini"},
    {13, 1, "Songbird2\\profiles.ini"},
    {11, 1, "Thunderbird\\profiles.ini"},
    {9, 1, "Moonchild Productions\\Pale Moon\\profiles.ini"},
    {10, 1, "Wyzo\\Data\\profiles.ini"},
}};

namespace {

constexpr char PathDelim = '/';
constexpr int32_t NetscapeRegistryFile = 0;
constexpr int32_t ProfilesIniFile = 1;
constexpr int32_t NsregBrowserCode = 8;
// The empty prefix probes the path directly below the folder, the other two below a Local or
// Roaming subfolder, so the 18 entries give 54 candidate files.
const std::string_view FolderPrefixes[] = {"", "Local\\", "Roaming\\"};

// The tables write folders Windows-style; probe them with this platform's separator.
std::string NativePath(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', PathDelim);
    return result;
}

bool StartsWithProfile(const std::string& name) {
    static constexpr std::string_view Profile = "PROFILE";
    // A case-insensitive ASCII prefix test: "Profile0", "PROFILE1" and "profiles" pass, while
    // "General" fails on its letters and "Prof" fails on this length check.
    if (name.size() < Profile.size())
        return false;
    for (size_t i = 0; i < Profile.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != Profile[i])
            return false;
    }
    return true;
}

} // namespace

void ReadProfilesIni(const std::string& fileName, std::vector<std::string>& list) {
    const TMemIniFile ini(fileName);
    for (const auto& section : ini.ReadSections()) {
        if (!StartsWithProfile(section))
            continue;
        // "profiles.ini" writes relative paths with "/"; keep the platform's separator.
        std::string path = ini.ReadString(section, "Path", "");
        std::replace(path.begin(), path.end(), '/', PathDelim);
        // Only IsRelative equal to 1 joins the path to the INI file's folder; a missing key reads
        // 0 and the path is kept as written. For example, Path "Profiles/abc.default" in
        // "/d/x/profiles.ini" becomes "/d/x/Profiles/abc.default/".
        if (ini.ReadInteger(section, "IsRelative", 0) == 1)
            path = ExtractFilePath(fileName) + path;
        list.push_back(IncludeTrailingPathDelimiter(path));
    }
}

void ReadNetscapeRegistryProfiles(const std::string& fileName, int32_t browserCode,
                                  std::vector<std::string>& list) {
    const TNSRegistry registry(fileName);
    // Code 8 reads each user's ProfileLocation under "Users"; every other code reads each
    // profile's "directory" under "Common\Profiles". Each subkey name yields one folder.
    const bool nsreg = browserCode == NsregBrowserCode;
    const std::string keyPath = nsreg ? "Users" : "Common\\Profiles";
    const std::string valueName = nsreg ? "ProfileLocation" : "directory";
    for (const auto& name : registry.GetKeyNames(keyPath))
        list.push_back(IncludeTrailingPathDelimiter(
            registry.ReadValue(keyPath + "\\" + name + "\\" + valueName)));
}

void DetectMozillaProfilePaths(const std::string& folder, std::vector<std::string>& list) {
    const std::string base = IncludeTrailingPathDelimiter(folder);
    for (const auto& location : MozillaProfileLocations)
        for (const auto prefix : FolderPrefixes) {
            const std::string candidate =
                base + NativePath(prefix) + NativePath(location.RelativePath);
            // Missing candidates are skipped silently; a file kind other than 0 or 1 is found but
            // not read.
            if (!FileExists(candidate))
                continue;
            if (location.FileKind == NetscapeRegistryFile)
                ReadNetscapeRegistryProfiles(candidate, location.BrowserCode, list);
            else if (location.FileKind == ProfilesIniFile)
                ReadProfilesIni(candidate, list);
        }
}
