// The four screens in the family's window: the path from an account to one of its breaches and
// back, as a user walks it, and pictures of the whole window.

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.DarkMode.h"
#include "ScreensTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <QKeyEvent>

namespace {

// A window whose start screen is the accounts screen.
class TAccountsWindow : public TBrelvo3FramesForm {
public:
    // A class descriptor whose only change is the main frame, which makes the accounts screen the
    // window's start screen.
    struct TClass : TBrelvo3FramesFormClassOf<TAccountsWindow, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override {
            return &TFrameHelmvaneAccounts::Class();
        }
    };
    // One descriptor, built on first use, shared by every TAccountsWindow.
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TAccountsWindow() : TBrelvo3FramesForm(Class()) {}
};

class ScreensInWindowTest : public TScreensTest {
protected:
    void SetUp() override {
        TScreensTest::SetUp();
        InitializeBrelvo3UIFrameManual();
        InitializeBrelvoUpgradeCheck();
        InitializeBrelvo3UIFrameChangeLog();
        // Forces the system's dark mode off and saves the main window colour, so the pictures
        // depend only on the dark-mode setting; TearDown restores both.
        SetSystemDarkModeOverride(false);
        FMainWindowColor = MainWindowColor();
    }
    void TearDown() override {
        // Waits up to 2000 ms for threads started by the upgrade check. The main form is then
        // cleared before the colour and the dark-mode override are restored and the base fixture
        // tears down.
        StopUpgradeThreads(std::chrono::milliseconds(2000));
        SetApplicationMainForm(nullptr);
        SetMainWindowColor(FMainWindowColor);
        SetSystemDarkModeOverride(std::nullopt);
        TScreensTest::TearDown();
    }

    // Builds a window, makes it the main form and shows it. Events are processed, so its start
    // screen exists when the caller reads CurrentFrame.
    std::unique_ptr<TAccountsWindow> ShowWindow() {
        Controller();
        auto window = std::make_unique<TAccountsWindow>();
        SetApplicationMainForm(window.get());
        window->show();
        QApplication::processEvents();
        return window;
    }

    // Delivered where the keyboard's keys go: the focused control, else the window.
    static void PressEscape(QWidget* window) {
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(receiver, &press);
        QApplication::processEvents();
    }

    // Gives null when the frame is of another class, which turns the ASSERT_NE after each step
    // into a check of which screen is current.
    template <class TFrame> static TFrame* As(TBrelvo3Frame* frame) {
        return dynamic_cast<TFrame*>(frame);
    }

private:
    TColor FMainWindowColor = 0;
};

TEST_F(ScreensInWindowTest, FromAnAccountToABreachAndBack) {
    StoreAccounts({{hvatUsername, "jdoe", ReadTestData("hibp/breachedaccount_derived_5.json")}});
    auto window = ShowWindow();
    auto* accounts = As<TFrameHelmvaneAccounts>(window->CurrentFrame());
    ASSERT_NE(accounts, nullptr);
    // Before any click the row reads 5 and 5; after the walk below, its third column reads 4.
    EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryUsernames),
              (std::vector<std::vector<std::string>>{{"jdoe", "5", "5"}}));

    // Clicking the account's row opens its overview, as the checks below confirm.
    ClickRow(*accounts->GetMainTable(), 1, 0, 0);
    auto* overview = As<TFrameHelmvaneAccountDetails>(window->CurrentFrame());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Helmvane - Account Details");
    EXPECT_EQ(overview->GetMainTable()->CategorySites->GetEntry(0)->Items()[0], "Apollo");

    ClickRow(*overview->GetMainTable(), 0, 0, 1);
    auto* details = As<TFrameBrelvo3HelmvaneAccountDetail>(window->CurrentFrame());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(window->ButtonBar()->PageViewText(), "Brelvo Helmvane - Breach Details");
    EXPECT_EQ(details->GetMainTable()->Header().Text(), "jdoe - Apollo");
    // A click in the breach details. Its effect shows once the user walks back: Yes in the
    // overview's third column and one fewer in the accounts list.
    ClickRow(*details->GetMainTable(), 0, 0, 1);

    // Escape goes back one screen at a time, to the same frame objects rather than new ones.
    PressEscape(window.get());
    EXPECT_EQ(window->CurrentFrame(), overview);
    EXPECT_EQ(overview->GetMainTable()->CategorySites->GetEntry(0)->Items()[2], "Yes");
    PressEscape(window.get());
    EXPECT_EQ(window->CurrentFrame(), accounts);
    EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryUsernames),
              (std::vector<std::vector<std::string>>{{"jdoe", "5", "4"}}));
}

TEST_F(ScreensInWindowTest, WholeWindowPictures) {
    StoreAccounts({{hvatEmailAddress, "jane.doe@example.org",
                    ReadTestData("hibp/breachedaccount_derived_5.json")},
                   {hvatUsername, "jdoe", ""}});
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-02-25_escaped.json");
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    // The details picture shows the first account's second breach.
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 1;
    const std::pair<const char*, const TBrelvo3FrameClass*> screens[] = {
        {"accounts", &TFrameHelmvaneAccounts::Class()},
        {"sites", &TFrameHelmvaneSites::Class()},
        {"overview", &TFrameHelmvaneAccountDetails::Class()},
        {"details", &TFrameBrelvo3HelmvaneAccountDetail::Class()},
    };
    for (int ppi : {96, 192}) {
        for (bool dark : {false, true}) {
            TScreenResolutionScope scope(96, ppi / 96.0);
            // Set before ShowWindow, so each pass's window is created in that pass's mode.
            Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn
                                                          : b3DarkModeAlwaysOff);
            auto window = ShowWindow();
            for (const auto& [name, screen] : screens) {
                SCOPED_TRACE(name);
                // Switches to each screen from the current one; the ASSERT_EQ checks that the
                // switch happened before the picture is taken.
                window->CurrentFrame()->ChangeFrame(screen, true, nullptr);
                QApplication::processEvents();
                ASSERT_EQ(&window->CurrentFrame()->ClassType(), screen);
                const QImage image = RenderControlImage(*window);
                // ppi / 96 is integer division, giving 1 or 2: 880 by 495 at 96, and 1760 by 990
                // at 192.
                EXPECT_EQ(image.size(), QSize(880, 495) * (ppi / 96));
                SaveShot(image, std::string("window-") + name + "-" +
                                    (dark ? "critical" : "standard") + "-" + std::to_string(ppi) +
                                    ".png");
            }
            SetApplicationMainForm(nullptr);
        }
    }
}

} // namespace
