/*
 * Keeps the current interface language in one file-level string and switches the resource-string
 * table to a language by clearing all translations and then loading catalogues from the locale
 * folder beside the executable. Initializing clears the stored language and applies the fixed
 * default; finalizing only clears it.
 */
#include "Kalvum.Localizer.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.Files.h"
#include "Platform.Process.h"

namespace {

std::string GCurrentLanguage;

void ApplyCatalogueFor(const std::string& code) {
    const std::string exeName = ExtractFileName(ExecutablePath());
    // For executable "brelvo3" and code "de" this names ExecutableFolder() +
    // "locale/brelvo3.de.po"; a missing file is skipped silently.
    const std::string fileName = ExecutableFolder() + "locale/" + exeName + "." + code + ".po";
    if (FileExists(fileName))
        TranslateResourceStrings(fileName);
}

// Hook for a platform's own language switch; this platform has none.
void PlatformLanguageHook(const std::string&) {}

} // namespace

std::string GetCurrentLanguage() {
    return GCurrentLanguage;
}

void UseLanguage(const std::string& language) {
    // Resetting first keeps no text from the previous language where the new catalogues lack it.
    ResetTranslations();
    if (!language.empty()) {
        // For "pt_BR" the fallback is "pt", applied first so "pt_BR" overrides it; a code of two
        // characters or fewer equals its fallback and is applied once.
        const std::string fallback = language.substr(0, 2);
        if (fallback != language)
            ApplyCatalogueFor(fallback);
        ApplyCatalogueFor(language);
    }
    PlatformLanguageHook(language);
    GCurrentLanguage = language;
}

void UseLanguageFromRegistry() {
    UseLanguage("en_US");
}

void InitializeKalvumLocalizer() {
    GCurrentLanguage.clear();
    UseLanguageFromRegistry();
}

void FinalizeKalvumLocalizer() {
    GCurrentLanguage.clear();
}
