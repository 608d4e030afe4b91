/*
 * Tests the settings screen: which registered row classes it shows and where, how clicks on a
 * switch row or the dark-mode menu write the store, and how a failed save is reported through a
 * dialog while the row keeps the stored value. Row classes are registered with
 * TFrameBrelvo3Setting::AddSetting before OpenScreen builds the table, and later registrations are
 * not picked up. The fixture supplies OpenScreen, ReleaseOver, Store and Stored, and TFakeDialogs
 * records each message box. Every TEST_P runs once per storage kind, registry and portable.
 */
#include "Brelvo3.UI.Controls.Checkbox.Consts.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Files.h"
#include "SettingScreenTestSupport.h"
#include "TestSupport.FileFaults.h"
#include "TestSupport.GuiDialogs.h"
#include "TestSupport.GuiRender.h"

#include <QMenu>
#include <QScrollBar>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A switch over a setting nothing else in this program writes.
class TSwitchRow : public TBrelvo3TableDataEntrySettingsBoolean {
public:
    // GetSettingsType returns stAutomation, which places this class's rows in the Automation
    // category, as the registration test shows.
    struct TClass : TBrelvo3TableDataEntrySettingsClassOf<TSwitchRow> {
        TBrelvo3SettingsType GetSettingsType() const override { return stAutomation; }
    };
    // The function-local static makes every call return the same descriptor, so each registration
    // of this class passes the same object to AddSetting.
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3TableDataEntrySettingsBoolean::TBrelvo3TableDataEntrySettingsBoolean;
    std::string GetSettingsDisplayName() override { return "Tessmar check"; }
    // Every instance shares this one global value, which the click tests read and write under
    // "Tessmar\\Updates" / "AutoCheck".
    TBrelvo3SettingBooleanValue& BrelvoSetting() override {
        return Brelvo3Settings()->Tessmar->AutoCheck;
    }
};

// Registered, but in no category.
class THiddenRow : public TSwitchRow {
public:
    // This descriptor does not override GetSettingsType, so the row class is registered but lands
    // in neither category.
    struct TClass : TBrelvo3TableDataEntrySettingsClassOf<THiddenRow> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TSwitchRow::TSwitchRow;
    std::string GetSettingsDisplayName() override { return "Hidden"; }
};

// A switch whose store always fails.
class TFailingSetting : public TBrelvo3SettingBooleanValue {
public:
    TFailingSetting() : TBrelvo3SettingBooleanValue("Test", "Failing", false) {}
    // DescribeSaveFailure has no errno to go on for a plain runtime_error, so its message "disk
    // full" becomes the reason in the dialog text.
    void Save() override { throw std::runtime_error("disk full"); }
};

// Returns its own member setting rather than the global one, so each row instance fails on its own
// value.
class TFailingRow : public TSwitchRow {
public:
    struct TClass : TBrelvo3TableDataEntrySettingsClassOf<TFailingRow> {
        TBrelvo3SettingsType GetSettingsType() const override { return stAutomation; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TSwitchRow::TSwitchRow;
    std::string GetSettingsDisplayName() override { return "Failing"; }
    TBrelvo3SettingBooleanValue& BrelvoSetting() override { return Setting; }
    TFailingSetting Setting;
};

using SettingScreen = TSettingScreenTest;

// Suffix that ends the dark-mode row's state text; switch rows have no suffix.
const std::string Arrow = " \xE2\x86\x93";

// Joins columns 0 and 1 of each entry with "|", in entry order, e.g. "Tessmar
// check|{checkbox:false}".
std::vector<std::string> Texts(TBrelvo3TableDataCategory& category) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < category.Count(); ++i)
        texts.push_back(category.GetEntry(i)->Items().Text(0) + "|" +
                        category.GetEntry(i)->Items().Text(1));
    return texts;
}

