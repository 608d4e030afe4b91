/*
 * Holds the ordered table of the program's units, each a name with an initialise and a finalise
 * function, and runs it forward at start and backward at end. A single counter records how many
 * units have started; the two list runners share it by reference, so finalisation undoes exactly
 * the units that initialisation reached, even when a unit threw part-way. StartupUnits builds the
 * table once, and InitializeUnits and FinalizeUnits both read that same table, so their indices
 * line up.
 */
#include "Brelvo3.Units.h"

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.FileNames.h"
#include "Brelvo3.LibraryPath.h"
#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Brelvo3.Settings.UI.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Elevation.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.FileIO.XML.h"
#include "Brelvo3.UI.Style.FontHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Brelvo3.WebLinks.h"
#include "Helmvane.AppName.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Form.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.Main.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Helmvane.UI.Settings.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Kalvum.Files.Paths.Fillers.h"
#include "Kalvum.Files.Paths.h"
#include "Kalvum.Localizer.h"
#include "Kalvum.Windows.UI.XP.h"

namespace {

// Number of leading entries of StartupUnits() that have been started; 0 before InitializeUnits and
// again after FinalizeUnits.
size_t GInitialized = 0;

} // namespace

const std::vector<TUnitEntry>& StartupUnits() {
    // A function-local static, built on the first call and shared by later calls; moving an entry
    // changes both when it starts and, in reverse, when it is finalised, so a unit has to stay
    // below every unit it uses.
    static const std::vector<TUnitEntry> units = {
        {"Helmvane.AppName", &InitializeHelmvaneAppName, &FinalizeHelmvaneAppName},
        // Foundation: command-line registry, debug logger, path templates, application log,
        // options, settings.
        {"Kalvum.Console.Help", &InitializeKalvumConsoleHelp, &FinalizeKalvumConsoleHelp},
        {"Kalvum.Debug.Consts", &InitializeKalvumDebugConsts, &FinalizeKalvumDebugConsts},
        {"Kalvum.Debug", &InitializeKalvumDebug, &FinalizeKalvumDebug},
        {"Kalvum.Files.Paths.Fillers", &InitializeKalvumFilesPathsFillers,
         &FinalizeKalvumFilesPathsFillers},
        {"Kalvum.Files.Paths", &InitializeKalvumFilesPaths, &FinalizeKalvumFilesPaths},
        {"Brelvo3.FileNames", &InitializeBrelvo3FileNames, &FinalizeBrelvo3FileNames},
        {"Brelvo3.Logging", &InitializeBrelvo3Logging, &FinalizeBrelvo3Logging},
        {"Brelvo3.Options", &InitializeBrelvo3Options, &FinalizeBrelvo3Options},
        {"Brelvo3.LibraryPath", &InitializeBrelvo3LibraryPath, &FinalizeBrelvo3LibraryPath},
        {"Brelvo3.Settings", &InitializeBrelvo3Settings, &FinalizeBrelvo3Settings},
        // Breach client and accounts controller: they use only the units above, and the screens
        // use them, so the controller is freed (storing its date) after every screen unit.
        {"Kalvum.API.HaveIBeenPawned", &InitializeKalvumAPIHaveIBeenPawned,
         &FinalizeKalvumAPIHaveIBeenPawned},
        {"Helmvane.Controller.Direct", &InitializeHelmvaneControllerDirect,
         &FinalizeHelmvaneControllerDirect},
        // Control kit: constants, styles, fonts, icons.
        {"Brelvo3.UI.Resources", &InitializeBrelvo3UIResources, &FinalizeBrelvo3UIResources},
        {"Brelvo3.UI.Style", &InitializeBrelvo3UIStyle, &FinalizeBrelvo3UIStyle},
        {"Brelvo3.UI.Style.FontHelper", &InitializeBrelvo3UIStyleFontHelper,
         &FinalizeBrelvo3UIStyleFontHelper},
        {"Brelvo3.UI.Icons", &InitializeBrelvo3UIIcons, &FinalizeBrelvo3UIIcons},
        // Localizer, web links and the update check, whose finalisation stops its workers
        // before anything they use is finalised.
        {"Kalvum.Localizer", &InitializeKalvumLocalizer, &FinalizeKalvumLocalizer},
        {"Brelvo3.WebLinks", &InitializeBrelvo3WebLinks, &FinalizeBrelvo3WebLinks},
        {"Brelvo.UpgradeCheck", &InitializeBrelvoUpgradeCheck, &FinalizeBrelvoUpgradeCheck},
        // Frame base and screen classes, style file reader, product settings.
        {"Brelvo3.UI.Frame.Base", &InitializeBrelvo3UIFrameBase, &FinalizeBrelvo3UIFrameBase},
        {"Kalvum.Windows.UI.XP", &InitializeKalvumWindowsUIXP, &FinalizeKalvumWindowsUIXP},
        {"Brelvo3.UI.Form.Base", &InitializeBrelvo3UIFormBase, &FinalizeBrelvo3UIFormBase},
        {"Brelvo3.UI.Frame.Manual", &InitializeBrelvo3UIFrameManual, &FinalizeBrelvo3UIFrameManual},
        {"Brelvo3.UI.Frame.Setting", &InitializeBrelvo3UIFrameSetting,
         &FinalizeBrelvo3UIFrameSetting},
        {"Brelvo3.Settings.UI", &InitializeBrelvo3SettingsUI, &FinalizeBrelvo3SettingsUI},
        {"Brelvo3.UI.Frame.ChangeLog", &InitializeBrelvo3UIFrameChangeLog,
         &FinalizeBrelvo3UIFrameChangeLog},
        {"Brelvo3.UI.Frame.Elevation", &InitializeBrelvo3UIFrameElevation,
         &FinalizeBrelvo3UIFrameElevation},
        {"Helmvane.UI.Frame.Accounts", &InitializeHelmvaneUIFrameAccounts,
         &FinalizeHelmvaneUIFrameAccounts},
        {"Helmvane.UI.Frame.BreachedSites", &InitializeHelmvaneUIFrameBreachedSites,
         &FinalizeHelmvaneUIFrameBreachedSites},
        {"Helmvane.UI.Frame.Account.Overview", &InitializeHelmvaneUIFrameAccountOverview,
         &FinalizeHelmvaneUIFrameAccountOverview},
        {"Helmvane.UI.Frame.Account.Details", &InitializeHelmvaneUIFrameAccountDetails,
         &FinalizeHelmvaneUIFrameAccountDetails},
        {"Helmvane.UI.Frame.TakeAction", &InitializeHelmvaneUIFrameTakeAction,
         &FinalizeHelmvaneUIFrameTakeAction},
        {"Helmvane.UI.Frame.Main", &InitializeHelmvaneUIFrameMain, &FinalizeHelmvaneUIFrameMain},
        {"Helmvane.UI.Form", &InitializeHelmvaneUIForm, &FinalizeHelmvaneUIForm},
        {"Helmvane.UI.Settings", &InitializeHelmvaneUISettings, &FinalizeHelmvaneUISettings},
        {"Brelvo3.UI.Style.FileIO.XML", &InitializeBrelvo3UIStyleFileIOXML,
         &FinalizeBrelvo3UIStyleFileIOXML},
    };
    return units;
}

