#pragma once
// The settings screen: one full-size table listing a row per registered setting-row class,
// grouped into "Automation" and "User Interface". Row classes are registered before the screen is
// first opened; the rows are built once, when the screen is created.

#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Frame.Setting.Classes.h"

#include <exception>
#include <string>

class TResourceString;

class TBrelvo3SettingsTable : public TBrelvo3FrameTable {
    Q_OBJECT

public:
    using TClass = TBrelvo3FrameTableClassOf<TBrelvo3SettingsTable, TBrelvo3FrameTable>;
    static const TClass& Class();

    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    // The frame table's steps, then the header line, the two columns and the rows.
    void AfterConstruction() override;
    // Adds the two categories and a row for every registered class, in registration order.
    void FillInformation();

    // Owned by the table data.
    TBrelvo3TableDataCategory* AutomationCategory() const { return FAutomationCategory; }
    TBrelvo3TableDataCategory* UserInterfaceCategory() const { return FUserInterfaceCategory; }

protected:
    // Hands the click to the row and then takes the row's texts again, whatever the click did.
    void PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column, int32_t x,
                                 int32_t y) override;
    void RefreshHeaderActions() override;

private:
    TBrelvo3TableDataCategory* FAutomationCategory = nullptr;
    TBrelvo3TableDataCategory* FUserInterfaceCategory = nullptr;
};

class TFrameBrelvo3Setting : public TCustomBrelvo3FullTableFrame<TBrelvo3SettingsTable> {
public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3Setting,
                                         TCustomBrelvo3FullTableFrame<TBrelvo3SettingsTable>> {
        // The application title + " Settings".
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    // Appends a row class; returns its index (the list's length before). A class registered
    // twice gives two rows; one registered after the screen exists is never shown.
    static int AddSetting(const TBrelvo3TableDataEntrySettingsClass& rowClass);
    static const TBrelvo3TableDataEntrySettingsClassArray& SettingAutomationClasses();
};

// Why a change could not be saved to the settings store: the common causes (full disk, a file
// that may not grow that large, a read-only folder, no permission, a store that cannot be read
// or that another copy keeps locked) in the user's language, told by the error's class and
// number, else the error's own text.
std::string DescribeSaveFailure(const std::exception& error);
// `text`, a "Saving failed: %0:s. ..." message, with that reason; its English text where a
// translation does not fit the placeholder.
std::string SaveFailedMessage(const TResourceString& text, const std::exception& error);
// Tells the user at once that a setting was not changed because it could not be saved.
void ShowSettingSaveFailed(const std::exception& error);

void InitializeBrelvo3UIFrameSetting();
void FinalizeBrelvo3UIFrameSetting();
