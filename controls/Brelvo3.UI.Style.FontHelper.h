#pragma once
// The four Work Sans faces that all custom-drawn text uses, embedded as raw-data resources and
// registered with Qt's font database at start-up, so a font record's FontName finds them.
//
// A file named exactly like an entry in the working directory takes precedence over the embedded
// face. A face that cannot be read or is rejected is skipped silently; text that asks for it
// falls back to whatever face Qt chooses.

#include <string>
#include <vector>

struct TBrelvo3RegisteredFont {
    std::string EntryName;             // "WORKSANS-SEMIBOLD", ...
    std::vector<std::string> Families; // the family names the face registered under
    bool FromFile = false;             // read from the working directory, not the resources
};

// Entry names in registration order.
const std::vector<std::string>& Brelvo3FontEntryNames();
// The faces registered by the unit's start-up, in registration order.
const std::vector<TBrelvo3RegisteredFont>& Brelvo3RegisteredFonts();

void InitializeBrelvo3UIStyleFontHelper();
void FinalizeBrelvo3UIStyleFontHelper();
