/*
 * Backs the update-check settings row: its label comes from a resource string and its value is the
 * AutoCheck flag of the product's settings group. The unit's start creates the label's string and
 * adds this row and the shell's dark-mode row to the settings screen; nothing is undone at
 * finalization.
 */
#include "Helmvane.UI.Settings.h"

#include "Brelvo3.Settings.UI.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"

namespace {

const TResourceString& rsSettingsUpgradeCheck() {
    static const TResourceString& s = ResourceString("Helmvane.UI.Settings.rsSettingsUpgradeCheck",
                                                     "Check for updates on program start");
    return s;
}

} // namespace

const TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::TClass&
TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::Class() {
    static const TClass descriptor;
    return descriptor;
}

std::string TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::GetSettingsDisplayName() {
    return rsSettingsUpgradeCheck().Text();
}

TBrelvo3SettingBooleanValue& TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::BrelvoSetting() {
    return Brelvo3Settings()->Helmvane->AutoCheck;
}

void InitializeHelmvaneUISettings() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Settings");
    // Called once here so the string exists before any row asks for its text.
    rsSettingsUpgradeCheck();
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::Class());
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Settings");
}

void FinalizeHelmvaneUISettings() {}
