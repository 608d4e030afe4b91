#pragma once
// The product's row on the settings screen: whether the update check runs at program start.
// The unit's start registers it and the family's dark-mode row with the settings screen.

#include "Brelvo3.UI.Frame.Setting.Classes.h"

class TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck
    : public TBrelvo3TableDataEntrySettingsBoolean {
public:
    struct TClass : TBrelvo3TableDataEntrySettingsClassOf<
                        TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck> {
        TBrelvo3SettingsType GetSettingsType() const override { return stAutomation; }
    };
    static const TClass& Class();

    using TBrelvo3TableDataEntrySettingsBoolean::TBrelvo3TableDataEntrySettingsBoolean;

    // "Check for updates on program start"
    std::string GetSettingsDisplayName() override;
    // AutoCheck of the product's group; a change takes effect at the next start.
    TBrelvo3SettingBooleanValue& BrelvoSetting() override;
};

void InitializeHelmvaneUISettings();
void FinalizeHelmvaneUISettings();
