/*
 * Builds the product's main window on the family's frames window. The constructor makes the Views
 * menu, whose four items open the accounts and services screens, the settings and the manual, and
 * keeps it hidden until DoShow runs. A menu bar to hold the menu exists only where a global menu
 * is available. The two account status buttons are added once the status-button panel exists, and
 * unit initialization registers the window class.
 */
#include "Helmvane.UI.Form.h"

#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.Main.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.GlobalMenu.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// Each use defines a function that asks for its text once, under a key made of this unit's prefix
// and the function's name, and keeps the returned resource in a function-local static.
#define FORM_RS(name, text)                                                                        \
    const TResourceString& name() {                                                                \
        static const TResourceString& s = ResourceString("Helmvane.UI.Form." #name, text);         \
        return s;                                                                                  \
    }

FORM_RS(rsMenuViews, "Views")
FORM_RS(rsMenuAccounts, "Accounts")
FORM_RS(rsMenuServices, "Services")
FORM_RS(rsMenuSettings, "Settings")
FORM_RS(rsMenuHelp, "Help")
FORM_RS(rsStatusEmailAddresses, "Email addresses...")
FORM_RS(rsStatusUsernames, "Login names...")

#undef FORM_RS

QString Q(const TResourceString& text) {
    return QString::fromStdString(text.Text());
}

} // namespace

const TBrelvo3FrameClass* TFormBrelvo3Helmvane::TClass::AppMainFrame() const {
    return &TFrameBrelvo3Helmvane::Class();
}

const TFormBrelvo3Helmvane::TClass& TFormBrelvo3Helmvane::Class() {
    static const TClass descriptor;
    return descriptor;
}

TFormBrelvo3Helmvane::TFormBrelvo3Helmvane(QWidget* parent) : TBrelvo3FramesForm(Class(), parent) {
    miViews = new QMenu(Q(rsMenuViews()), this);
    // Each item calls its handler on this window; passing this as the context object ends the
    // connection when the window is destroyed.
    miAccounts = miViews->addAction(Q(rsMenuAccounts()), this, [this] { miAccountsClick(); });
    miServices = miViews->addAction(Q(rsMenuServices()), this, [this] { miServicesClick(); });
    miViews->addSeparator();
    miSettings = miViews->addAction(Q(rsMenuSettings()), this, [this] { miSettingsClick(); });
    miViews->addSeparator();
    miHelp = miViews->addAction(Q(rsMenuHelp()), this, [this] { miHelpClick(); });
    // Offered once the window stands.
    miViews->menuAction()->setVisible(false);
    // The bar is made only for a global menu: without one it would lie over the window's own
    // menu bar and be hidden, and making it loads every image plug-in of Qt (for the icon of its
    // extension button) before the first frame.
    if (GlobalMenuAvailable()) {
        menuMain = new QMenuBar(this);
        menuMain->setNativeMenuBar(true);
        menuMain->addMenu(miViews);
        // Where Qt cannot place the bar in the native menu, it is hidden rather than drawn inside
        // the window.
        if (!menuMain->isNativeMenuBar())
            menuMain->hide();
    }
}

TFormBrelvo3Helmvane::~TFormBrelvo3Helmvane() = default;

void TFormBrelvo3Helmvane::miAccountsClick() {
    OpenBrelvo3Frame(&TFrameHelmvaneAccounts::Class(), nullptr, true, nullptr);
}

void TFormBrelvo3Helmvane::miServicesClick() {
    OpenBrelvo3Frame(&TFrameHelmvaneSites::Class(), nullptr, true, nullptr);
}

void TFormBrelvo3Helmvane::miSettingsClick() {
    OpenSettings();
}

void TFormBrelvo3Helmvane::miHelpClick() {
    OpenManual();
}

void TFormBrelvo3Helmvane::CreateStatusButtonControls() {
    // The base call makes the panel; when it makes none, no buttons are added and both pointers
    // stay null.
    TBrelvo3FramesForm::CreateStatusButtonControls();
    TBrelvo3StatusButtonPanel* panel = StatusButtonPanel();
    if (!panel)
        return;
    StatusButtonEmailAddresses = panel->AddButton(rsStatusEmailAddresses().Text());
    StatusButtonUsernames = panel->AddButton(rsStatusUsernames().Text());
}

bool TFormBrelvo3Helmvane::UpgradeTestEnabled() const {
    // Follows the product's AutoCheck setting each time it is asked.
    return Brelvo3Settings()->Helmvane->AutoCheck.GetValue();
}

void TFormBrelvo3Helmvane::DoShow() {
    TBrelvo3FramesForm::DoShow();
    miViews->menuAction()->setVisible(true);
}

void InitializeHelmvaneUIForm() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Form");
    // Registers the descriptor that Class() made on its first use.
    RegisterClass(TFormBrelvo3Helmvane::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Form");
}

// Nothing to undo: the registration stays in place.
void FinalizeHelmvaneUIForm() {}