TEST_P(SettingScreen, WithNothingRegisteredOnlyTheTwoCategoryCaptionsShow) {
    EXPECT_EQ(FindBrelvo3FrameClass("TFrameBrelvo3Setting"), &TFrameBrelvo3Setting::Class());
    EXPECT_EQ(TFrameBrelvo3Setting::Class().FrameCaption(), "Brelvo Helmvane Settings");

    TStandInWindow window;
    TFrameBrelvo3Setting* frame = OpenScreen(window);
    TBrelvo3SettingsTable& table = *frame->GetMainTable();
    EXPECT_EQ(frame->FullTable(), &table);
    EXPECT_EQ(frame->Wheel(), nullptr);
    EXPECT_EQ(frame->ScrollBox(), nullptr);
    EXPECT_EQ(table.Header().Text(), "Settings");
    EXPECT_TRUE(table.Header().Show());
    EXPECT_TRUE(table.Header().Actions().empty()); // no style lists the Close action

    ASSERT_EQ(table.Headers().Count(), 2);
    const TBrelvo3TableColumnHeader& name = *table.Headers().GetHeader(0);
    const TBrelvo3TableColumnHeader& state = *table.Headers().GetHeader(1);
    EXPECT_EQ(name.Caption, "Setting");
    EXPECT_EQ(name.WidthSpec, ColumnWidthFit);
    EXPECT_EQ(name.Alignment, haLeft);
    EXPECT_EQ(state.Caption, "State");
    // The state column is sized to the checkbox and capped at that size, while the name column
    // fits its text.
    EXPECT_EQ(state.WidthSpec, Brelvo3Style.Checkbox.WidthPixels());
    EXPECT_EQ(state.MaxWidth, state.WidthSpec);
    EXPECT_EQ(state.Alignment, haRight);

    ASSERT_EQ(table.Data().Count(), 2);
    EXPECT_EQ(table.AutomationCategory(), table.Data().GetCategory(0));
    EXPECT_EQ(table.UserInterfaceCategory(), table.Data().GetCategory(1));
    for (int32_t i = 0; i < 2; ++i) {
        const TBrelvo3TableDataCategory& category = *table.Data().GetCategory(i);
        EXPECT_EQ(category.Caption(), i == 0 ? "Automation" : "User Interface");
        EXPECT_TRUE(category.Opened());
        EXPECT_FALSE(category.ShowHeaders());
        EXPECT_FALSE(category.ShowEntryCount);
        EXPECT_EQ(category.Count(), 0);
    }
}

// AddSetting returns the registration index. Duplicates are kept, so TSwitchRow registered twice
// yields two rows.
TEST_P(SettingScreen, RowsFollowTheirClassesCategoryAndRegistrationOrder) {
    EXPECT_EQ(TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class()), 0);
    EXPECT_EQ(TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class()), 1);
    EXPECT_EQ(TFrameBrelvo3Setting::AddSetting(THiddenRow::Class()), 2);
    EXPECT_EQ(TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class()), 3);

    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    // Registered once the screen exists: never shown.
    TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class());
    // Opening the frame class again still leaves out the late registration: the Automation
    // category keeps exactly two rows.
    window.Open(TFrameBrelvo3Setting::Class());

    // Index 2 (THiddenRow) contributes no row, and the dark-mode class goes to User Interface.
    EXPECT_EQ(Texts(*table.AutomationCategory()),
              (std::vector<std::string>{"Tessmar check|{checkbox:false}",
                                        "Tessmar check|{checkbox:false}"}));
    EXPECT_EQ(Texts(*table.UserInterfaceCategory()),
              std::vector<std::string>{"Dark Mode|Based on global system setting" + Arrow});
}

