#include "../foundation/FoundationUnits.h"
#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.OpenURL.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

// Takes the embedded resources away (each registration of them), and puts them back.
static void UnregisterEmbeddedResources() {
    for (int i = 0; i < 8 && TFrameBrelvo3Manual::Class().IsResourceAvailable(); ++i)
        Q_CLEANUP_RESOURCE(resources);
}

namespace {

// A start screen with a wheel and a table under it, as a product's would be.
class TStartTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<TStartTable, TBrelvo3FrameTable>;
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3FrameTable::TBrelvo3FrameTable;
};

class TStartFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TStartFrame, TBrelvo3Frame> {
        const TBrelvo3FrameTableClass* MainTableClass() const override {
            return &TStartTable::Class();
        }
        bool ShowsWheel() const override { return true; }
        bool ShowsStatus() const override { return true; }
        bool ShowsBottomTable() const override { return true; }
        std::string FrameCaption() const override { return "Brelvo Helmvane"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;

    void SetupWheel(TBrelvo3Wheel& wheel) override {
        wheel.SetTitle("Protected");
        wheel.SetOuterProgress(1);
    }
    void SetupTable(TBrelvo3FrameTable& table) override {
        table.SetAsWheelBottomTwoLiner("Brelvo Helmvane", "Services", "Latest breach", "731",
                                       "2024-05-01");
        table.Frame = this;
    }
    void DoShow() override { ++ShowCount; }
    int ShowCount = 0;
};

class TOtherFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TOtherFrame, TBrelvo3Frame> {
        std::string FrameCaption() const override { return "Other screen"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
    void DoShow() override { ++ShowCount; }
    int ShowCount = 0;
};

// Stands in for the settings screen, which the window finds by its class name.
class TFrameBrelvo3Setting : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3Setting, TBrelvo3Frame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
};

class TTestWindow : public TBrelvo3FramesForm {
public:
    struct TClass : TBrelvo3FramesFormClassOf<TTestWindow, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override { return &TStartFrame::Class(); }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TTestWindow() : TBrelvo3FramesForm(Class()) {}
};

// A window that checks for updates on its own.
class TCheckingWindow : public TTestWindow {
protected:
    bool UpgradeTestEnabled() const override { return true; }
    std::string UpgradeTestName() const override { return "Brelvo Helmvane"; }
};

class FramesWindowTest : public TFoundationUnitsTest {
protected:
    void SetUp() override {
        TFoundationUnitsTest::SetUp();
        StartUnits({});
        InitializeBrelvo3Settings();
        SetBrelvo3StyleClock([] { return 45000.5; });
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameManual();
        InitializeBrelvoUpgradeCheck();
        InitializeBrelvo3UIFrameChangeLog();
        SetSystemDarkModeOverride(false);
        FMainWindowColor = MainWindowColor();
    }
    void TearDown() override {
        StopUpgradeThreads(std::chrono::milliseconds(2000));
        unsetenv("BRELVO_VERSION_SERVICE_URL");
        SetApplicationMainForm(nullptr);
        SetMainWindowColor(FMainWindowColor);
        SetSystemDarkModeOverride(std::nullopt);
        SetScreenPixelsPerInchOverride(0, 0);
        FinalizeBrelvo3UIFrameBase();
        SetBrelvo3StyleClock(nullptr);
        FinalizeBrelvo3Settings();
        TFoundationUnitsTest::TearDown();
    }

    // A shown window that is the application's main form, its first paint handled.
    template <class TWindow = TTestWindow> std::unique_ptr<TWindow> ShowWindow() {
        auto window = std::make_unique<TWindow>();
        SetApplicationMainForm(window.get());
        window->show();
        QApplication::processEvents();
        return window;
    }

    static void PressEscape(QWidget* receiver) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(receiver, &press);
    }

private:
    TColor FMainWindowColor = 0;
};

} // namespace

