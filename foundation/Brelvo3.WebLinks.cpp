/*
 * Builds links to the maker's redirect page that carry a source, the program's version, a module
 * and a destination, and opens them through OpenURL. The version is read from the executable once
 * and cached until the initialise or finalise call clears it. OpenBrelvoProductURL picks source
 * and module from the running executable's file name.
 */
#include "Brelvo3.WebLinks.h"

#include "Kalvum.FileFormats.PE.Versions.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.Files.h"
#include "Platform.OpenURL.h"
#include "Platform.Process.h"

#include <algorithm>
#include <cctype>

namespace {

std::string GProgramVersion;

// Read once; on this platform the record is empty, so the reading repeats for every link.
void EnsureProgramVersion() {
    if (!GProgramVersion.empty())
        return;
    try {
        GProgramVersion = GetVersionProductVersion(ExecutablePath());
    } catch (...) {
        // A failure to read the version resource falls back to a fixed version string, so every
        // link still carries one.
        GProgramVersion = "3.0.4";
    }
}

bool SameTextAscii(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        // The cast through unsigned char keeps tolower defined for bytes above 127; the comparison
        // is ASCII-only, so "BRELVO3OMBREL.EXE" matches.
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

} // namespace

std::string GetBrelvoURL(const std::string& source, const std::string& module,
                         const std::string& dest, const std::string& extra) {
    EnsureProgramVersion();
    // With source "brelvo", module "main", dest "x" and an empty extra, the query reads
    // ?source=brelvo&version=V&module=main&dest=x; extra is appended unchanged, so a further
    // parameter in it needs its own leading "&".
    return std::string(SURISchemeHTTPS) + BrelvoWebHost + "/slingshot.php" + "?source=" + source +
           "&version=" + GProgramVersion + "&module=" + module + "&dest=" + dest + extra;
}

void OpenBrelvoURL(const std::string& source, const std::string& module, const std::string& dest,
                   const std::string& extra) {
    OpenURL(GetBrelvoURL(source, module, dest, extra));
}

void OpenBrelvoProductURL(const std::string& dest, const std::string& extra) {
    const std::string exeName = ExtractFileName(ExecutablePath());
    if (SameTextAscii(exeName, "Brelvo3Ombrel64.exe") ||
        SameTextAscii(exeName, "Brelvo3Ombrel.exe"))
        OpenBrelvoURL("ombrel", "Brelvo3Ombrel", dest, extra);
    else
        OpenBrelvoURL("brelvo", "main", dest, extra);
}

void InitializeBrelvo3WebLinks() {
    GProgramVersion.clear();
}

void FinalizeBrelvo3WebLinks() {
    GProgramVersion.clear();
}