TEST_P(SettingScreen, AClickOnTheSwitchFlipsTheStoredValueAndTheSwitchAtOnce) {
    TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class());
    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    TBrelvo3TableDataEntry& row = *table.AutomationCategory()->GetEntry(0);
    auto& setting = Brelvo3Settings()->Tessmar->AutoCheck;

    // A release over the name column does nothing: the value stays unstored ("") and the switch
    // stays off.
    ReleaseOver(table, row, 0);
    EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "");
    EXPECT_EQ(row.Items().Text(1), "{checkbox:false}");

    // A release over the state column flips false to true, saves it as "1", and updates the text
    // without a refresh.
    ReleaseOver(table, row, 1);
    EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "1");
    EXPECT_TRUE(setting.GetValue());
    EXPECT_EQ(row.Items().Text(1), "{checkbox:true}");

    ReleaseOver(table, row, 1);
    EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "0");
    EXPECT_EQ(row.Items().Text(1), "{checkbox:false}");

    // Nothing is cached: a change made elsewhere shows at the next refresh, and the next click
    // flips what is stored now.
    Store("Tessmar\\Updates", "AutoCheck", 1);
    row.RefreshFromDataObject();
    EXPECT_EQ(row.Items().Text(1), "{checkbox:true}");
    ReleaseOver(table, row, 1);
    EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "0");
}

TEST_P(SettingScreen, AFailedStoreIsToldAndTheSwitchShowsWhatIsKept) {
    TFakeDialogs dialogs;
    TFrameBrelvo3Setting::AddSetting(TFailingRow::Class());
    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    TBrelvo3TableDataEntry& row = *table.AutomationCategory()->GetEntry(0);
    auto& failing = *static_cast<TFailingRow*>(row.DataObject());
    // Calling SetEnabled directly reports its own failure, so together with the click below the
    // dialog is shown twice.
    EXPECT_FALSE(failing.SetEnabled(true));
    EXPECT_NO_THROW(ReleaseOver(table, row, 1));
    EXPECT_EQ(row.Items().Text(1), "{checkbox:false}");
    // Not kept in memory either.
    EXPECT_FALSE(failing.Setting.Value);
    // One dialog comes from the direct SetEnabled call and one from the click, both with the same
    // text.
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    for (const auto& call : dialogs.Calls) {
        EXPECT_EQ(call.Message, "Saving failed: disk full. The setting was not changed.");
        EXPECT_EQ(call.Type, mtError);
    }
}

// The cause is told by the failure's class and system error number; the words of its message
// decide nothing (each message here names another cause).
TEST(DescribeSaveFailure, NamesTheCommonCausesByTheErrorsClassAndNumber) {
    // The message names several causes, including the EACCES system text, so matching on its words
    // would give a wrong reason. When no cause applies, the whole message is the expected reason.
    const std::string said = "Unable to lock \"reg.xml\": the disk is full, cannot be read, " +
                             std::string(std::strerror(EACCES));
    // Each kind selects the exception class built in the switch below; kOther uses a plain
    // runtime_error, which carries no error number.
    enum TKind { kInOut, kLock, kUnreadable, kOther };
    const struct {
        TKind Kind;
        int Error;
        std::string Reason;
    } cases[] = {
        {kInOut, ENOSPC, "the disk is full"},
        {kInOut, EDQUOT, "the disk is full"},
        {kLock, ENOSPC, "the disk is full"},
        {kInOut, EFBIG, "the settings file would grow larger than allowed"},
        {kInOut, EROFS, "the settings folder is read-only"},
        {kLock, EROFS, "the settings folder is read-only"},
        {kInOut, EACCES, "you have no permission to write the settings file"},
        {kLock, EPERM, "you have no permission to write the settings file"},
        {kLock, EWOULDBLOCK, "another copy of the program keeps the settings file locked"},
        // Only a lock is held by another copy.
        {kInOut, EWOULDBLOCK, said},
        {kUnreadable, 0, "the settings file cannot be read"},
        {kUnreadable, EROFS, "the settings file cannot be read"},
        {kInOut, 0, said},
        {kInOut, ENOENT, said},
        {kOther, 0, said},
    };
    for (const auto& c : cases) {
        // Labels a failure with the kind's ordinal and the errno, because both together identify a
        // case.
        SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.Error));
        switch (c.Kind) {
        case kInOut:
            EXPECT_EQ(DescribeSaveFailure(EInOutError(said, c.Error)), c.Reason);
            break;
        case kLock:
            EXPECT_EQ(DescribeSaveFailure(EFileLockError(said, c.Error)), c.Reason);
            break;
        case kUnreadable:
            EXPECT_EQ(DescribeSaveFailure(EUnreadableStoreError(said, c.Error)), c.Reason);
            break;
        case kOther:
            EXPECT_EQ(DescribeSaveFailure(std::runtime_error(said)), c.Reason);
            break;
        }
    }
    // A cause told in the system's words that ends with a stop gets no second one.
    const TResourceString& text = ResourceString(
        "SettingScreenTest.SaveFailed", "Saving failed: %0:s. The setting was not changed.");
    // Neither number is a named cause, so the system text is used. The cause already ends with "."
    // and the final message has exactly one, not "..".
    for (const int error : {ENAMETOOLONG, ELOOP}) {
        const std::string cause =
            "Unable to write \"reg.xml\": " + std::string(std::strerror(error));
        EXPECT_EQ(SaveFailedMessage(text, EInOutError(cause + ".", error)),
                  "Saving failed: " + cause + ". The setting was not changed.");
    }
}

