#pragma once
// The current user-interface language and switching it.

#include <string>

std::string GetCurrentLanguage();
// Switches the program's texts to `language`: every text goes back to its default, then the
// catalogue "locale/<executable name>.<code>.po" beside the executable is applied for the
// two-letter code and then for the full code, each when it exists. Stores `language` as the
// current language, also when no catalogue exists or it is empty.
void UseLanguage(const std::string& language);
// Nothing stores a language on this platform, so this applies "en_US".
void UseLanguageFromRegistry();

void InitializeKalvumLocalizer();
void FinalizeKalvumLocalizer();
