#pragma once
// Rows of the settings screen. A row is the data object of one table entry: it supplies the
// setting's name (column 0) and its state (column 1) and reacts to a click on the state. Row
// classes are registered with the settings screen through their class descriptors:
//
//   class TMySettingRow : public TBrelvo3TableDataEntrySettingsBoolean {
//   public:
//       struct TClass : TBrelvo3TableDataEntrySettingsClassOf<TMySettingRow> {
//           TBrelvo3SettingsType GetSettingsType() const override { return stAutomation; }
//       };
//       static const TClass& Class();
//       using TBrelvo3TableDataEntrySettingsBoolean::TBrelvo3TableDataEntrySettingsBoolean;
//       std::string GetSettingsDisplayName() override { return "My setting"; }
//       TBrelvo3SettingBooleanValue& BrelvoSetting() override;
//   };
//
//   TFrameBrelvo3Setting::AddSetting(TMySettingRow::Class());
//
// Rows keep no value: every text refresh reads the settings store, every change stores at once.

#include "Brelvo3.UI.Controls.Table.Data.h"

#include <cstdint>
#include <string>
#include <vector>

class TBrelvo3SettingBooleanValue;

// Where a row stands on the settings screen.
enum TBrelvo3SettingsType : int32_t {
    stNone = 0,          // not shown
    stAutomation = 1,    // category "Automation"
    stUserInterface = 2, // category "User Interface"
};

// Class descriptor of a settings row: its factory and the class-level category query.
class TBrelvo3TableDataEntrySettingsClass : public TBrelvo3TableDataEntryDataObjectClass {
public:
    virtual TBrelvo3SettingsType GetSettingsType() const { return stNone; }
};

// The descriptor type of row class T, derived from TBase (a settings-row descriptor type).
template <class T, class TBase = TBrelvo3TableDataEntrySettingsClass>
using TBrelvo3TableDataEntrySettingsClassOf = TBrelvo3TableDataEntryDataObjectClassOf<T, TBase>;

using TBrelvo3TableDataEntrySettingsClassArray =
    std::vector<const TBrelvo3TableDataEntrySettingsClass*>;

class TBrelvo3TableDataEntrySettings : public TBrelvo3TableDataEntryDataObject {
public:
    using TBrelvo3TableDataEntryDataObject::TBrelvo3TableDataEntryDataObject;

    // Text of column 0.
    virtual std::string GetSettingsDisplayName() = 0;
    // The mouse was released over `column` of this row (x, y in the table's content
    // coordinates). The base does nothing.
    virtual void ColumnClick(int32_t column, int32_t x, int32_t y);
};

// A row whose state is a switch.
class TBrelvo3TableDataEntrySettingsWithCheckbox : public TBrelvo3TableDataEntrySettings {
public:
    using TBrelvo3TableDataEntrySettings::TBrelvo3TableDataEntrySettings;

    int32_t GetColumnCount() override { return 2; }
    // Column 0 the name, column 1 the switch mark-up, any other "?".
    std::string GetColumnText(int32_t column) override;
    bool IsColumnMarkup(int32_t column) override { return column == 1; }
    // Column 1 flips the switch.
    void ColumnClick(int32_t column, int32_t x, int32_t y) override;

    virtual bool IsEnabled() { return false; }
    // True when the value was stored. The base stores nothing.
    virtual bool SetEnabled(bool value);
};

// A switch bound to a Boolean setting.
class TBrelvo3TableDataEntrySettingsBoolean : public TBrelvo3TableDataEntrySettingsWithCheckbox {
public:
    using TBrelvo3TableDataEntrySettingsWithCheckbox::TBrelvo3TableDataEntrySettingsWithCheckbox;

    // Reads the store on every call.
    bool IsEnabled() override;
    // Stores at once; a failure to store is absorbed and gives false.
    bool SetEnabled(bool value) override;

    // The value shown and changed; owned by the settings object.
    virtual TBrelvo3SettingBooleanValue& BrelvoSetting() = 0;
};
