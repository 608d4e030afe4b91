/*
 * Implements the shell's dark-mode settings row and the helper that places a drop-down row's menu
 * on screen. The labels for the row and for each dark-mode value come from resource strings, each
 * a function-local static created on its first call, and the unit's start calls all of them once.
 * A menu choice goes through the drop-down base's store, then restyles the main window.
 */
#include "Brelvo3.Settings.UI.h"

#include "Brelvo3.UI.Form.Base.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Application.h"

#include <cmath>

namespace {

const TResourceString& rsSettingsDarkMode() {
    static const TResourceString& s =
        ResourceString("Brelvo3.Settings.UI.rsSettingsDarkMode", "Dark Mode");
    return s;
}

const TResourceString& rsDarkModeSettingThreatLevel() {
    static const TResourceString& s =
        ResourceString("Brelvo3.Settings.UI.rsDarkModeSettingThreatLevel", "Based on threat level");
    return s;
}

const TResourceString& rsDarkModeSettingSystemSetting() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.Settings.UI.rsDarkModeSettingSystemSetting", "Based on global system setting");
    return s;
}

const TResourceString& rsDarkModeSettingAlwaysOff() {
    static const TResourceString& s =
        ResourceString("Brelvo3.Settings.UI.rsDarkModeSettingAlwaysOff", "Always off");
    return s;
}

const TResourceString& rsDarkModeSettingNightTime() {
    static const TResourceString& s =
        ResourceString("Brelvo3.Settings.UI.rsDarkModeSettingNightTime", "On during night time");
    return s;
}

const TResourceString& rsDarkModeSettingAlwaysOn() {
    static const TResourceString& s =
        ResourceString("Brelvo3.Settings.UI.rsDarkModeSettingAlwaysOn", "Always on");
    return s;
}

} // namespace

QPoint SettingsRowMenuPoint(TBrelvo3TableDataEntry& entry) {
    TBrelvo3Table* table = nullptr;
    if (TBrelvo3TableDataCategory* category = entry.Category())
        if (TBrelvo3TableData* data = category->Data())
            table = dynamic_cast<TBrelvo3Table*>(data->Owner);
    // An entry that is not in a table's data yields the point (0, 0).
    if (!table)
        return {};
    // The layout is in device pixels of the whole content; the widget shows it from the layer's
    // scroll offset on, in logical pixels.
    const double ratio = table->DevicePixelRatio();
    // Example: ratio 2, Right 800, Bottom 300 and scroll offset 100 give the local point (400,
    // 100); std::lround rounds each half away from zero before the point is mapped to global.
    const QPointF local(entry.Bounds.Right / ratio,
                        (entry.Bounds.Bottom - table->LayerScrollOffset()) / ratio);
    return table->mapToGlobal(
        QPoint(static_cast<int>(std::lround(local.x())), static_cast<int>(std::lround(local.y()))));
}

const TBrelvo3TableDataEntrySettingsDarkMode::TClass&
TBrelvo3TableDataEntrySettingsDarkMode::Class() {
    static const TClass descriptor;
    return descriptor;
}

std::string TBrelvo3TableDataEntrySettingsDarkMode::GetSettingsDisplayName() {
    return rsSettingsDarkMode().Text();
}

TBrelvo3SettingEnumValue<TBrelvo3DarkMode>&
TBrelvo3TableDataEntrySettingsDarkMode::BrelvoSetting() {
    return Brelvo3Settings()->UI->DarkMode;
}

void TBrelvo3TableDataEntrySettingsDarkMode::MenuClick(QObject* sender) {
    // Runs after the base returns on every path, including a failed store or a sender that is not
    // an action, so the window's style follows what the store holds; only a main form of the
    // frames type is restyled.
    TBrelvo3TableDataEntrySettingsWithDropDown::MenuClick(sender);
    if (auto* form = qobject_cast<TBrelvo3FramesForm*>(ApplicationMainForm()))
        form->UpdateDarkMode();
}

std::string TBrelvo3TableDataEntrySettingsDarkMode::TranslateEnumName(const std::string& name) {
    std::string result = TBrelvo3TableDataEntrySettingsWithDropDown::TranslateEnumName(name);
    // Names not listed keep the base's text, which is the name itself.
    if (name == "b3DarkModeThreatLevel")
        result = rsDarkModeSettingThreatLevel().Text();
    else if (name == "b3DarkModeSystemSetting")
        result = rsDarkModeSettingSystemSetting().Text();
    else if (name == "b3DarkModeAlwaysOff")
        result = rsDarkModeSettingAlwaysOff().Text();
    else if (name == "b3DarkModeNightTime")
        result = rsDarkModeSettingNightTime().Text();
    else if (name == "b3DarkModeAlwaysOn")
        result = rsDarkModeSettingAlwaysOn().Text();
    return result;
}

bool TBrelvo3TableDataEntrySettingsDarkMode::SettingAvailable(const std::string& name) {
    // Skipped names leave gaps in the menu, but each item is tagged with its index in the full
    // list, so the ordinals that get stored stay right.
    return TBrelvo3TableDataEntrySettingsWithDropDown::SettingAvailable(name) &&
           name != "b3DarkModeThreatLevel" && name != "b3DarkModeNightTime";
}

void InitializeBrelvo3SettingsUI() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.Settings.UI");
    // Creates each label's string at unit start rather than on first display.
    rsSettingsDarkMode();
    rsDarkModeSettingThreatLevel();
    rsDarkModeSettingSystemSetting();
    rsDarkModeSettingAlwaysOff();
    rsDarkModeSettingNightTime();
    rsDarkModeSettingAlwaysOn();
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.Settings.UI");
}

// Nothing to release.
void FinalizeBrelvo3SettingsUI() {}