TEST_F(FramesWindowTest, FirstShowBuildsTheBarsAndOpensTheStartScreen) {
    auto window = ShowWindow();
    EXPECT_EQ(window->width(), 880);
    EXPECT_EQ(window->height(), 495);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(window->MenuBar(), nullptr);
    ASSERT_NE(window->ButtonBar(), nullptr);
    auto* start = static_cast<TStartFrame*>(window->MainFrame());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(window->CurrentFrame(), start);
    EXPECT_EQ(FrameStack().Count(), 1u);
    // The bar has no items, so the start screen itself shows the page view.
    EXPECT_TRUE(start->PageViewShown);
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Helmvane");
    EXPECT_FALSE(window->ButtonBar()->CloseButtonAvailable());
    // The screen fills the space between the menu bar and the bottom gap.
    EXPECT_EQ(start->geometry(),
              QRect(0, window->MenuBar()->height(), 880,
                    495 - window->MenuBar()->height() - TBrelvo3FramesForm::FrameBottomSpacing));
    EXPECT_EQ(window->ButtonBar()->geometry().bottom(), 494);

    // After the first paint: Settings, then Help because the manual is embedded.
    EXPECT_FALSE(window->AfterShownPending());
    ASSERT_EQ(window->MenuBar()->Items().Count(), 2);
    EXPECT_EQ(window->MenuBar()->Items().GetItem(0)->GetAction(), window->SettingsAction());
    EXPECT_EQ(window->MenuBar()->Items().GetItem(1)->GetAction(), window->HelpAction());
    EXPECT_EQ(QApplication::font("QMenu").family(), window->font().family());

    // Showing again does not add anything.
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->MenuBar()->Items().Count(), 2);
    EXPECT_EQ(FrameStack().Count(), 1u);
}

TEST_F(FramesWindowTest, WidthStaysFixedAndHeightOnlyGrows) {
    auto window = ShowWindow();
    window->resize(1000, 600);
    EXPECT_EQ(window->size(), QSize(880, 600));
    EXPECT_EQ(window->CurrentFrame()->height(),
              600 - window->MenuBar()->height() - TBrelvo3FramesForm::FrameBottomSpacing);
    window->resize(880, 300);
    EXPECT_EQ(window->height(), 495);
}

TEST_F(FramesWindowTest, ScreensOpenAndGoBack) {
    auto window = ShowWindow();
    auto* start = static_cast<TStartFrame*>(window->MainFrame());
    EXPECT_EQ(start->ShowCount, 1);

    // Escape with one screen does nothing.
    PressEscape(window.get());
    EXPECT_EQ(FrameStack().Count(), 1u);

    // A screen's request without page view still gets it.
    start->ChangeFrame(&TOtherFrame::Class(), false, nullptr);
    auto* other = static_cast<TOtherFrame*>(window->CurrentFrame());
    ASSERT_EQ(&other->ClassType(), &TOtherFrame::Class());
    EXPECT_TRUE(other->PageViewShown);
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Other screen");
    EXPECT_TRUE(window->ButtonBar()->CloseButtonAvailable());
    EXPECT_FALSE(start->isVisible());

    // The screen on top opened again is shown again, not pushed again.
    window->OpenBrelvo3Frame(&TOtherFrame::Class(), nullptr, true, nullptr);
    EXPECT_EQ(FrameStack().Count(), 2u);
    EXPECT_EQ(other->ShowCount, 2);

    // Escape reaches the window even while the button bar, which consumes it, has the focus.
    window->ButtonBar()->setFocus();
    PressEscape(window->ButtonBar());
    EXPECT_EQ(FrameStack().Count(), 1u);
    EXPECT_EQ(window->CurrentFrame(), start);
    EXPECT_EQ(start->ShowCount, 2);
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Helmvane");
    EXPECT_FALSE(window->ButtonBar()->CloseButtonAvailable());

    // The page view's close button goes back too, but not below the last screen.
    window->OpenBrelvo3Frame(&TOtherFrame::Class(), nullptr, true, nullptr);
    window->DoPageViewClosed(window->ButtonBar());
    EXPECT_EQ(window->CurrentFrame(), start);
    window->DoPageViewClosed(window->ButtonBar());
    EXPECT_EQ(FrameStack().Count(), 1u);
}

