#pragma once
// The family's main window: 880 pixels wide, without system frame, with the menu bar at the top,
// the button bar at the bottom and one screen at a time between them. Screens are opened by
// class through the frame cache and stacked for going back (a screen's close request, Escape,
// the page view's close button). The window applies the style the dark-mode choice asks for.
//
// A product's window derives from it and answers the class-level questions through its own
// descriptor (start screen, logo, inter-process name), plus the P-marked instance hooks.

#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Icons.h"
#include "Kalvum.Windows.UI.XP.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QAction;
class TBrelvo3ButtonBar;
class TBrelvo3MenuBar;
class TBrelvo3StatusButton;
class TBrelvo3StatusButtonPanel;
class TUniqueInstance;
class TBrelvo3FramesForm;
struct TBrelvo3Style;

// Class descriptor of a frames window: its class-level questions.
class TBrelvo3FramesFormClass
    : public TClassDescriptorOf<TBrelvo3FramesForm, TWindowsXPForm::TClass> {
public:
    // The identifier of the single-instance channel.
    virtual std::string IPCServerName() const { return "Feldrane.Brelvo3.Main"; }
    // The product's start screen; every product names one (null: no screen).
    virtual const TBrelvo3FrameClass* AppMainFrame() const { return nullptr; }
    virtual TBrelvo3Icon AppBrelvoIcon() const { return siBrelvoQuarvelFreeOnelinerBlue; }
    virtual TBrelvo3Icon AppBrelvoIconDark() const {
        return siBrelvoQuarvelFreeOnelinerBlueNegative;
    }
};

// The descriptor type of window class TForm derived from TParentForm.
template <class TForm, class TParentForm>
using TBrelvo3FramesFormClassOf = TClassDescriptorOf<TForm, typename TParentForm::TClass>;

class TBrelvo3FramesForm : public TWindowsXPForm {
    Q_OBJECT

public:
    using TClass = TBrelvo3FramesFormClass;
    static const TClass& Class();

    // Width fixed at 880, height at least 495 (less on a screen without room for them, see
    // FitToScreen); the frame sits 42 pixels above the bottom edge, where the button bar lies
    // over it.
    static constexpr int WindowWidth = 880;
    static constexpr int WindowHeight = 495;
    static constexpr int FrameBottomSpacing = 42;

    explicit TBrelvo3FramesForm(const TBrelvo3FramesFormClass& formClass = Class(),
                                QWidget* parent = nullptr);
    ~TBrelvo3FramesForm() override;

    const TBrelvo3FramesFormClass& ClassType() const { return FClass; }

    // Opens a screen by class (through the frame cache) or an existing screen. Returns the
    // screen, or null when the opening failed: the error is logged and the window stays as it
    // was (the previous screen shown, stack and cache unchanged).
    TBrelvo3Frame* OpenBrelvo3Frame(const TBrelvo3FrameClass* frameClass, QAction* caller,
                                    bool showPageView, TBrelvo3FrameParameters* parameters);
    TBrelvo3Frame* OpenBrelvo3Frame(TBrelvo3Frame* frame, QAction* caller, bool showPageView,
                                    TBrelvo3FrameParameters* parameters);
    TBrelvo3Frame* GetBrelvo3Frame(const TBrelvo3FrameClass& frameClass);
    // An error raised while a screen opens, or in work a screen deferred from its opening:
    // written to the debug log and the application log.
    void FrameOpeningFailed(const std::exception& error);

    void OpenManual();
    void OpenChangeLog();
    // The settings screen, found by its class name.
    void OpenSettings();

    // Going back.
    void DoFrameCloseRequest(TBrelvo3Frame* frame);
    void DoPageViewClosed(QObject* sender);
    // Escape goes back; the key is not consumed.
    void FormKeyPress(QObject* sender, int key);