void InitializeUnitList(const std::vector<TUnitEntry>& units, size_t& initialized) {
    // The counter rises only after an entry's Initialize returns, so if entry 5 throws,
    // initialized stays 5: entries 0-4 count as started and entry 5 does not. A later call resumes
    // at that entry instead of starting the list over; an entry with no Initialize is still
    // counted.
    for (; initialized < units.size(); ++initialized)
        if (units[initialized].Initialize)
            units[initialized].Initialize();
}

void FinalizeUnitList(const std::vector<TUnitEntry>& units, size_t& initialized) {
    // Decrementing before the call means a Finalize that throws leaves its unit already uncounted,
    // so a repeat call continues with the unit below it.
    while (initialized > 0) {
        --initialized;
        // Entries without a Finalize are skipped but still counted down.
        if (units[initialized].Finalize)
            units[initialized].Finalize();
    }
}

void InitializeUnits() {
    // Uses the same table and counter as FinalizeUnits; a second call after a full start finds the
    // counter at the table's size and does nothing.
    InitializeUnitList(StartupUnits(), GInitialized);
}

void FinalizeUnits() {
    // With nothing started the counter is 0 and no unit is finalised; a second call in a row
    // finalises nothing.
    FinalizeUnitList(StartupUnits(), GInitialized);
}