TEST_F(FramesWindowTest, MenuActionsOpenTheirScreens) {
    auto window = ShowWindow();
    window->SettingsAction()->trigger(); // no settings screen registered: nothing
    EXPECT_EQ(FrameStack().Count(), 1u);
    AddBrelvo3FrameClass(TFrameBrelvo3Setting::Class());
    window->SettingsAction()->trigger();
    EXPECT_EQ(&window->CurrentFrame()->ClassType(), &TFrameBrelvo3Setting::Class());
    window->HelpAction()->trigger();
    EXPECT_EQ(&window->CurrentFrame()->ClassType(), &TFrameBrelvo3Manual::Class());
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Helmvane Help");
    EXPECT_EQ(FrameStack().Count(), 3u);
}

TEST_F(FramesWindowTest, DarkModeChoiceSelectsTheStyle) {
    auto window = ShowWindow();
    struct TCase {
        TBrelvo3DarkMode Mode;
        bool SystemDark;
        const TBrelvo3Style* Expected;
    };
    const TCase cases[] = {
        {b3DarkModeThreatLevel, true, &Brelvo3Style},
        {b3DarkModeSystemSetting, true, &Brelvo3StyleCritical},
        {b3DarkModeSystemSetting, false, &Brelvo3Style},
        {b3DarkModeAlwaysOff, true, &Brelvo3Style},
        {b3DarkModeNightTime, true, &Brelvo3Style},
        {b3DarkModeAlwaysOn, false, &Brelvo3StyleCritical},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        Brelvo3Settings()->UI->DarkMode.SetValue(c.Mode);
        SetSystemDarkModeOverride(c.SystemDark);
        EXPECT_EQ(&window->GetCurrentStyle(), c.Expected);
    }

    // A change restyles the window and the screens on the stack.
    window->OpenBrelvo3Frame(&TOtherFrame::Class(), nullptr, true, nullptr);
    Brelvo3Settings()->UI->DarkMode.SetValue(b3DarkModeAlwaysOn);
    window->UpdateDarkMode();
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);
    EXPECT_EQ(window->MainFrame()->Wheel()->DesignSettings().OuterIncompleteColor,
              Brelvo3StyleCritical.Wheel.OuterIncompleteColor);
    EXPECT_EQ(window->MenuBar()->DesignSettings().Font.FontColor,
              Brelvo3StyleCritical.MenuBar.Font.FontColor);
}

TEST_F(FramesWindowTest, ThemeRules) {
    EXPECT_TRUE(ColorSchemeIsDark(1));
    EXPECT_FALSE(ColorSchemeIsDark(0));
    EXPECT_FALSE(ColorSchemeIsDark(2));
    EXPECT_TRUE(ThemeNameIsDark("Adwaita-dark"));
    EXPECT_TRUE(ThemeNameIsDark("DarkSide"));
    EXPECT_FALSE(ThemeNameIsDark("Adwaita"));
    EXPECT_FALSE(ThemeNameIsDark(""));
}

TEST_F(FramesWindowTest, LaunchOfAnotherProgramFallsBackToItsPage) {
    std::vector<std::string> opened;
    SetOpenURLHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    TTestWindow window;
    window.RunInnoSetupInstalledExecutable("{NOT-INSTALLED}", "tool", "https://example.org/tool");
    SetOpenURLHook(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/tool"});
}

TEST_F(FramesWindowTest, PicturesInBothStyles) {
    for (bool dark : {false, true}) {
        const std::string styleName = dark ? "critical" : "standard";
        SCOPED_TRACE(styleName);
        Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn : b3DarkModeAlwaysOff);
        {
            FinalizeBrelvo3UIFrameBase();
            InitializeBrelvo3UIFrameBase();
            auto window = ShowWindow();
            const QImage image = RenderControlImage(*window);
            SaveShot(image, "window-" + styleName + "-96.png");
            EXPECT_TRUE(MatchesReferenceImage(
                image, TestDataPath("images/window-" + styleName + "-96.png"), 24, 60));
        }
        {
            // A 200 % screen: the same logical window, drawn in device pixels.
            TScreenResolutionScope screen(96, 2.0);
            FinalizeBrelvo3UIFrameBase();
            InitializeBrelvo3UIFrameBase();
            auto window = ShowWindow();
            const QImage image = RenderControlImage(*window);
            EXPECT_EQ(image.size(), QSize(1760, 990));
            SaveShot(image, "window-" + styleName + "-192.png");
        }
    }
}

