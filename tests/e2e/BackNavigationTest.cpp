// Going back as a user does, in the real window: the bar's back triangle with the mouse, then
// Escape with the keyboard.

#include "Brelvo3.UI.Controls.ButtonBar.Graphics.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "ProgramTestSupport.h"

namespace {

class BackNavigationTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListAndJane();
    }
};

TEST_F(BackNavigationTest, EscapeAfterTheBackTriangleGoesBackOneScreenInThePageView) {
    Start();
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
    auto* accounts = Current<TFrameHelmvaneAccounts>();
    ASSERT_NE(accounts, nullptr);
    Dialogs.InputAnswers = {"jane.doe@example.org"};
    ClickAction(*accounts->GetMainTable(), "Add email address...");
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    ASSERT_NE(Current<TFrameHelmvaneAccountDetails>(), nullptr);
    Settle();

    TBrelvo3ButtonBar& bar = *Window->ButtonBar();
    const TRect& triangle = bar.Renderer().CloseRect();
    QTest::mouseClick(
        &bar, Qt::LeftButton, Qt::NoModifier,
        QPoint((triangle.Left + triangle.Right) / 2, (triangle.Top + triangle.Bottom) / 2));
    Settle();
    ASSERT_EQ(Window->CurrentFrame(), accounts);
    const std::string accountsCaption = bar.PageViewText();

    PressEscape();
    Settle();
    EXPECT_EQ(Window->CurrentFrame(), StartScreen());
    EXPECT_EQ(bar.State(), bbsPageView);
    EXPECT_EQ(bar.PageViewText(), "Brelvo Helmvane");
    EXPECT_NE(bar.PageViewText(), accountsCaption);
}

} // namespace
