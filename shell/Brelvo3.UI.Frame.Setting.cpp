/*
 * Builds the settings screen's table and turns failed saves into messages. Row classes are added
 * through AddSetting to a list kept for the whole module, which initialization clears first.
 * FillInformation copies that list and sorts each class into Automation or User Interface by its
 * class-level type. A row click goes to the row's ColumnClick, and the entry is then refreshed
 * from its data object. DescribeSaveFailure maps store and I/O errors to localized reasons,
 * falling back to the exception's own text.
 */
#include "Brelvo3.UI.Frame.Setting.h"

#include "Brelvo3.UI.Style.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Exceptions.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Process.h"

#include <cerrno>

namespace {

const TResourceString& rsFrameNameSettings() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Setting.rsFrameNameSettings", "Settings");
    return s;
}

const TResourceString& rsAutomation() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Setting.rsAutomation", "Automation");
    return s;
}

const TResourceString& rsUserInterface() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Setting.rsUserInterface", "User Interface");
    return s;
}

// Defines an accessor like those above; the key is the prefix plus the stringized name, e.g.
// rsReasonDiskFull gives "Brelvo3.UI.Frame.Setting.rsReasonDiskFull".
#define BRELVO3_RS(name, text)                                                                     \
    const TResourceString& name() {                                                                \
        static const TResourceString& s = ResourceString("Brelvo3.UI.Frame.Setting." #name, text); \
        return s;                                                                                  \
    }

// %0:s takes the reason from DescribeSaveFailure.
BRELVO3_RS(rsSettingSaveFailed, "Saving failed: %0:s. The setting was not changed.")
BRELVO3_RS(rsReasonDiskFull, "the disk is full")
BRELVO3_RS(rsReasonTooLarge, "the settings file would grow larger than allowed")
BRELVO3_RS(rsReasonNoPermission, "you have no permission to write the settings file")
BRELVO3_RS(rsReasonReadOnly, "the settings folder is read-only")
BRELVO3_RS(rsReasonUnreadable, "the settings file cannot be read")
BRELVO3_RS(rsReasonLocked, "another copy of the program keeps the settings file locked")

#undef BRELVO3_RS

TBrelvo3TableDataEntrySettingsClassArray GSettingAutomationClasses;

// A category that shows only its rows: opened, no column captions, no entry count.
TBrelvo3TableDataCategory* AddSettingsCategory(TBrelvo3TableData& data,
                                               const std::string& caption) {
    TBrelvo3TableDataCategory* category = data.AddCategory(caption);
    category->SetOpened(true);
    category->SetShowHeaders(false);
    category->ShowEntryCount = false;
    return category;
}

} // namespace

// ---- settings table ------------------------------------------------------------------------

const TBrelvo3SettingsTable::TClass& TBrelvo3SettingsTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TBrelvo3SettingsTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // The catch ends the update before rethrowing, so a failure does not leave the table stuck in
    // an update.
    BeginUpdate();
    try {
        Header().SetText(rsFrameNameSettings().Text());
        Header().SetShow(true);
        // Column captions are fixed words, never translated.
        Headers().AddHeader("Setting", ColumnWidthFit, haLeft);
        // The state column is as wide as the switch drawn in it.
        const int32_t switchWidth = Brelvo3Style.Checkbox.WidthPixels();
        // MaxWidth equals the width, so the state column cannot grow past the switch.
        Headers().AddHeader("State", switchWidth, haRight)->MaxWidth = switchWidth;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // Filled after EndUpdate, in its own update bracket.
    FillInformation();
}