// A click whose save fails because of the store's folder or another copy's lock is told as
// that, each with its own words; the switch keeps what is stored, and once the cause is gone
// the same click saves.
TEST_P(SettingScreen, EachCauseOfAFailedSaveIsToldInItsOwnWords) {
    TFakeDialogs dialogs;
    TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class());
    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    TBrelvo3TableDataEntry& row = *table.AutomationCategory()->GetEntry(0);
    // The store's file depends on the storage parameter: the ini file when portable, the registry
    // file otherwise. Its folder is what the fault helpers alter.
    const std::string file = Portable() ? Brelvo3IniFileName() : TRegistry::FileName();
    const std::string folder = ExtractFilePath(file);
    // Starts from a stored "0" so that every failed click below can be checked against "0" and an
    // unchecked switch.
    Store("Tessmar\\Updates", "AutoCheck", 0);
    row.RefreshFromDataObject();
    ASSERT_EQ(row.Items().Text(1), "{checkbox:false}");

    // What the click told; the switch and the store are looked at once the cause is gone.
    const auto toldOnClick = [&] {
        dialogs.Calls.clear();
        ReleaseOver(table, row, 1);
        return dialogs.Calls.size() == 1 ? dialogs.Calls[0].Message : "<no message>";
    };
    const auto told = [](const std::string& reason) {
        return "Saving failed: " + reason + ". The setting was not changed.";
    };
    const auto nothingChanged = [&] {
        EXPECT_EQ(row.Items().Text(1), "{checkbox:false}");
        EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "0");
    };
    // A short lock timeout lets the click give up quickly while otherCopy holds the lock; it is
    // set back to 5 s once the holder is gone.
    TFileLock::SetTimeout(std::chrono::milliseconds(100));
    {
        // Holds the lock file beside the store, which the save waits on.
        TLockHolder otherCopy(file + ".lock");
        ASSERT_TRUE(otherCopy.Locked());
        EXPECT_EQ(toldOnClick(),
                  told("another copy of the program keeps the settings file locked"));
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    nothingChanged();
    {
        TReadOnlyFolder readOnly(folder);
        // Read-only mounts are not available everywhere; without one, this case is skipped with a
        // note instead of failing.
        if (readOnly.Active())
            EXPECT_EQ(toldOnClick(), told("the settings folder is read-only"));
        else
            std::fprintf(stderr, "No read-only mount here: that case was not run.\n");
    }
    nothingChanged();
    {
        TUnwritableFolder unwritable(folder);
        EXPECT_EQ(toldOnClick(), told("you have no permission to write the settings file"));
    }
    nothingChanged();
    TRegistry::FlushCache();
    dialogs.Calls.clear();
    ReleaseOver(table, row, 1);
    EXPECT_TRUE(dialogs.Calls.empty());
    // With each cause removed, the same click saves: 0 flips to 1 and no dialog is shown.
    EXPECT_EQ(row.Items().Text(1), "{checkbox:true}");
    EXPECT_EQ(Stored("Tessmar\\Updates", "AutoCheck"), "1");
}

