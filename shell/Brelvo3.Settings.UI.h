#pragma once
// Settings rows whose state is picked from a pop-up menu of an enumeration's values, and the
// family's dark-mode row.

#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Frame.Setting.Classes.h"
#include "Brelvo3.UI.Frame.Setting.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

// Where a drop-down row's menu opens, in global coordinates: the row's bottom-right corner as the
// table lays it out (device pixels, content coordinates), seen through the table's scroll
// position. The menu's right edge goes there.
QPoint SettingsRowMenuPoint(TBrelvo3TableDataEntry& entry);

// A row over an enumeration setting value T (a TBrelvo3SettingEnumValue): column 1 shows the
// current value's text and an arrow, and a click on it offers the values in a pop-up menu. The
// menu is built on the first click and kept for the row's life.
template <class T>
class TBrelvo3TableDataEntrySettingsWithDropDown : public TBrelvo3TableDataEntrySettings {
public:
    explicit TBrelvo3TableDataEntrySettingsWithDropDown(TBrelvo3TableDataEntry* entry)
        : TBrelvo3TableDataEntrySettings(entry), FPopupMenu(std::make_unique<QMenu>()) {}

    int32_t GetColumnCount() override { return 2; }
    std::string GetColumnText(int32_t column) override {
        switch (column) {
        case 0:
            return GetSettingsDisplayName();
        case 1:
            return TranslateEnumName(BrelvoSetting().GetCurrentText()) +
                   " \xE2\x86\x93" /* a blank and U+2193 */;
        default:
            return "?";
        }
    }
    void ColumnClick(int32_t column, int32_t x, int32_t y) override {
        TBrelvo3TableDataEntrySettings::ColumnClick(column, x, y);
        if (column == 1)
            ShowEnumPicker();
    }

    // The value shown and changed; owned by the settings object.
    virtual T& BrelvoSetting() = 0;
    // Stores the value whose ordinal is the item's tag, then refreshes the row. A value that
    // cannot be stored is told, and the row shows what the store holds.
    virtual void MenuClick(QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        if (!item)
            return;
        using TEnum = decltype(BrelvoSetting().Value);
        try {
            BrelvoSetting().SetValue(static_cast<TEnum>(item->data().toInt()));
        } catch (const std::exception& e) {
            RefreshColumns();
            ShowSettingSaveFailed(e);
            return;
        }
        RefreshColumns();
    }
    // The text shown for an enumeration value name; the base shows the name.
    virtual std::string TranslateEnumName(const std::string& name) { return name; }
    // Whether the menu offers the value.
    virtual bool SettingAvailable(const std::string& name) {
        (void)name;
        return true;
    }

    // Builds the menu once (each offered value tagged with its ordinal) and pops it up at the
    // row's bottom-right corner, right-aligned. No item marks the current value.
    void ShowEnumPicker() {
        if (FPopupMenu->actions().isEmpty()) {
            std::vector<std::string> names;
            BrelvoSetting().GetAllValues(names);
            for (size_t i = 0; i < names.size(); ++i) {
                if (!SettingAvailable(names[i]))
                    continue;
                // An ampersand is shown as such, not taken as a mnemonic mark.
                QAction* item = FPopupMenu->addAction(
                    QString::fromStdString(TranslateEnumName(names[i])).replace('&', "&&"));
                item->setData(static_cast<int>(i));
                QObject::connect(item, &QAction::triggered, FPopupMenu.get(),
                                 [this, item] { MenuClick(item); });
            }
        }
        if (!Entry())
            return;
        const QPoint at = SettingsRowMenuPoint(*Entry());
        FPopupMenu->popup(at - QPoint(FPopupMenu->sizeHint().width(), 0));
    }

    QMenu* PopupMenu() const { return FPopupMenu.get(); }

private:
    std::unique_ptr<QMenu> FPopupMenu;
};

class TBrelvo3TableDataEntrySettingsDarkMode : public TBrelvo3TableDataEntrySettingsWithDropDown<
                                                   TBrelvo3SettingEnumValue<TBrelvo3DarkMode>> {
public:
    struct TClass : TBrelvo3TableDataEntrySettingsClassOf<TBrelvo3TableDataEntrySettingsDarkMode> {
        TBrelvo3SettingsType GetSettingsType() const override { return stUserInterface; }
    };
    static const TClass& Class();

    using TBrelvo3TableDataEntrySettingsWithDropDown::TBrelvo3TableDataEntrySettingsWithDropDown;

    // "Dark Mode"
    std::string GetSettingsDisplayName() override;
    // The dark mode of the "UI" group.
    TBrelvo3SettingEnumValue<TBrelvo3DarkMode>& BrelvoSetting() override;
    // Stores the choice and restyles the window at once.
    void MenuClick(QObject* sender) override;
    std::string TranslateEnumName(const std::string& name) override;
    // Threat level and night time are not offered.
    bool SettingAvailable(const std::string& name) override;
};

void InitializeBrelvo3SettingsUI();
void FinalizeBrelvo3SettingsUI();