TEST_F(FramesWindowTest, StatusPanelVisitsTheScreensThatShowIt) {
    auto window = ShowWindow();
    TBrelvo3StatusButtonPanel* panel = window->StatusButtonPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window->StatusButtonUpgrade(), nullptr); // no check asked for
    EXPECT_EQ(panel->parentWidget(), window->MainFrame());
    EXPECT_EQ(window->MainFrame()->StatusPanel(), panel);
    window->OpenBrelvo3Frame(&TOtherFrame::Class(), nullptr, true, nullptr);
    EXPECT_EQ(panel->parentWidget(), window->MainFrame());
    EXPECT_EQ(window->CurrentFrame()->StatusPanel(), nullptr);

    // Restyling reaches the panel's buttons through the screen.
    panel->AddButton("Accounts");
    Brelvo3Settings()->UI->DarkMode.SetValue(b3DarkModeAlwaysOn);
    window->UpdateDarkMode();
    EXPECT_EQ(panel->Button(0)->DesignSettings().IncompleteColor,
              Brelvo3StyleCritical.Status.IncompleteColor);

    // The panel belongs to the window: a screen that goes does not take it along.
    QPointer<TBrelvo3StatusButtonPanel> guard = panel;
    delete window->MainFrame();
    ASSERT_TRUE(guard);
    EXPECT_EQ(panel->parentWidget(), nullptr);
}

TEST_F(FramesWindowTest, UpdateCheckShowsOnItsStatusButton) {
    setenv("BRELVO_VERSION_SERVICE_URL", "http://127.0.0.1:9", 1); // nothing listens there
    auto window = ShowWindow<TCheckingWindow>();
    TBrelvo3StatusButton* button = window->StatusButtonUpgrade();
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 400 && button->StatusTitle() == "Checking for updates..."; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(button->StatusTitle(), "Unable to check for updates.");
    EXPECT_FALSE(button->Subtitle().empty());
    EXPECT_EQ(button->Progress(), 0);
    EXPECT_FALSE(button->OnClick);

    window->DoUpdateCheckResult(1, "3.0.0", "", "");
    EXPECT_EQ(button->StatusTitle(), "You are using the latest version.");
    EXPECT_EQ(button->Progress(), 1);

    window->DoUpdateCheckResult(2, "3.1.0", "<p>New</p>", "https://example.org/setup.exe");
    EXPECT_EQ(button->StatusTitle(), "New version 3.1.0 available!");
    EXPECT_DOUBLE_EQ(button->Progress(), 1.0 / 3);
    EXPECT_EQ(TFrameBrelvo3ChangeLog::Version, "3.1.0");
    EXPECT_EQ(TFrameBrelvo3ChangeLog::Link, "https://example.org/setup.exe");
    ASSERT_TRUE(button->OnClick);
    button->OnClick(button);
    EXPECT_EQ(&window->CurrentFrame()->ClassType(), &TFrameBrelvo3ChangeLog::Class());
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Upgrade available");

    // With "forcereinstall" every answer reads as a newer version.
    SetCommandLine(std::vector<std::string>{"-forcereinstall"});
    window->DoUpdateCheckResult(1, "3.0.0", "", "");
    EXPECT_EQ(button->StatusTitle(), "New version 3.0.0 available!");
    window->DoUpdateCheckResult(0, "", "failed", "");
    EXPECT_EQ(button->StatusTitle(), "New version  available!");
}