    virtual void DoOtherInstance(QObject* sender, int paramCount,
                                 const std::vector<std::string>& parameters);
    // A screen's request: always with the page view, whatever it asked for.
    virtual void DoFrameChangeRequest(const TBrelvo3FrameClass* frameClass, bool showPageView,
                                      TBrelvo3FrameParameters* parameters);
    void DoFrameMouseMove(TBrelvo3Frame* sender, Qt::KeyboardModifiers shift,
                          Qt::MouseButtons buttons, int x, int y);
    void DoGetButtonBarBackground(const TRect& rect, QImage& bitmap);
    // The update check's result (main thread).
    void DoUpdateCheckResult(int32_t result, const std::string& version,
                             const std::string& changeLog, const std::string& downloadLink);
    void DoStatusButtonUpgradeClick(QObject* sender);
    void DoUpgradeReview(QObject* sender);

    // The style the dark-mode setting selects (read on every call).
    const TBrelvo3Style& GetCurrentStyle() const;
    // Restyles the window, its bars and every screen on the stack.
    virtual void UpdateDarkMode();

    // Launch of another program of the family: opens `fallbackURL` when the program is not
    // installed; starting it cannot happen on this platform.
    void RunInnoSetupInstalledExecutable(const std::string& appId,
                                         const std::string& executableName,
                                         const std::string& fallbackURL);
    virtual std::string TranslationBaseName() const { return "Brelvo3"; }

    TBrelvo3MenuBar* MenuBar() const { return FMenuBar.get(); }
    TBrelvo3ButtonBar* ButtonBar() const { return FButtonBar.get(); }
    TBrelvo3StatusButtonPanel* StatusButtonPanel() const { return FStatusButtonPanel.get(); }
    // The update check's status button, or null when no check runs.
    TBrelvo3StatusButton* StatusButtonUpgrade() const { return FStatusButtonUpgrade; }
    TBrelvo3Frame* CurrentFrame() const { return FCurrentFrame; }
    TBrelvo3Frame* MainFrame() const { return FMainFrame; }
    TUniqueInstance* UniqueInstance() const { return FUniqueInstance; }
    QAction* HelpAction() const { return FHelpAction; }
    QAction* ChangesAction() const { return FChangesAction; }
    QAction* SettingsAction() const { return FSettingsAction; }

protected:
    // The status buttons; the base adds the update check's button and starts the check when
    // UpgradeTestEnabled or the switch "forcereinstall" asks for it.
    virtual void CreateStatusButtonControls();
    virtual void CreateButtonBarData() {}
    virtual bool UpgradeTestEnabled() const { return false; }
    virtual std::string UpgradeTestName() const { return {}; }

    void DoAfterShown() override;
    // The show hook: bars on the first show, the start screen, the style.
    virtual void DoShow();

    // First size and place: the design's size, no larger than the available area of the screen
    // the window opens on, centred in it with its top-left corner inside.
    void FitToScreen();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceFrame(TBrelvo3Frame& frame);
    // The window's state before an opening, put back when the opening fails.
    struct TOpeningState {
        QPointer<TBrelvo3Frame> Frame;
        size_t StackCount = 0;
        bool PageViewShown = false;
        int32_t BarState = 0;
        std::string BarText;
        QPointer<TBrelvo3Frame> PanelHost;
    };
    void RestoreAfterFailedOpening(TBrelvo3Frame& frame, const TOpeningState& before);
    void GoBack();
    // The keys work on a screen shown again at once: the focus goes back where it was.
    void GiveFocusBack(TBrelvo3Frame& frame);

    const TBrelvo3FramesFormClass& FClass;
    std::unique_ptr<TBrelvo3MenuBar> FMenuBar;
    std::unique_ptr<TBrelvo3ButtonBar> FButtonBar;
    std::unique_ptr<TBrelvo3StatusButtonPanel> FStatusButtonPanel;
    QPointer<TBrelvo3StatusButton> FStatusButtonUpgrade;
    QPointer<TBrelvo3Frame> FCurrentFrame;
    QPointer<TBrelvo3Frame> FMainFrame;
    TUniqueInstance* FUniqueInstance = nullptr;
    QAction* FHelpAction = nullptr;
    QAction* FChangesAction = nullptr;
    QAction* FSettingsAction = nullptr;
    // A screen shown again by going back gets its place back instead of a first focus.
    bool FGoingBack = false;
    // The last press was a key's, not a mouse button's: a screen it opens shows its focus mark.
    bool FLastInputByKey = false;
};

void InitializeBrelvo3UIFormBase();
void FinalizeBrelvo3UIFormBase();