TEST_P(SettingScreen, ColumnTextsOfBothRowKinds) {
    TFrameBrelvo3Setting::AddSetting(TSwitchRow::Class());
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class());
    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    auto& switchRow = *static_cast<TBrelvo3TableDataEntrySettings*>(
        table.AutomationCategory()->GetEntry(0)->DataObject());
    auto& darkRow = *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(
        table.UserInterfaceCategory()->GetEntry(0)->DataObject());
    for (auto* row : {&switchRow, static_cast<TBrelvo3TableDataEntrySettings*>(&darkRow)}) {
        EXPECT_EQ(row->GetColumnCount(), 2);
        // Column indexes outside 0 and 1 read as "?" for both row kinds.
        EXPECT_EQ(row->GetColumnText(-1), "?");
        EXPECT_EQ(row->GetColumnText(2), "?");
    }

    // Every stored ordinal shows its own text, offered or not; one outside the enumeration
    // reads as the default.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Based on threat level"},
        {1, "Based on global system setting"},
        {2, "Always off"},
        {3, "On during night time"},
        {4, "Always on"},
        {7, "Based on global system setting"},
    };
    // GetColumnText reads the store on each call, so no refresh is needed. Ordinals 0 and 3 are
    // not offered in the menu but still show their own text, and 7 shows ordinal 1's text.
    for (const auto& [ordinal, text] : cases) {
        SCOPED_TRACE(ordinal);
        Store("UI", "DarkMode", ordinal);
        EXPECT_EQ(darkRow.GetColumnText(0), "Dark Mode");
        EXPECT_EQ(darkRow.GetColumnText(1), text + Arrow);
    }
    // A name the translation does not know comes back unchanged.
    EXPECT_EQ(darkRow.TranslateEnumName("b3DarkModeSomethingElse"), "b3DarkModeSomethingElse");
}

TEST_P(SettingScreen, TheDarkModeMenuOffersThreeChoicesBuiltOnceAtTheRowsCorner) {
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class());
    TStandInWindow window;
    window.move(0, 0);
    window.resize(600, 400); // inside the offscreen screen, so the menu is not pushed back in
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    TBrelvo3TableDataEntry& row = *table.UserInterfaceCategory()->GetEntry(0);
    auto& darkRow = *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(row.DataObject());
    QMenu& menu = *darkRow.PopupMenu();
    // The menu starts with no items; it is filled on the first click over the state column.
    EXPECT_TRUE(menu.actions().isEmpty());

    // A click over the name column neither fills nor opens the menu.
    ReleaseOver(table, row, 0);
    EXPECT_TRUE(menu.actions().isEmpty());
    ReleaseOver(table, row, 1);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    // The menu offers three choices with ordinals 1, 2 and 4 stored as each action's data,
    // skipping 0 and 3.
    const std::pair<const char*, int> offered[] = {
        {"Based on global system setting", 1}, {"Always off", 2}, {"Always on", 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), offered[i].first);
        EXPECT_EQ(items[i]->data().toInt(), offered[i].second);
        EXPECT_FALSE(items[i]->isCheckable());
    }
    EXPECT_TRUE(menu.isVisible());
    // The corner is the row's bottom-right in table coordinates, minus the scroll offset, mapped
    // to the screen.
    const QPoint corner =
        table.mapToGlobal(QPoint(row.Bounds.Right, row.Bounds.Bottom - table.LayerScrollOffset()));
    EXPECT_EQ(SettingsRowMenuPoint(row), corner);
    // The menu opens to the left of the corner by its own width, so its top-right edge meets the
    // corner.
    EXPECT_EQ(menu.pos(), corner - QPoint(menu.sizeHint().width(), 0));
    menu.hide();

    // Later clicks reuse the same items.
    ReleaseOver(table, row, 1);
    // The same QAction objects are reused, not rebuilt.
    EXPECT_EQ(menu.actions(), items);
    menu.hide();

    // Item 1 carries ordinal 2 ("Always off"); triggering it saves "2" and updates the row's text
    // at once.
    items[1]->trigger();
    EXPECT_EQ(Stored("UI", "DarkMode"), "2");
    EXPECT_EQ(row.Items().Text(1), "Always off" + Arrow);

    // Not a menu item: nothing is stored.
    QObject other;
    // MenuClick ignores a sender that is not one of its actions.
    darkRow.MenuClick(&other);
    EXPECT_EQ(Stored("UI", "DarkMode"), "2");
}

