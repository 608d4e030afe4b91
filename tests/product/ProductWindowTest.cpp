/*
 * Checks the Helmvane main window: the answers its class gives the window family, the Views menu
 * and the screens it opens, and the status buttons for email addresses and login names. TProbeForm
 * only makes two protected members public, so a test can call them. Each test starts from the
 * start-screen fixture, lets ServeTwoBreaches set up the service, and then builds its own form or
 * takes the one ShowForm shows.
 */
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Platform.Gui.GlobalMenu.h"
#include "StartScreenTestSupport.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Reaches the window's protected answers.
class TProbeForm : public TFormBrelvo3Helmvane {
public:
    using TFormBrelvo3Helmvane::UpgradeTestEnabled;
    using TFormBrelvo3Helmvane::UpgradeTestName;
};

} // namespace

class ProductWindowTest : public TStartScreenTest {};

TEST_F(ProductWindowTest, AnswersTheFamilyWindowsQuestions) {
    const TFormBrelvo3Helmvane::TClass& formClass = TFormBrelvo3Helmvane::Class();
    EXPECT_EQ(formClass.IPCServerName(), "Feldrane.Brelvo3.Helmvane");
    EXPECT_EQ(formClass.AppMainFrame(), &TFrameBrelvo3Helmvane::Class());
    EXPECT_EQ(formClass.AppBrelvoIcon(), siBrelvoHelmvane);
    EXPECT_EQ(formClass.AppBrelvoIconDark(), siBrelvoHelmvaneNegative);
    EXPECT_TRUE(formClass.InheritsFrom(TBrelvo3FramesForm::Class()));
    // FindClass returns the same descriptor, so the class is registered under its name.
    EXPECT_EQ(FindClass("TFormBrelvo3Helmvane"), &formClass);

    ServeTwoBreaches();
    TProbeForm form;
    // This is the stem of the catalogue files the localize tests write, such as
    // Brelvo3Helmvane.de.po.
    EXPECT_EQ(form.TranslationBaseName(), "Brelvo3Helmvane");
    EXPECT_EQ(form.UpgradeTestName(), "Brelvo Helmvane");
    // The update check at start follows the stored choice, off by default.
    EXPECT_FALSE(form.UpgradeTestEnabled());
    Brelvo3Settings()->Helmvane->AutoCheck.SetValue(true);
    // The same form answers differently after the setting changes, so the stored choice is read
    // each time it is asked.
    EXPECT_TRUE(form.UpgradeTestEnabled());
}

TEST_F(ProductWindowTest, ViewsMenuAppearsOnceTheWindowIsShownAndOpensItsScreens) {
    ServeTwoBreaches();
    // A form that is built but never shown keeps the Views menu hidden. It is destroyed before
    // ShowForm makes the one used below.
    auto pending = std::make_unique<TFormBrelvo3Helmvane>();
    ASSERT_NE(pending->miViews, nullptr);
    EXPECT_FALSE(pending->miViews->menuAction()->isVisible());
    pending.reset();

    TFormBrelvo3Helmvane& form = ShowForm();
    EXPECT_TRUE(form.miViews->menuAction()->isVisible());
    EXPECT_EQ(form.miViews->title(), "Views");
    std::vector<std::string> items;
    for (QAction* action : form.miViews->actions())
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    // Separators are recorded as -, so the expected list shows where they fall.
    EXPECT_EQ(items,
              (std::vector<std::string>{"Accounts", "Services", "-", "Settings", "-", "Help"}));
    // Without a global menu no bar is made (it would cover the window's own menu bar); a bar
    // the desktop does not take is hidden.
    if (!GlobalMenuAvailable()) {
        EXPECT_EQ(form.menuMain, nullptr);
    } else if (!form.menuMain->isNativeMenuBar()) {
        EXPECT_FALSE(form.menuMain->isVisible());
    }

    // Each Views item, paired with the screen it should bring up.
    const struct {
        QAction* Item;
        const TBrelvo3FrameClass& Opens;
    } cases[] = {{form.miAccounts, TFrameHelmvaneAccounts::Class()},
                 {form.miServices, TFrameHelmvaneSites::Class()},
                 {form.miHelp, TFrameBrelvo3Manual::Class()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item->text().toStdString());
        c.Item->trigger();
        ASSERT_NE(form.CurrentFrame(), nullptr);
        EXPECT_TRUE(form.CurrentFrame()->ClassType().SameClass(c.Opens));
        EXPECT_TRUE(form.CurrentFrame()->PageViewShown);
        // Two frames: the start screen beneath and the one just opened.
        EXPECT_EQ(FrameStack().Count(), 2u);
        // Chosen again while on top: not pushed twice.
        c.Item->trigger();
        EXPECT_EQ(FrameStack().Count(), 2u);
        // Closing the opened screen makes the start screen current again for the next case.
        form.DoFrameCloseRequest(form.CurrentFrame());
        EXPECT_EQ(form.CurrentFrame(), StartScreen());
    }
}

