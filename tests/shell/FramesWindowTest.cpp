#include "../foundation/FoundationUnits.h"
#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.ChangeText.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Charta.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.h"
#include "Brelvo3.Version.h"
#include "Platform.Exceptions.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.OpenURL.h"
#include "ShellTestSupport.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiToolTip.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEventLoop>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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

// A start screen with two controls the Tab key stops at; the second may be off when the screen
// is shown again.
class TTwoStopsFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TTwoStopsFrame, TBrelvo3Frame> {
        std::string FrameCaption() const override { return "Two stops"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TTwoStopsFrame(const TBrelvo3FrameClass& frameClass, QWidget* owner)
        : TBrelvo3Frame(frameClass, owner) {
        First.setGeometry(10, 10, 80, 24);
        Second.setGeometry(10, 40, 80, 24);
    }
    void DoShow() override {
        if (++ShowCount > 1 && SecondOffWhenShownAgain)
            Second.setEnabled(false);
    }
    QPushButton First{"First", this};
    QPushButton Second{"Second", this};
    int ShowCount = 0;
    static inline bool SecondOffWhenShownAgain = false;
};

// A screen whose opening fails at a chosen step: while it is shown, or after it was pushed.
class TFailingFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TFailingFrame, TBrelvo3Frame> {
        bool ShowsStatus() const override { return true; }
        std::string FrameCaption() const override { return "Failing screen"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
    void DoShow() override {
        if (FailIn == "DoShow")
            throw Exception("cannot show");
    }
    void DoFrameOpened(const TBrelvo3FrameClass* previous) override {
        (void)previous;
        if (FailIn == "DoFrameOpened")
            throw Exception("cannot open");
    }
    static inline std::string FailIn;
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

// A window whose first screen is a TMainFrame.
template <class TMainFrame> class TWindowOpening : public TBrelvo3FramesForm {
public:
    struct TClass : TBrelvo3FramesFormClassOf<TWindowOpening, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override { return &TMainFrame::Class(); }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TWindowOpening() : TBrelvo3FramesForm(Class()) {}
};
using TTestWindow = TWindowOpening<TStartFrame>;
using TTwoStopsWindow = TWindowOpening<TTwoStopsFrame>;

// A window that checks for updates on its own.
class TCheckingWindow : public TTestWindow {
protected:
    bool UpgradeTestEnabled() const override { return true; }
    std::string UpgradeTestName() const override { return "Brelvo Helmvane"; }
};

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += ' ';
        else
            out += c;
    }
    return out + "\"";
}

// What the panel holds: no table, no image, its text.
struct TDocumentParts {
    int Tables = 0;
    int Images = 0;
    QString Text;
};

TDocumentParts Parts(QTextDocument& document) {
    TDocumentParts parts;
    parts.Tables = static_cast<int>(document.rootFrame()->childFrames().size());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++parts.Images;
    parts.Text = document.toPlainText();
    return parts;
}

std::string Repeat(const std::string& piece, size_t count) {
    std::string result;
    result.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += piece;
    return result;
}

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

    // A version service that answers with a newer version: `changes` and `link`.
    void AnswerVersion(TFakeService& service, const std::string& version,
                       const std::string& changes, const std::string& link) {
        setenv("BRELVO_VERSION_SERVICE_URL", service.BaseUrl().c_str(), 1);
        service.Answer(
            TCheckForUpgradesThread::CheckURL("Brelvo Helmvane").substr(service.BaseUrl().size()),
            200,
            "{\"version\":" + JsonString(version) + ",\"changelog\":" + JsonString(changes) +
                ",\"downloadlink\":" + JsonString(link) + "}");
    }

