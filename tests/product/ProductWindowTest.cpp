#include "Brelvo3.UI.Controls.MenuBar.h"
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
    EXPECT_EQ(FindClass("TFormBrelvo3Helmvane"), &formClass);

    ServeTwoBreaches();
    TProbeForm form;
    EXPECT_EQ(form.TranslationBaseName(), "Brelvo3Helmvane");
    EXPECT_EQ(form.UpgradeTestName(), "Brelvo Helmvane");
    // The update check at start follows the stored choice, off by default.
    EXPECT_FALSE(form.UpgradeTestEnabled());
    Brelvo3Settings()->Helmvane->AutoCheck.SetValue(true);
    EXPECT_TRUE(form.UpgradeTestEnabled());
}

TEST_F(ProductWindowTest, ViewsMenuAppearsOnceTheWindowIsShownAndOpensItsScreens) {
    ServeTwoBreaches();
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
    EXPECT_EQ(items,
              (std::vector<std::string>{"Accounts", "Services", "-", "Settings", "-", "Help"}));
    // Without a global menu the bar would cover the window's own menu bar.
    if (!form.menuMain->isNativeMenuBar()) {
        EXPECT_FALSE(form.menuMain->isVisible());
    }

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
        EXPECT_EQ(FrameStack().Count(), 2u);
        // Chosen again while on top: not pushed twice.
        c.Item->trigger();
        EXPECT_EQ(FrameStack().Count(), 2u);
        form.DoFrameCloseRequest(form.CurrentFrame());
        EXPECT_EQ(form.CurrentFrame(), StartScreen());
    }
}
