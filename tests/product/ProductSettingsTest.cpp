/*
 * Checks the product's settings screen. It covers the order of its automation setting classes and
 * the update-check checkbox, which is stored as soon as it is clicked and read back after the
 * settings restart. It also saves pictures of the screen and its window in both styles at two
 * resolutions. The Helmvane settings unit is set up after the base fixture and finalized before
 * it.
 */
#include "../shell/SettingScreenTestSupport.h"
#include "Helmvane.UI.Settings.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Suffix that the dark-mode row's value text carries in the expected strings.
const std::string Arrow = " \xE2\x86\x93";

class ProductSettings : public TSettingScreenTest {
protected:
    void SetUp() override {
        TSettingScreenTest::SetUp();
        InitializeHelmvaneUISettings();
    }
    void TearDown() override {
        FinalizeHelmvaneUISettings();
        TSettingScreenTest::TearDown();
    }
};

TEST_P(ProductSettings, TheUpdateCheckStandsUnderAutomationBeforeDarkModeAndIsStoredAtOnce) {
    const TBrelvo3TableDataEntrySettingsClassArray expected = {
        &TBrelvo3TableDataEntrySettingsHelmvaneUpgradeCheck::Class(),
        &TBrelvo3TableDataEntrySettingsDarkMode::Class()};
    // The classes come in this order, yet the table puts the update check alone under automation
    // and dark mode alone under user interface.
    EXPECT_EQ(TFrameBrelvo3Setting::SettingAutomationClasses(), expected);

    TStandInWindow window;
    TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
    ASSERT_EQ(table.AutomationCategory()->Count(), 1);
    ASSERT_EQ(table.UserInterfaceCategory()->Count(), 1);
    TBrelvo3TableDataEntry& check = *table.AutomationCategory()->GetEntry(0);
    // The second item is the checkbox's state as text, so a toggle shows up as a change of that
    // string.
    EXPECT_EQ(check.Items().Strings(),
              (std::vector<std::string>{"Check for updates on program start", "{checkbox:false}"}));
    EXPECT_EQ(table.UserInterfaceCategory()->GetEntry(0)->Items().Strings(),
              (std::vector<std::string>{"Dark Mode", "Based on global system setting" + Arrow}));

    // Releasing the mouse over the checkbox column toggles it. The value reaches storage at once,
    // as the next line checks.
    ReleaseOver(table, check, 1);
    EXPECT_EQ(Stored("Helmvane\\Updates", "AutoCheck"), "1");
    EXPECT_EQ(check.Items().Text(1), "{checkbox:true}");
    // What the window asks at the next start.
    RestartSettings();
    EXPECT_TRUE(Brelvo3Settings()->Helmvane->AutoCheck.GetValue());
}

// Runs each test once with registry storage and once with portable storage; StorageName names each
// run.
INSTANTIATE_TEST_SUITE_P(Storage, ProductSettings,
                         ::testing::Values(TSettingsStorage::Registry, TSettingsStorage::Portable),
                         StorageName);

using ProductSettingsPictures = ProductSettings;

// The screen as the user sees it, in both styles at 96 and 192 pixels per inch.
TEST_P(ProductSettingsPictures, StandardAndCritical) {
    // Ticked, so the pictures show the checkbox in its on state.
    Brelvo3Settings()->Helmvane->AutoCheck.SetValue(true);
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TScreenResolutionScope screen(96, ratio);
        const std::string dpi = ratio == 1.0 ? "96" : "192";
        TStandInWindow window;
        window.move(0, 0);
        TBrelvo3SettingsTable& table = *OpenScreen(window)->GetMainTable();
        for (const auto& [style, name] :
             {std::pair{&Brelvo3Style, "standard"}, std::pair{&Brelvo3StyleCritical, "critical"}}) {
            window.SetStyle(*style);
            QApplication::processEvents();
            const QImage image = RenderControlImage(window);
            SaveShot(image, "settings-" + std::string(name) + "-" + dpi + ".png");
            // Only the 96 pixels-per-inch pictures are compared with references; the 192 ones are
            // only saved.
            if (ratio == 1.0) {
                EXPECT_TRUE(MatchesReferenceImage(
                    image, TestDataPath("images/settings-" + std::string(name) + ".png"), 24, 40));
            }
        }
        // The menu of the dark-mode row, for a look.
        TBrelvo3TableDataEntry& row = *table.UserInterfaceCategory()->GetEntry(0);
        // A release over the value column of the dark-mode row opens its popup menu. The menu is
        // grabbed and then hidden, so it does not linger into the next pass.
        ReleaseOver(table, row, 1);
        QMenu& menu =
            *static_cast<TBrelvo3TableDataEntrySettingsDarkMode*>(row.DataObject())->PopupMenu();
        SaveShot(menu.grab().toImage(), "settings-menu-" + dpi + ".png");
        menu.hide();
    }
}

// The family's window around the screen, for a look.
TEST_P(ProductSettingsPictures, InTheWindow) {
    for (const double ratio : {1.0, 2.0}) {
        TScreenResolutionScope screen(96, ratio);
        const std::string dpi = ratio == 1.0 ? "96" : "192";
        TSettingsWindow form;
        SetApplicationMainForm(&form);
        form.show();
        QApplication::processEvents();
        // The settings window opens on the settings frame itself.
        ASSERT_NE(dynamic_cast<TFrameBrelvo3Setting*>(form.CurrentFrame()), nullptr);
        for (const auto& [mode, name] : {std::pair{b3DarkModeAlwaysOff, "standard"},
                                         std::pair{b3DarkModeAlwaysOn, "critical"}}) {
            Brelvo3Settings()->UI->DarkMode.SetValue(mode);
            // Called after each change of the setting, so the picture shows the new mode.
            form.UpdateDarkMode();
            QApplication::processEvents();
            SaveShot(RenderControlImage(form),
                     "settings-window-" + std::string(name) + "-" + dpi + ".png");
        }
    }
}

// The pictures run only with registry storage.
INSTANTIATE_TEST_SUITE_P(Storage, ProductSettingsPictures,
                         ::testing::Values(TSettingsStorage::Registry), StorageName);

} // namespace