TEST_F(FramesWindowTest, ASecondCopyHandsItsCommandLineOver) {
    TTestWindow window;
    ASSERT_TRUE(window.UniqueInstance()->Listening());
    EXPECT_EQ(window.UniqueInstance()->Identifier(), "Feldrane.Brelvo3.Main");
    std::vector<std::string> received;
    window.UniqueInstance()->OnOtherInstance = [&](QObject*, int count,
                                                   const std::vector<std::string>& params) {
        EXPECT_EQ(count, static_cast<int>(params.size()));
        received = params;
    };
    std::atomic<int> handed{-1};
    std::thread second([&] {
        handed = HandOverToRunningInstance("Feldrane.Brelvo3.Main", {"-lang", "de", "ä ö"});
    });
    for (int i = 0; i < 400 && handed < 0; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(received, (std::vector<std::string>{"-lang", "de", "ä ö"}));

    // Another identifier: nobody listens, the copy starts on its own.
    EXPECT_FALSE(HandOverToRunningInstance("Feldrane.Brelvo3.Other", {}));
}

TEST_F(FramesWindowTest, AStaleSocketDoesNotBlockTheNextStart) {
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    std::ofstream(path) << "left by a crashed copy";
    EXPECT_FALSE(HandOverToRunningInstance("Feldrane.Brelvo3.Main", {}, 200));
    TTestWindow window;
    EXPECT_TRUE(window.UniqueInstance()->Listening());

    // While it runs, a second component does not take the channel over.
    TUniqueInstance second;
    second.SetIdentifier("Feldrane.Brelvo3.Main");
    second.SetEnabled(true);
    EXPECT_FALSE(second.Listening());
    EXPECT_TRUE(window.UniqueInstance()->Listening());
}

// Runs in a process of its own (below), so its session bus is the first the process opens.
TEST(SessionBusChild, StartsWithinTheLimit) {
    if (!std::getenv("BRELVO_SESSION_BUS_CHILD"))
        GTEST_SKIP();
    const auto start = std::chrono::steady_clock::now();
    StartFollowingSystemDarkMode();
    const auto spent = std::chrono::steady_clock::now() - start;
    StopFollowingSystemDarkMode();
    EXPECT_FALSE(SystemIsInDarkMode());
    EXPECT_LT(spent, std::chrono::milliseconds(100));
}

TEST(SessionBus, AMissingSessionBusCostsLittle) {
    for (const char* address : {"unix:path=/nonexistent/bus", "garbage"}) {
        SCOPED_TRACE(address);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRELVO_SESSION_BUS_CHILD", "1");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.remove("GTK_THEME");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SessionBusChild.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    }
}

TEST_F(FramesWindowTest, WithoutTheManualTheMenuOffersSettingsOnly) {
    UnregisterEmbeddedResources();
    const bool gone = !TFrameBrelvo3Manual::Class().IsResourceAvailable();
    std::unique_ptr<TTestWindow> window;
    if (gone)
        window = ShowWindow();
    InitializeBrelvo3UIResources();
    FinalizeBrelvo3UIIcons(); // forget icons drawn while their files were away
    ASSERT_TRUE(gone);
    ASSERT_EQ(window->MenuBar()->Items().Count(), 1);
    EXPECT_EQ(window->MenuBar()->Items().GetItem(0)->GetAction(), window->SettingsAction());
    // Help still opens the manual screen, which says that there is none.
    window.reset();
    UnregisterEmbeddedResources();
    TTestWindow second;
    SetApplicationMainForm(&second);
    second.show();
    QApplication::processEvents();
    second.OpenManual();
    auto* manual = static_cast<TCustomBrelvo3DocumentFrame*>(second.CurrentFrame());
    const std::string text = manual->HtmlPanel()->toPlainText().toStdString();
    InitializeBrelvo3UIResources();
    FinalizeBrelvo3UIIcons();
    EXPECT_EQ(text, "No help manual has been embedded into this application yet.");
}