TEST_F(ProductWindowTest, AccountStatusButtonsFollowTheFamilysButtonsAndAreFilledByTheStartScreen) {
    ServeTwoBreaches();
    // One address with one breach, one with an empty answer, and no login names.
    StoreAccounts({{hvatEmailAddress, "one@example.com", Answer({Breach("Alpha", "2019-01-01")})},
                   {hvatEmailAddress, "two@example.com", ""}});
    {
        // Not the application's main form: the start screen leaves the buttons alone.
        TFormBrelvo3Helmvane form;
        form.show();
        QApplication::processEvents();
        TBrelvo3StatusButtonPanel* panel = form.StatusButtonPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->ButtonCount(), 2); // no update check: no button of the family's
        EXPECT_EQ(panel->Button(0), form.StatusButtonEmailAddresses);
        EXPECT_EQ(panel->Button(1), form.StatusButtonUsernames);
        EXPECT_EQ(form.StatusButtonEmailAddresses->StatusTitle(), "Email addresses...");
        EXPECT_EQ(form.StatusButtonUsernames->StatusTitle(), "Login names...");
        EXPECT_EQ(form.StatusButtonUpgrade(), nullptr);
    }
    // Resets the frame base unit between the unshown form above and the main form below.
    FinalizeBrelvo3UIFrameBase();
    InitializeBrelvo3UIFrameBase();

    TFormBrelvo3Helmvane& form = ShowForm();
    // Filled from the stored accounts. Two addresses, one of them breached, give 0.5 progress; no
    // login names give zero names and full progress.
    EXPECT_EQ(form.StatusButtonEmailAddresses->StatusTitle(), "2 email addresses");
    EXPECT_EQ(form.StatusButtonEmailAddresses->Subtitle(), "1 breaches in 1 accounts.");
    EXPECT_DOUBLE_EQ(form.StatusButtonEmailAddresses->Progress(), 0.5);
    EXPECT_EQ(form.StatusButtonUsernames->StatusTitle(), "0 user names");
    EXPECT_DOUBLE_EQ(form.StatusButtonUsernames->Progress(), 1.0);
    // The panel sits on the start screen, and both buttons open the accounts screen.
    EXPECT_EQ(form.StatusButtonPanel()->parentWidget(), StartScreen());
    for (TBrelvo3StatusButton* button :
         {form.StatusButtonEmailAddresses.data(), form.StatusButtonUsernames.data()}) {
        // OnClick receives the button itself. Each call should open the accounts screen, which is
        // closed again before the next button.
        ASSERT_TRUE(button->OnClick);
        button->OnClick(button);
        EXPECT_TRUE(form.CurrentFrame()->ClassType().SameClass(TFrameHelmvaneAccounts::Class()));
        form.DoFrameCloseRequest(form.CurrentFrame());
    }
}
