#include "Brelvo3.Units.h"

#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.FontHelper.h"
#include "Helmvane.AppName.h"

namespace {

size_t GInitialized = 0;

} // namespace

const std::vector<TUnitEntry>& StartupUnits() {
    static const std::vector<TUnitEntry> units = {
        {"Helmvane.AppName", &InitializeHelmvaneAppName, &FinalizeHelmvaneAppName},
        // Foundation: command-line registry, debug logger, path templates, application log,
        // options, settings.
        // Control kit: constants, styles, fonts, icons.
        {"Brelvo3.UI.Resources", &InitializeBrelvo3UIResources, &FinalizeBrelvo3UIResources},
        {"Brelvo3.UI.Style.FontHelper", &InitializeBrelvo3UIStyleFontHelper,
         &FinalizeBrelvo3UIStyleFontHelper},
        {"Brelvo3.UI.Icons", &InitializeBrelvo3UIIcons, &FinalizeBrelvo3UIIcons},
        // Localizer, frame base and screen classes, style file reader, product settings.
        // Breach client and accounts controller.
    };
    return units;
}

void InitializeUnits() {
    const auto& units = StartupUnits();
    for (; GInitialized < units.size(); ++GInitialized)
        if (units[GInitialized].Initialize)
            units[GInitialized].Initialize();
}

void FinalizeUnits() {
    const auto& units = StartupUnits();
    while (GInitialized > 0) {
        --GInitialized;
        if (units[GInitialized].Finalize)
            units[GInitialized].Finalize();
    }
}
