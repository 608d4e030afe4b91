#pragma once
// The product's main window: the family's frames window with the start screen, the product's
// logo and single-instance name, the two account status buttons and the "Views" menu.
//
// The "Views" menu lives in a platform menu bar: where the desktop has a global menu it goes
// there; elsewhere it is not shown (the window has no system frame), and its screens are reached
// through the window's own bars and the start screen.

#include "Brelvo3.UI.Form.Base.h"

#include <QPointer>
#include <string>

class QMenu;
class QMenuBar;
class TBrelvo3StatusButton;

class TFormBrelvo3Helmvane : public TBrelvo3FramesForm {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FramesFormClassOf<TFormBrelvo3Helmvane, TBrelvo3FramesForm> {
        std::string IPCServerName() const override { return "Feldrane.Brelvo3.Helmvane"; }
        const TBrelvo3FrameClass* AppMainFrame() const override;
        TBrelvo3Icon AppBrelvoIcon() const override { return siBrelvoHelmvane; }
        TBrelvo3Icon AppBrelvoIconDark() const override { return siBrelvoHelmvaneNegative; }
    };
    static const TClass& Class();

    explicit TFormBrelvo3Helmvane(QWidget* parent = nullptr);
    ~TFormBrelvo3Helmvane() override;

    std::string TranslationBaseName() const override { return "Brelvo3Helmvane"; }

    void miAccountsClick();
    void miServicesClick();
    void miSettingsClick();
    void miHelpClick();

    // The platform main menu and its items; owned by the window.
    QMenuBar* menuMain = nullptr;
    QMenu* miViews = nullptr;
    QAction* miAccounts = nullptr;
    QAction* miServices = nullptr;
    QAction* miSettings = nullptr;
    QAction* miHelp = nullptr;

    // The account status buttons, owned by the status-button panel, which the window makes on
    // its first show; null before.
    QPointer<TBrelvo3StatusButton> StatusButtonEmailAddresses;
    QPointer<TBrelvo3StatusButton> StatusButtonUsernames;

protected:
    void CreateStatusButtonControls() override;
    void CreateButtonBarData() override {}
    bool UpgradeTestEnabled() const override;
    std::string UpgradeTestName() const override { return "Brelvo Helmvane"; }
    void DoShow() override;
};

void InitializeHelmvaneUIForm();
void FinalizeHelmvaneUIForm();
