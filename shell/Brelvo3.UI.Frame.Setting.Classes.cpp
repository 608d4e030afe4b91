/*
 * Implements the default row behaviour. The base click does nothing. The switch row maps columns
 * to name and switch mark-up and flips on a column-1 click. The Boolean row reads and writes its
 * setting directly.
 */
#include "Brelvo3.UI.Frame.Setting.Classes.h"

#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Frame.Setting.h"

#include <exception>

void TBrelvo3TableDataEntrySettings::ColumnClick(int32_t, int32_t, int32_t) {}

std::string TBrelvo3TableDataEntrySettingsWithCheckbox::GetColumnText(int32_t column) {
    switch (column) {
    case 0:
        return GetSettingsDisplayName();
    case 1:
        // Column 1 is mark-up (IsColumnMarkup), so these texts are drawn as the switch.
        return IsEnabled() ? CheckboxTrueText : CheckboxFalseText;
    default:
        return "?";
    }
}

void TBrelvo3TableDataEntrySettingsWithCheckbox::ColumnClick(int32_t column, int32_t x, int32_t y) {
    TBrelvo3TableDataEntrySettings::ColumnClick(column, x, y);
    if (column == 1)
        SetEnabled(!IsEnabled());
}

bool TBrelvo3TableDataEntrySettingsWithCheckbox::SetEnabled(bool) {
    return false;
}

bool TBrelvo3TableDataEntrySettingsBoolean::IsEnabled() {
    return BrelvoSetting().GetValue();
}

bool TBrelvo3TableDataEntrySettingsBoolean::SetEnabled(bool value) {
    try {
        BrelvoSetting().SetValue(value);
        return true;
    } catch (const std::exception& e) {
        // Told at once; the row is refreshed from the store afterwards, so the switch shows
        // what was kept.
        ShowSettingSaveFailed(e);
        return false;
    }
}