    // Shows a window that checks for updates, waits for the answer on its status button and
    // clicks it; with "forcereinstall", the only way to the upgrade screen here, that opens it.
    static TFrameBrelvo3ChangeLog* OpenUpgradeScreen(TCheckingWindow& window) {
        SetApplicationMainForm(&window);
        window.show();
        QApplication::processEvents();
        TBrelvo3StatusButton* button = window.StatusButtonUpgrade();
        if (!button)
            return nullptr;
        for (int i = 0; i < 2000 && button->StatusTitle() == "Checking for updates..."; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        SendClick(*button, QPointF(button->width() / 2.0, button->height() / 2.0));
        QApplication::processEvents();
        return dynamic_cast<TFrameBrelvo3ChangeLog*>(window.CurrentFrame());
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
    // The bar, still focused, keeps the page view of the screen reached.
    EXPECT_EQ(window->ButtonBar()->State(), bbsPageView);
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

// An opening that fails leaves the window as it was: the screen before is shown, the stack and
// the cache are unchanged, the bar keeps its caption.
TEST_F(FramesWindowTest, AScreenThatFailsToOpenLeavesTheWindowAsItWas) {
    auto window = ShowWindow();
    auto* start = static_cast<TStartFrame*>(window->MainFrame());
    window->OpenBrelvo3Frame(&TOtherFrame::Class(), nullptr, true, nullptr);
    auto* other = window->CurrentFrame();
    TBrelvo3StatusButtonPanel* panel = window->StatusButtonPanel();
    for (const char* step : {"DoShow", "DoFrameOpened"}) {
        for (bool cached : {false, true}) {
            SCOPED_TRACE(std::string(step) + (cached ? ", cached" : ", new"));
            TFailingFrame::FailIn = "";
            if (cached) {
                // Opened once without fault, then left.
                ASSERT_NE(window->OpenBrelvo3Frame(&TFailingFrame::Class(), nullptr, true, nullptr),
                          nullptr);
                PressEscape(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : window.get());
            }
            ASSERT_EQ(window->CurrentFrame(), other);
            const size_t cacheCount = FrameCache().Count();
            QWidget* panelHost = panel->parentWidget();
            TFailingFrame::FailIn = step;
            EXPECT_EQ(window->OpenBrelvo3Frame(&TFailingFrame::Class(), nullptr, true, nullptr),
                      nullptr);
            EXPECT_EQ(window->CurrentFrame(), other);
            EXPECT_TRUE(other->isVisible());
            ASSERT_EQ(FrameStack().Count(), 2u);
            EXPECT_EQ(FrameStack().Peek(), other);
            EXPECT_EQ(FrameCache().Count(), cacheCount);
            EXPECT_EQ(window->ButtonBar()->PageViewText(), "Other screen");
            EXPECT_TRUE(window->ButtonBar()->CloseButtonAvailable());
            EXPECT_EQ(panel->parentWidget(), panelHost);
            for (TBrelvo3Frame* child : window->findChildren<TBrelvo3Frame*>())
                EXPECT_TRUE(!dynamic_cast<TFailingFrame*>(child) || !child->isVisible());
            if (cached) {
                TFailingFrame::FailIn = "";
                delete window->GetBrelvo3Frame(TFailingFrame::Class());
            }
        }
    }
    // Going back still works from there.
    PressEscape(QApplication::focusWidget() ? QApplication::focusWidget() : window.get());
    EXPECT_EQ(window->CurrentFrame(), start);
    EXPECT_TRUE(start->isVisible());
}

// Escape from the screen the menu opened gives the keys back to the control that had them, not
// to the first one; when that control is off by then, to the first.
TEST_F(FramesWindowTest, GoingBackGivesTheFocusBackWhereItWas) {
    for (bool secondOff : {false, true}) {
        SCOPED_TRACE(secondOff ? "second off when shown again" : "second on");
        TTwoStopsFrame::SecondOffWhenShownAgain = secondOff;
        auto window = ShowWindow<TTwoStopsWindow>();
        window->activateWindow();
        auto* start = static_cast<TTwoStopsFrame*>(window->MainFrame());
        ASSERT_EQ(start->FirstTabStop(), &start->First);
        SendClick(start->First, QPointF(5, 5));
        ASSERT_EQ(window->focusWidget(), &start->First);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(&start->First, &tab);
        ASSERT_EQ(window->focusWidget(), &start->Second);

        // Help from the menu bar, which never takes the focus; then Escape.
        TBrelvo3MenuBar& menu = *window->MenuBar();
        const TRect& help = menu.Renderer().ItemRects().at(1);
        const double ratio = ScreenDevicePixelRatio();
        SendClick(menu, QPointF((help.Left + help.Right) / 2 / ratio,
                                (help.Top + help.Bottom) / 2 / ratio));
        ASSERT_EQ(&window->CurrentFrame()->ClassType(), &TFrameBrelvo3Manual::Class());
        PressEscape(window->focusWidget() ? window->focusWidget() : window.get());
        ASSERT_EQ(window->CurrentFrame(), start);
        EXPECT_EQ(start->ShowCount, 2);
        EXPECT_EQ(window->focusWidget(), secondOff ? &start->First : &start->Second);
    }
    TTwoStopsFrame::SecondOffWhenShownAgain = false;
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

// Dialogs and pop-up menus are windows of their own: they follow the style's window colours
// too, light in the standard style and dark in the critical one.
TEST_F(FramesWindowTest, DialogsAndMenusFollowTheStylesColours) {
    auto window = ShowWindow();
    for (bool critical : {false, true}) {
        SCOPED_TRACE(critical);
        Brelvo3Settings()->UI->DarkMode.SetValue(critical ? b3DarkModeAlwaysOn
                                                          : b3DarkModeAlwaysOff);
        window->UpdateDarkMode();
        const TBrelvo3StyleWindow& colours =
            (critical ? Brelvo3StyleCritical : Brelvo3Style).Window;
        std::unique_ptr<QMessageBox> box =
            CreateMessageDialog("", "A message", mtConfirmation, mbYesNo);
        QMenu menu;
        menu.addAction("An entry");
        for (QWidget* popup : {static_cast<QWidget*>(box.get()), static_cast<QWidget*>(&menu)}) {
            popup->ensurePolished();
            EXPECT_EQ(QColorToColor(popup->palette().color(QPalette::Window)),
                      ColorToRGB(colours.BackgroundColor));
            EXPECT_EQ(QColorToColor(popup->palette().color(QPalette::WindowText)),
                      ColorToRGB(colours.FontColor));
            EXPECT_EQ(QColorToColor(popup->palette().color(QPalette::ButtonText)),
                      ColorToRGB(colours.FontColor));
        }
        box->adjustSize();
        SaveShot(RenderControlImage(*box),
                 std::string("dialog-") + (critical ? "critical" : "standard") + "-96.png");
        // What shows: the dialog's background is the window's.
        const QImage image = RenderControlImage(*box);
        EXPECT_EQ(QColorToColor(image.pixelColor(2, 2)), ColorToRGB(colours.BackgroundColor));
    }
}

// The window carries the product's logo mark as its icon, drawn at each size asked for.
TEST_F(FramesWindowTest, WindowIconIsTheLogoMarkAtEverySize) {
    auto window = ShowWindow();
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    for (int side : {16, 24, 32, 48, 64, 100, 128, 256}) {
        SCOPED_TRACE(side);
        QImage image = icon.pixmap(QSize(side, side)).toImage();
        image.setDevicePixelRatio(1);
        ASSERT_EQ(image.size(), QSize(side, side));
        // The shield's blue outline, on a transparent ground.
        int blue = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.alpha() > 200 && c.blue() > 200 && c.red() < 80;
            }
        EXPECT_GT(blue, side * side / 40);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        if (side == 256)
            SaveShot(image, "window-icon-256.png");
    }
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
    // The reason is cut on the button; resting the pointer on it shows it whole.
    const QPoint middle(button->width() / 2, button->height() / 2);
    QHelpEvent help(QEvent::ToolTip, middle, button->mapToGlobal(middle));
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(ShownToolTipText().contains(QString::fromStdString(button->Subtitle())))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    window->DoUpdateCheckResult(1, "3.0.0", "", "");
    EXPECT_EQ(button->StatusTitle(), "You are using the latest version.");
    EXPECT_EQ(button->Progress(), 1);
    EXPECT_TRUE(button->toolTip().isEmpty());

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

// The command line arrives whole, also when the socket's path is too long for a socket address
// (a deep per-user folder), and in a message of many arguments.
TEST_F(FramesWindowTest, ASecondCopyHandsItsCommandLineOver) {
    const std::string shallow = std::getenv("XDG_CONFIG_HOME");
    const std::string deep = TempDir() + std::string(60, 'd') + "/" + std::string(60, 'e');
    const std::vector<std::string> many(50000, "-x");
    const struct {
        const char* Name;
        bool Deep;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"short path", false, {"-lang", "de", "ä ö", ""}},
        {"deep folder", true, {"-lang", "de", "ä ö", ""}},
        {"many arguments", false, many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        setenv("XDG_CONFIG_HOME", (c.Deep ? deep : shallow).c_str(), 1);
        ASSERT_EQ(TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main").size() >= 108, c.Deep);
        TTestWindow window;
        ASSERT_TRUE(window.UniqueInstance()->Listening()) << window.UniqueInstance()->Note();
        EXPECT_EQ(window.UniqueInstance()->Identifier(), "Feldrane.Brelvo3.Main");
        EXPECT_EQ(window.UniqueInstance()->Note().empty(), !c.Deep)
            << window.UniqueInstance()->Note();
        std::vector<std::string> received;
        window.UniqueInstance()->OnOtherInstance = [&](QObject*, int count,
                                                       const std::vector<std::string>& params) {
            EXPECT_EQ(count, static_cast<int>(params.size()));
            received = params;
        };
        std::atomic<int> handed{-1};
        std::thread second(
            [&] { handed = HandOverToRunningInstance("Feldrane.Brelvo3.Main", c.Arguments); });
        for (int i = 0; i < 400 && handed < 0; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        second.join();
        EXPECT_EQ(handed, 1);
        EXPECT_EQ(received, c.Arguments);

        // Another identifier: nobody listens, the copy starts on its own.
        EXPECT_FALSE(HandOverToRunningInstance("Feldrane.Brelvo3.Other", {}));
    }
}

// From the moment its window closes, a copy takes no command line any more: a copy started while
// it ends finds no socket, waits for it to end and opens a window of its own, instead of handing
// its command line to a window that is going.
TEST_F(FramesWindowTest, AClosedWindowTakesNoMoreCommandLines) {
    auto window = ShowWindow();
    ASSERT_TRUE(window->UniqueInstance()->Listening());
    int calls = 0;
    window->UniqueInstance()->OnOtherInstance = [&](QObject*, int,
                                                    const std::vector<std::string>&) { ++calls; };
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    // The close button at the right end of the menu bar.
    SendClick(*window->MenuBar(), QPointF(860, 20));
    QApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    struct stat st {};
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket is still there";
    std::atomic<int> handed{-1};
    std::thread second(
        [&] { handed = HandOverToRunningInstance("Feldrane.Brelvo3.Main", {"x"}, 1000); });
    for (int i = 0; i < 400 && handed < 0; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(calls, 0);
}

// A message that comes a byte at a time (each length cut apart) is read whole, null and empty
// texts included, and answered once.
TEST_F(FramesWindowTest, AMessageInPiecesIsReadWhole) {
    TTestWindow window;
    ASSERT_TRUE(window.UniqueInstance()->Listening());
    std::vector<std::vector<std::string>> received;
    window.UniqueInstance()->OnOtherInstance =
        [&](QObject*, int, const std::vector<std::string>& params) { received.push_back(params); };
    // Four texts: "ab", a null text, an empty text, "c".
    const std::string message("\0\0\0\4"
                              "\0\0\0\4\0a\0b"
                              "\xff\xff\xff\xff"
                              "\0\0\0\0"
                              "\0\0\0\2\0c",
                              26);
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    char answer = 0;
    for (char byte : message) {
        EXPECT_EQ(recv(handle, &answer, 1, MSG_DONTWAIT), -1) << "answered too early";
        ASSERT_EQ(send(handle, &byte, 1, MSG_NOSIGNAL), 1);
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    for (int i = 0; i < 100 && received.empty(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(recv(handle, &answer, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(answer, '1');
    close(handle);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"ab", "", "", "c"}}));
}

// Only this user reaches the channel, and a peer that is not a copy of the program (it hangs up
// half-way, claims more than it sends, or sends too much) is dropped without taking the
// channel down.
TEST_F(FramesWindowTest, TheChannelIsPrivateAndOutlivesBadPeers) {
    TTestWindow window;
    ASSERT_TRUE(window.UniqueInstance()->Listening());
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int calls = 0;
    window.UniqueInstance()->OnOtherInstance = [&](QObject*, int, const std::vector<std::string>&) {
        ++calls;
    };
    const struct {
        const char* Name;
        std::string Sent;
    } peers[] = {
        {"hangs up at once", ""},
        {"hangs up half-way", std::string("\0\0\0\2\0\0", 6)},
        {"claims a 1 GB text", std::string("\0\0\0\1\x40\0\0\0", 8)},
        {"sends 2 MB", std::string(2 << 20, 'x')},
    };
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.Name);
        const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::thread writer([&] {
            for (size_t sent = 0; sent < peer.Sent.size();) {
                const ssize_t wrote =
                    send(handle, peer.Sent.data() + sent, peer.Sent.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break; // dropped by the running copy
                sent += static_cast<size_t>(wrote);
            }
            shutdown(handle, SHUT_WR);
        });
        char answer = 0;
        for (int i = 0; i < 100; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        writer.join();
        EXPECT_LE(recv(handle, &answer, 1, MSG_DONTWAIT), 0);
        close(handle);
    }
    std::atomic<int> handed{-1};
    std::thread second([&] { handed = HandOverToRunningInstance("Feldrane.Brelvo3.Main", {"x"}); });
    for (int i = 0; i < 400 && handed < 0; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(calls, 1);
}

// With every descriptor of the process taken, a peer gets in only in the place of another (or of
// the one the channel keeps in reserve); with none to give up, the channel waits without
// spinning and lets the next copy in once a descriptor is free again.
TEST_F(FramesWindowTest, WithNoDescriptorLeftTheChannelWaitsWithoutSpinning) {
    TTestWindow window;
    ASSERT_TRUE(window.UniqueInstance()->Listening());
    int calls = 0;
    window.UniqueInstance()->OnOtherInstance = [&](QObject*, int, const std::vector<std::string>&) {
        ++calls;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const auto run = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // A copy's message: one argument, "x".
    const std::string message("\0\0\0\1\0\0\0\2\0x", 10);
    const auto answer = [](int handle) {
        char byte = 0;
        return recv(handle, &byte, 1, MSG_DONTWAIT) == 1 ? std::string(1, byte) : std::string();
    };

    // A hand-over while descriptors are left: the sanitizers check each type once and need
    // descriptors to do so.
    const int first = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(first, message.data(), message.size(), MSG_NOSIGNAL), 10);
    run(200);
    EXPECT_EQ(answer(first), "1");
    close(first);

    // The peers' sockets exist before the table is full; then it is filled.
    const int idle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int knocking = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int late = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    struct TTable {
        rlimit Before;
        std::vector<int> Fillers;
        void Fill() {
            for (int handle; (handle = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                Fillers.push_back(handle);
        }
        void Release() {
            for (int handle : Fillers)
                close(handle);
            Fillers.clear();
            setrlimit(RLIMIT_NOFILE, &Before);
        }
        ~TTable() { Release(); }
    } table{before, {}};
    rlimit low = before;
    low.rlim_cur = static_cast<rlim_t>(std::max({idle, knocking, late}) + 32);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    table.Fill();
    ASSERT_FALSE(table.Fillers.empty());

    // The reserve lets the idle peer in; the copy that knocks next takes its place. (What is
    // seen is checked once descriptors are free again: reporting a failure needs some.)
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    run(100);
    ASSERT_EQ(::connect(knocking, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(knocking, message.data(), message.size(), MSG_NOSIGNAL), 10);
    run(200);
    const std::string knockingAnswer = answer(knocking);
    const int knockingCalls = calls;
    char byte = 0;
    const ssize_t idleRead = recv(idle, &byte, 1, MSG_DONTWAIT);

    // Now nothing can be given up: the next copy waits, and the channel does not spin.
    table.Fill();
    ASSERT_EQ(::connect(late, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(late, message.data(), message.size(), MSG_NOSIGNAL), 10);
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run(1000);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double spent = double(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    const std::string waitingAnswer = answer(late);

    // One descriptor free again: the waiting copy gets in.
    close(table.Fillers.back());
    table.Fillers.pop_back();
    for (int i = 0; i < 40 && calls < 3; ++i)
        run(50);
    const std::string lateAnswer = answer(late);
    table.Release();

    EXPECT_EQ(knockingAnswer, "1");
    EXPECT_EQ(knockingCalls, 2);
    EXPECT_EQ(idleRead, 0) << "the idle peer was not closed";
    EXPECT_LT(spent, 0.1);
    EXPECT_EQ(waitingAnswer, "");
    EXPECT_EQ(lateAnswer, "1");
    EXPECT_EQ(calls, 3);
    for (int handle : {idle, knocking, late})
        close(handle);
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

// A copy that finds the socket is let in, never refused: the socket has its name only once it
// listens. A peer knocks without pause while the channel opens, again and again.
TEST_F(FramesWindowTest, APeerThatFindsTheSocketIsNeverRefused) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = TUniqueInstance::SocketPath("Feldrane.Brelvo3.Main");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    enum { Knock, Idle, LetIn, Refused, Failed };
    std::atomic<int> state{Idle};
    std::atomic<bool> done{false};
    std::thread peer([&] {
        while (!done) {
            if (state != Knock) {
                std::this_thread::yield();
                continue;
            }
            const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // One knock that finds the socket per round: the next round needs a new socket. A
            // socket that never comes fails the round rather than the test's time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (;;) {
                if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    state = LetIn;
                    break;
                }
                if (errno != ENOENT || std::chrono::steady_clock::now() > deadline) {
                    state = errno == ECONNREFUSED ? Refused : Failed;
                    break;
                }
            }
            close(handle);
        }
    });
    constexpr int Rounds = 5000;
    int refused = 0, letIn = 0;
    TUniqueInstance channel;
    channel.SetIdentifier("Feldrane.Brelvo3.Main");
    for (int round = 0; round < Rounds; ++round) {
        state = Knock;
        channel.SetEnabled(true);
        while (state == Knock)
            std::this_thread::yield();
        channel.SetEnabled(false);
        refused += state == Refused;
        letIn += state == LetIn;
    }
    done = true;
    peer.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(letIn, Rounds);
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

// The version service is outside the program: whatever change text it sends, the upgrade screen
// shows at once, without tables, images or anything the text names.
TEST_F(FramesWindowTest, TheUpgradeScreenShowsHostileChangeTextsSafely) {
    SetCommandLine(std::vector<std::string>{"-forcereinstall"});
    TFakeService service;
    const std::string fifo = TempDir() + "changes.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto nested = [](size_t depth) {
        return Repeat("<table><tr><td>", depth) + "deep" + Repeat("</td></tr></table>", depth);
    };
    struct TCase {
        std::string Name, Changes;
        bool Cut;
    };
    const TCase cases[] = {
        {"an image of /dev/zero", "<p>Safe line</p><img src=\"/dev/zero\">", false},
        {"a FIFO",
         "<p>Safe line</p><img src=\"" + fifo + "\"><link rel=\"stylesheet\" href=\"" + fifo +
             "\">",
         false},
        {"30 nested tables", "<p>Safe line</p>" + nested(30), false},
        {"3,000 nested tables", "<p>Safe line</p>" + nested(3000), false},
        {"30 MB",
         "<p>Safe line</p>" + Repeat("<table><tr><td>cell <img src=/dev/zero>", (30 << 20) / 40),
         true},
        {"a script and a form", "<p>Safe line</p><script>alert(1)</script><form><input></form>",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AnswerVersion(service, "3.2.0", c.Changes, "https://www.feldrane.example/files/setup.exe");
        TCheckingWindow window;
        TWatchdog watchdog(std::chrono::seconds(120), "upgrade screen with " + c.Name);
        TFrameBrelvo3ChangeLog* screen = OpenUpgradeScreen(window);
        ASSERT_NE(screen, nullptr);
        const TDocumentParts parts = Parts(*screen->HtmlPanel()->document());
        EXPECT_EQ(parts.Tables, 0);
        EXPECT_EQ(parts.Images, 0);
        EXPECT_TRUE(parts.Text.startsWith("Brelvo 3.2.0\nSafe line"))
            << parts.Text.left(80).toStdString();
        EXPECT_FALSE(parts.Text.contains("alert"));
        EXPECT_EQ(parts.Text.contains("The list of changes is longer than 256 KB"), c.Cut);
        EXPECT_LT(parts.Text.size(), static_cast<qsizetype>(ChangeTextLimit + 200));
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
    }
}

// The program's own version decides: the same version is up to date, a newer one is offered.
// Its screen keeps the change text's paragraphs, line breaks and list, and the "Installed" row
// shows the version the check compared with.
TEST_F(FramesWindowTest, ANewerVersionIsOfferedWithItsChangeTextLaidOutAsGiven) {
    TFakeService service;
    const std::string installed = BrelvoProgramVersion;
    AnswerVersion(service, installed, "Nothing new", "https://www.feldrane.example/files/a.dmg");
    {
        TCheckingWindow window;
        EXPECT_EQ(OpenUpgradeScreen(window), nullptr);
        EXPECT_EQ(window.StatusButtonUpgrade()->StatusTitle(), "You are using the latest version.");
        SetApplicationMainForm(nullptr);
    }
    FinalizeBrelvo3UIFrameBase();
    InitializeBrelvo3UIFrameBase();
    AnswerVersion(service, "99.1.0",
                  "This version brings:\n- Faster look-ups\n- A dark look\n  that follows the "
                  "desktop\n\nThanks for testing.\nThe team",
                  "https://www.feldrane.example/files/a.dmg");
    TCheckingWindow window;
    TFrameBrelvo3ChangeLog* screen = OpenUpgradeScreen(window);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window.StatusButtonUpgrade()->StatusTitle(), "New version 99.1.0 available!");
    std::vector<std::string> blocks;
    std::vector<int> listed;
    QTextDocument& document = *screen->HtmlPanel()->document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            listed.push_back(static_cast<int>(blocks.size()));
        blocks.push_back(block.text().toStdString());
    }
    // A line break inside a block is U+2028.
    EXPECT_EQ(blocks,
              (std::vector<std::string>{"Brelvo 99.1.0", "This version brings:", "Faster look-ups",
                                        "A dark look\u2028that follows the desktop",
                                        "Thanks for testing.\u2028The team"}));
    EXPECT_EQ(listed, (std::vector<int>{2, 3}));
    TBrelvo3ChangeLogTable* table = screen->GetVersionTable();
    ASSERT_NE(table, nullptr);
    const TBrelvo3TableDataCategory& rows = *table->Data().GetCategory(0);
    EXPECT_EQ(rows.GetEntry(0)->Items().Strings(),
              (std::vector<std::string>{"Installed", "", installed}));
    EXPECT_EQ(rows.GetEntry(1)->Items().Strings(),
              (std::vector<std::string>{"Online", "", "99.1.0"}));
    SetApplicationMainForm(nullptr);
}

// The heading keeps the version as text, mark-up and all; allowed mark-up of the change text
// stays (a list, emphasis, a link that opens by the documents' rule).
TEST_F(FramesWindowTest, HarmlessMarkupStaysAndTheHeadingIsText) {
    SetCommandLine(std::vector<std::string>{"-forcereinstall"});
    TFakeService service;
    AnswerVersion(service, "<b>3.2</b> & more",
                  "<ul><li>Faster <em>look-ups</em></li></ul><p><a "
                  "href=\"https://www.feldrane.example/\">Site</a></p>",
                  "https://www.feldrane.example/files/Brelvo.dmg");
    TCheckingWindow window;
    TFrameBrelvo3ChangeLog* screen = OpenUpgradeScreen(window);
    ASSERT_NE(screen, nullptr);
    QTextDocument& document = *screen->HtmlPanel()->document();
    EXPECT_TRUE(document.toPlainText().startsWith("Brelvo <b>3.2</b> & more\n"));
    EXPECT_TRUE(document.toPlainText().contains("Faster look-ups"));
    EXPECT_NE(document.begin().next().textList(), nullptr);
    EXPECT_TRUE(document.toHtml().contains("href=\"https://www.feldrane.example/\""));
}

// Scrolled to the end with the End key (the privacy policy needs no scrolling), every document
// shows its last line whole, above the button bar that lies over the screen's bottom edge.
TEST_F(FramesWindowTest, DocumentsScrollToTheirLastLineAboveTheBar) {
    const TBrelvo3FrameClass* documents[] = {
        &TFrameBrelvo3Manual::Class(), &TTFrameBrelvo3PrivacyPolicy::Class(),
        &TFrameBrelvo3ChartaOfHumanRights::Class(), &TFrameBrelvo3ChangeLog::Class()};
    TFrameBrelvo3ChangeLog::Changes = Repeat("<p>A change worth a line of its own.</p>", 40);
    for (double ratio : {1.0, 2.0}) {
        TScreenResolutionScope scope(96, ratio);
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
        auto window = ShowWindow();
        for (const TBrelvo3FrameClass* document : documents) {
            SCOPED_TRACE(document->ClassName() + " at " + std::to_string(ratio));
            auto* frame = dynamic_cast<TCustomBrelvo3DocumentFrame*>(
                window->OpenBrelvo3Frame(document, nullptr, true, nullptr));
            ASSERT_NE(frame, nullptr);
            QApplication::processEvents();
            TBrelvo3HtmlPanel& panel = *frame->HtmlPanel();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(&panel, &end);
            QApplication::processEvents();
            EXPECT_EQ(panel.verticalScrollBar()->value(), panel.verticalScrollBar()->maximum());
            // The last line of the last block with text, in the window.
            QTextBlock block = panel.document()->lastBlock();
            while (block.isValid() && block.text().trimmed().isEmpty())
                block = block.previous();
            ASSERT_TRUE(block.isValid());
            const QTextLine line = block.layout()->lineAt(block.layout()->lineCount() - 1);
            const QRectF blockRect = panel.document()->documentLayout()->blockBoundingRect(block);
            const int bottom = static_cast<int>(std::ceil(
                blockRect.top() + line.y() + line.height() - panel.verticalScrollBar()->value()));
            EXPECT_LE(bottom, panel.viewport()->height());
            EXPECT_LE(panel.viewport()->mapTo(window.get(), QPoint(0, bottom)).y(),
                      window->ButtonBar()->y());
        }
        window.reset();
    }
}
