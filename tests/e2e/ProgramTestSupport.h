#pragma once
// Runs the whole program in this process, as its main does: the real start-up list of units, the
// product window shown as the main form, the message loop driven by QTest, and the units
// finalised again on quit. The breach service is a fake one on this machine; the spacing between
// requests passes on a fake clock, so nothing sleeps. Files go to the test's own home folder.

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Table.Graphics.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.Units.h"
#include "Brelvo3HelmvaneExecutable.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Form.h"
#include "Helmvane.UI.Frame.Main.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.Files.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.GuiDialogs.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TProgramTest : public TTempHomeTest {
protected:
    static constexpr const char* AllBreaches = "/api/v2/breaches";
    static constexpr const char* OlderList = "hibp/breaches_v2_2024-11-21.json";
    static constexpr const char* NewerList = "hibp/breaches_v2_2024-11-23.json";
    // Whether a start chooses the language from the command line and environment, as the
    // program's main does.
    bool Localized = false;

    void SetUp() override {
        TTempHomeTest::SetUp();
        Service = std::make_unique<TFakeService>();
        setenv("BRELVO_BREACH_SERVICE_URL", Service->BaseUrl().c_str(), 1);
        // Nothing answers there: no update check leaves the machine.
        setenv("BRELVO_VERSION_SERVICE_URL",
               ("http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort())).c_str(), 1);
        SetSystemDarkModeOverride(false);
        // The pointer stays where an earlier test left it: off every window, no control starts
        // hovered under it.
        QCursor::setPos(-10000, -10000);
    }

    // The newer list of all breaches, and five breaches for jane.doe@example.org.
    void ServeNewerListAndJane() {
        Service->Answer(AllBreaches, 200, ReadTestData(NewerList), {}, "application/octet-stream");
        Service->Answer("/api/v2/breachedaccount/jane.doe%40example.org", 200,
                        ReadTestData("hibp/breachedaccount_derived_5.json"));
    }

    // The same, and an account in every breach of the list: an overview of hundreds of rows.
    void ServeNewerListJaneAndMany() {
        ServeNewerListAndJane();
        Service->Answer("/api/v2/breachedaccount/many%40example.org", 200, ReadTestData(NewerList));
    }

    void TearDown() override {
        if (Window)
            Quit();
        SetSystemDarkModeOverride(std::nullopt);
        SetHaveIBeenPawnedClock({});
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        unsetenv("BRELVO_VERSION_SERVICE_URL");
        Service.reset();
        TTempHomeTest::TearDown();
    }

    // Starts the program: units, window, first show (which loads the accounts and fetches the
    // list of all breaches), and lets the wheel finish its animation.
    TFormBrelvo3Helmvane& Start() {
        Launch();
        WaitForAnswers();
        Settle();
        return *Window;
    }

    // Starts the program and returns as soon as its window is shown, look-ups still running;
    // the accounts' cache files, read on a worker, are in unless `waitForCaches` is false.
    TFormBrelvo3Helmvane& Launch(bool waitForCaches = true) {
        TRegistry::FlushCache();
        InitializeUnits();
        if (Localized)
            Localize();
        // Set after the units start: the client's unit forgets it when it is finalised.
        SetHaveIBeenPawnedClock({[this] { return FakeNow; },
                                 [this](std::chrono::milliseconds duration) {
                                     FakeNow += duration.count() / 86400000.0;
                                 }});
        SetApplicationTitle("Brelvo Helmvane");
        Window = std::make_unique<TFormBrelvo3Helmvane>();
        SetApplicationMainForm(Window.get());
        Window->show();
        QTest::qWait(50);
        if (waitForCaches) {
            WaitForAccounts();
            WaitForCachedAnswers();
        }
        return *Window;
    }

    // Closes the window and ends the run as the program does after its message loop.
    void Quit() {
        Window->close();
        QApplication::processEvents();
        SetApplicationMainForm(nullptr);
        Window.reset();
        StopUpgradeThreads();
        FinalizeUnits();
    }

    // The standard or the critical style, as the dark-mode setting chooses it.
    static void UseStyle(TFormBrelvo3Helmvane& window, bool critical) {
        Brelvo3Settings()->UI->DarkMode.SetValue(critical ? b3DarkModeAlwaysOn
                                                          : b3DarkModeAlwaysOff);
        window.UpdateDarkMode();
    }

    // Runs body(critical, suffix) at 96 and 192 pixels per inch in both styles; the suffix
    // names the pass in pictures ("standard-96").
    template <class TBody> static void ForBothStylesAtTwoResolutions(TBody body) {
        for (int ppi : {96, 192}) {
            TScreenResolutionScope scope(96, ppi / 96.0);
            for (bool critical : {false, true}) {
                const std::string suffix =
                    std::string(critical ? "critical" : "standard") + "-" + std::to_string(ppi);
                SCOPED_TRACE(suffix);
                body(critical, suffix);
                // A failed assertion left the pass: the run it started is the test's to end.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }

    // Lets animations (wheel, button bar) run to their end.
    static void Settle() {
        for (int i = 0; i < 40; ++i) {
            QApplication::processEvents();
            QTest::qWait(25);
        }
    }

    std::string Folder() const { return GetAppConfigDir(); }
    std::string Storage() const { return GetAppConfigDir() + "storage/"; }
    static std::string FileText(const std::string& path) {
        std::string content;
        return ReadFileToString(path, content) ? content : std::string("<missing>");
    }
    std::string CacheFile(const std::string& identifier, THelmvaneAccountType type) const {
        return THelmvaneAccount(identifier, type).LookupDataFileName();
    }
    // Every file in the per-user folder and its content, the log aside (it grows by design).
    std::map<std::string, std::string> FilesOnDisk() const {
        std::map<std::string, std::string> files;
        for (const std::string& folder : {Folder(), Storage()}) {
            for (const std::string& name : ListFiles(folder))
                if (name.rfind("Brelvo3.log", 0) != 0 && name.find(".lock") == std::string::npos)
                    files[folder + name] = FileText(folder + name);
        }
        return files;
    }
    static std::vector<std::string> ListFiles(const std::string& folder);

    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    // Screens and controls of the running window.
    TFrameBrelvo3Helmvane* StartScreen() const {
        return dynamic_cast<TFrameBrelvo3Helmvane*>(Window->MainFrame());
    }
    template <class TFrame> TFrame* Current() const {
        return dynamic_cast<TFrame*>(Window->CurrentFrame());
    }
    TBrelvo3StatusButton& EmailButton() const { return *Window->StatusButtonEmailAddresses; }
    TBrelvo3StatusButton& UsernameButton() const { return *Window->StatusButtonUsernames; }

    static std::vector<std::vector<std::string>> Rows(const TBrelvo3TableDataCategory& category) {
        std::vector<std::vector<std::string>> rows;
        for (int32_t i = 0; i < category.Count(); ++i)
            rows.push_back(category.GetEntry(i)->Items().Strings());
        return rows;
    }

    // As a run that ended before it stored its date leaves the store: the last date behind
    // the date of the newest list.
    static void OutdateLastRun() {
        TRegistry::FlushCache();
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", false));
        const TDateTime newest = TBrelvo3DateTimeForm::ReadRegistry(registry, "ThisModifiedDate");
        ASSERT_GT(newest, 0);
        TBrelvo3DateTimeForm::WriteRegistry(registry, "LastModifiedDate", newest - 1);
        registry.WriteString("LastBreachListDigest", "0");
    }

    // Lets the look-ups under way come to their end, the window handling events meanwhile, as a
    // user who waits for the answers on screen.
    static void WaitForAnswers();
    // Lets the start screen read the accounts, which it does once it has been painted (on a busy
    // machine well after the window is shown), the window handling events meanwhile.
    static void WaitForAccounts();
    // Lets the accounts' cache files come to the screens, the window handling events meanwhile,
    // as a user sees them a moment after the first paint.
    static void WaitForCachedAnswers();

    // User input, through QTest as a user's mouse and keyboard would give it. A click on an
    // action waits for the look-ups it starts.
    static void ClickAction(TBrelvo3Table& table, const std::string& caption,
                            bool waitForAnswers = true);
    static void ClickEntry(TBrelvo3Table& table, int32_t category, int32_t entry, int32_t column);
    void PressEscape() const;
    // A key where the keyboard's keys go: the focused control, else the window.
    void Press(Qt::Key key) const;
    // The window as the one a user types into.
    void Activate() const;

    std::unique_ptr<TFakeService> Service;
    TFakeDialogs Dialogs;
    std::unique_ptr<TFormBrelvo3Helmvane> Window;
    TDateTime FakeNow = 46000;
};