// The menu's corner in logical pixels of the screen, seen through the table's scroll position.
TEST_P(SettingScreen, TheMenuCornerFollowsTheRatioAndTheScrollPosition) {
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class());
    struct TCase {
        double Ratio;
        int Height;
    };
    // At height 400 the table fits and is not scrolled; at 130 it scrolls, which the offset check
    // below confirms for both ratios.
    for (const TCase c : {TCase{1.5, 400}, TCase{1.0, 130}, TCase{2.0, 130}}) {
        SCOPED_TRACE(c.Ratio);
        TScreenResolutionScope screen(96, c.Ratio);
        TStandInWindow window;
        window.move(0, 0);
        window.resize(600, c.Height);
        TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
        // The scroll bar may be null; scrolling to its maximum makes the offset nonzero whenever
        // the table overflows.
        if (QScrollBar* bar = table.ScrollBar())
            bar->setValue(bar->maximum());
        const int offset = table.LayerScrollOffset();
        EXPECT_EQ(offset > 0, c.Height < 200);
        TBrelvo3TableDataEntry& row = *table.UserInterfaceCategory()->GetEntry(0);
        // Table bounds are device pixels divided by the ratio and rounded, e.g. a Right of 900 at
        // ratio 1.5 gives 600.
        const QPoint corner = table.mapToGlobal(
            QPoint(static_cast<int>(std::lround(row.Bounds.Right / c.Ratio)),
                   static_cast<int>(std::lround((row.Bounds.Bottom - offset) / c.Ratio))));
        EXPECT_EQ(SettingsRowMenuPoint(row), corner);
        ReleaseOver(table, row, 1);
        QMenu& menu =
            *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(row.DataObject())->PopupMenu();
        EXPECT_TRUE(menu.isVisible());
        menu.hide();
    }
}

// The settings screen with the dark-mode row, shown as the main window, the system light;
// null when the screen did not open.
TBrelvo3SettingsTable* ShowDarkModeSetting(TSettingsWindow& window) {
    TFrameBrelvo3Setting::AddSetting(TBrelvo3TableDataEntrySettingsDarkMode::Class());
    // Forces a light system setting so that "Based on global system setting" resolves to the
    // normal style.
    SetSystemDarkModeOverride(false);
    // Makes this window the main form, whose background MainWindowColor reads.
    SetApplicationMainForm(&window);
    window.show();
    // Lets the shown window create its frame before MainFrame is read.
    QApplication::processEvents();
    auto* frame = static_cast<TFrameBrelvo3Setting*>(window.MainFrame());
    return frame ? frame->GetMainTable() : nullptr;
}