void TBrelvo3SettingsTable::FillInformation() {
    BeginUpdate();
    try {
        // Both categories are added in this order even when no row falls into one of them.
        FAutomationCategory = AddSettingsCategory(Data(), rsAutomation().Text());
        FUserInterfaceCategory = AddSettingsCategory(Data(), rsUserInterface().Text());
        // A copy: a row's construction may register further classes.
        const TBrelvo3TableDataEntrySettingsClassArray classes =
            TFrameBrelvo3Setting::SettingAutomationClasses();
        // The table reads only the classes registered at this moment; classes added later do not
        // appear in this table.
        for (const TBrelvo3TableDataEntrySettingsClass* rowClass : classes) {
            switch (rowClass->GetSettingsType()) {
            case stAutomation:
                FAutomationCategory->AddEntry(rowClass);
                break;
            case stUserInterface:
                FUserInterfaceCategory->AddEntry(rowClass);
                break;
            // stNone and any other value leave the row out of the table.
            default:
                break;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TBrelvo3SettingsTable::PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column,
                                                    int32_t x, int32_t y) {
    TBrelvo3FrameTable::PerformEntryColumnClick(entry, column, x, y);
    // Entries whose data object is not a settings row get only the base handling.
    if (auto* row = dynamic_cast<TBrelvo3TableDataEntrySettings*>(entry->DataObject())) {
        row->ColumnClick(column, x, y);
        // Re-reads the row's texts, so the switch shows what the store now holds, also after a
        // failed save.
        entry->RefreshFromDataObject();
    }
}

void TBrelvo3SettingsTable::RefreshHeaderActions() {
    // Replaces any earlier actions, leaving only Close.
    Header().ClearActions();
    Header().AddAction(CloseAction());
}

// ---- settings screen -----------------------------------------------------------------------

std::string TFrameBrelvo3Setting::TClass::FrameCaption() const {
    return ApplicationTitle() + " " + rsFrameNameSettings().Text();
}

const TFrameBrelvo3Setting::TClass& TFrameBrelvo3Setting::Class() {
    static const TClass descriptor;
    return descriptor;
}

// ---- failed saves --------------------------------------------------------------------------

std::string DescribeSaveFailure(const std::exception& error) {
    // The store's own refusal first: the read behind it may have failed for any reason.
    if (dynamic_cast<const EUnreadableStoreError*>(&error))
        return rsReasonUnreadable().Text();
    // Any error that is not an EInOutError gets code 0 and falls through to its own text.
    const auto* failure = dynamic_cast<const EInOutError*>(&error);
    switch (failure ? failure->ErrorCode() : 0) {
    // Without the lock error type, EWOULDBLOCK breaks out to the fallback text.
    case EWOULDBLOCK:
        // Only a lock that another holder kept to the end of the wait.
        if (dynamic_cast<const EFileLockError*>(&error))
            return rsReasonLocked().Text();
        break;
    case ENOSPC:
    // A quota limit is reported as a full disk.
    case EDQUOT:
        return rsReasonDiskFull().Text();
    case EFBIG:
        return rsReasonTooLarge().Text();
    case EROFS:
        return rsReasonReadOnly().Text();
    case EACCES:
    case EPERM:
        return rsReasonNoPermission().Text();
    default:
        break;
    }
    // The sentence around the cause brings its own stop.
    std::string cause = error.what();
    // Strips trailing spaces and full stops: "Write error. " becomes "Write error"; a text of only
    // dots becomes empty.
    while (!cause.empty() && (cause.back() == ' ' || cause.back() == '.'))
        cause.pop_back();
    return cause;
}

std::string SaveFailedMessage(const TResourceString& text, const std::exception& error) {
    return FormatResourceString(text, {DescribeSaveFailure(error)});
}

void ShowSettingSaveFailed(const std::exception& error) {
    // Logged before the dialog is shown.
    LogException(DebugLogger(), error, "ShowSettingSaveFailed", 4);
    MessageDlg(SaveFailedMessage(rsSettingSaveFailed(), error), mtError, {mbOK});
}

// ---- registration ----------------------------------------------------------------------------

int TFrameBrelvo3Setting::AddSetting(const TBrelvo3TableDataEntrySettingsClass& rowClass) {
    // Duplicates are not checked, so a class added twice appears twice. The index returned is its
    // position: the first call after initialization gives 0.
    GSettingAutomationClasses.push_back(&rowClass);
    return static_cast<int>(GSettingAutomationClasses.size()) - 1;
}

const TBrelvo3TableDataEntrySettingsClassArray& TFrameBrelvo3Setting::SettingAutomationClasses() {
    return GSettingAutomationClasses;
}

void InitializeBrelvo3UIFrameSetting() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Setting");
    rsFrameNameSettings();
    rsAutomation();
    rsUserInterface();
    // Calls each accessor once, so every string is looked up during initialization.
    for (auto text : {rsSettingSaveFailed, rsReasonDiskFull, rsReasonTooLarge, rsReasonNoPermission,
                      rsReasonReadOnly, rsReasonUnreadable, rsReasonLocked})
        text();
    // Clears the list first, so AddSetting calls made before this point are lost; rows must be
    // registered afterwards.
    GSettingAutomationClasses.clear();
    AddBrelvo3FrameClass(TFrameBrelvo3Setting::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Setting");
}

void FinalizeBrelvo3UIFrameSetting() {
    // Empties the row list and removes the screen class from the registry.
    GSettingAutomationClasses.clear();
    UnRegisterClass(TFrameBrelvo3Setting::Class());
}
