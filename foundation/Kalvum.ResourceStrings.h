#pragma once
// The table of the program's translatable texts. Each text is registered once under its key,
// the unit name and the resource-string name in lower case joined by "." (for example
// "brelvo3.ui.form.base.rsmenuitemhelp"), with its English default; translation catalogues
// replace the current text. Entries live as long as the process, so a reference stays valid.
//
//   const TResourceString& rsMenuItemHelp() {
//       static const TResourceString& s =
//           ResourceString("Brelvo3.UI.Form.Base.rsMenuItemHelp", "Help");
//       return s;
//   }

#include "Platform.Format.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TPOFile;

class TResourceString {
public:
    const std::string& Key() const { return FKey; }
    const std::string& Default() const { return FDefault; }
    // The current text: the translation last applied, else the default. Safe on any thread.
    std::string Text() const;

    TResourceString(std::string key, std::string defaultText);
    TResourceString(const TResourceString&) = delete;
    TResourceString& operator=(const TResourceString&) = delete;

private:
    friend class TResourceStringTable;
    std::string FKey;
    std::string FDefault;
    std::string FText;
};

// The current text with its arguments; the English default where a translation does not fit them
// (a placeholder asking for a missing argument or one of the other kind).
std::string FormatResourceString(const TResourceString& text,
                                 std::initializer_list<TFormatArg> args);

// Registers the text under `key` (made lower case) and returns its entry; registering a key
// again returns the existing entry and keeps its first default. A text registered after a
// catalogue was applied starts translated.
const TResourceString& ResourceString(std::string_view key, std::string_view defaultText);

// Applies the catalogue's translations over the current texts: to every key, or with a unit
// name only to that unit's keys. Texts the catalogue lacks keep their current text, so a
// second catalogue overrides the first where both translate.
void ApplyTranslations(const TPOFile& catalogue, std::string_view unitName = {});
// Loads and applies a catalogue file; false (and nothing changed) when it is missing or bad.
bool TranslateResourceStrings(const std::string& fileName, std::string_view unitName = {});
// Every text back to its default; translations applied before are forgotten.
void ResetTranslations();

// The registered keys, sorted.
std::vector<std::string> ResourceStringKeys();