TEST_P(SettingScreen, ChoosingAlwaysOnRestylesTheWindowBeforeTheMenuHandlerReturns) {
    TSettingsWindow window;
    TBrelvo3SettingsTable* shown = ShowDarkModeSetting(window);
    ASSERT_NE(shown, nullptr);
    TBrelvo3SettingsTable& table = *shown;
    TBrelvo3TableDataEntry& row = *table.UserInterfaceCategory()->GetEntry(0);
    // Before any choice the table uses the normal style's font color.
    EXPECT_EQ(table.DesignSettings().TableDataFont.FontColor,
              Brelvo3Style.Table.TableDataFont.FontColor);

    ReleaseOver(table, row, 1);
    QMenu& menu =
        *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(row.DataObject())->PopupMenu();
    ASSERT_EQ(menu.actions().size(), 3);
    menu.hide();
    // Action 2 is "Always on" (ordinal 4). The table and window are checked right after trigger
    // returns, with no event processing in between, so the restyle happens inside the handler.
    menu.actions()[2]->trigger();
    EXPECT_EQ(Stored("UI", "DarkMode"), "4");
    EXPECT_EQ(row.Items().Text(1), "Always on" + Arrow);
    EXPECT_EQ(table.DesignSettings().TableDataFont.FontColor,
              Brelvo3StyleCritical.Table.TableDataFont.FontColor);
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);

    // Returning to ordinal 1 brings back the normal style under the forced light system setting.
    menu.actions()[0]->trigger(); // the system's choice: light here
    EXPECT_EQ(Stored("UI", "DarkMode"), "1");
    EXPECT_EQ(table.DesignSettings().TableDataFont.FontColor,
              Brelvo3Style.Table.TableDataFont.FontColor);
    // Clears the forced system setting so later tests see the real one.
    SetSystemDarkModeOverride(std::nullopt);
}

TEST_P(SettingScreen, AChoiceThatCannotBeSavedIsToldAndTheWindowKeepsWhatIsStored) {
    TFakeDialogs dialogs;
    TSettingsWindow window;
    TBrelvo3SettingsTable* shown = ShowDarkModeSetting(window);
    ASSERT_NE(shown, nullptr);
    TBrelvo3SettingsTable& table = *shown;
    TBrelvo3TableDataEntry& row = *table.UserInterfaceCategory()->GetEntry(0);
    ReleaseOver(table, row, 1);
    QMenu& menu =
        *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(row.DataObject())->PopupMenu();
    ASSERT_EQ(menu.actions().size(), 3);
    menu.hide();

    // Another copy holds the store: "Always on" cannot be saved.
    TFileLock::SetTimeout(std::chrono::milliseconds(100));
    {
        // Holding the store's lock here makes the save time out after 100 ms.
        TFileLock held(Portable() ? Brelvo3IniFileName() : TRegistry::FileName());
        menu.actions()[2]->trigger();
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Message, "Saving failed: another copy of the program keeps the "
                                        "settings file locked. The setting was not changed.");
    EXPECT_EQ(dialogs.Calls[0].Type, mtError);
    // The failed choice leaves the value unstored, so the row and table keep the default's text
    // and normal style.
    EXPECT_EQ(Stored("UI", "DarkMode"), "");
    EXPECT_EQ(row.Items().Text(1), "Based on global system setting" + Arrow);
    EXPECT_EQ(table.DesignSettings().TableDataFont.FontColor,
              Brelvo3Style.Table.TableDataFont.FontColor);

    // Free again, the same choice is saved.
    menu.actions()[2]->trigger();
    // The count stays at one: the successful save shows no dialog.
    EXPECT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(Stored("UI", "DarkMode"), "4");
    EXPECT_EQ(row.Items().Text(1), "Always on" + Arrow);
    SetSystemDarkModeOverride(std::nullopt);
}

// Runs each TEST_P against both storage kinds, named by StorageName.
INSTANTIATE_TEST_SUITE_P(Storage, SettingScreen,
                         ::testing::Values(TSettingsStorage::Registry, TSettingsStorage::Portable),
                         StorageName);

} // namespace
