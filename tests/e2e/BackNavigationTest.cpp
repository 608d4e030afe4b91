// Going back as a user does, in the real window: the bar's back triangle with the mouse, then
// Escape with the keyboard; the screen gone back to shows the place the user left.

#include "Brelvo3.UI.Controls.ButtonBar.Graphics.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Platform.Gui.Screen.h"
#include "ProgramTestSupport.h"

#include <QScrollBar>

namespace {

class BackNavigationTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListJaneAndMany();
    }

    // A click on the top menu bar's item `index` (0 Settings, 1 Help).
    void ClickMenuItem(size_t index) {
        // The item rectangles are in device pixels, so the middle is divided by the screen ratio
        // to reach widget coordinates: an item from 100 to 180 at ratio 2 is clicked at x 70.
        TBrelvo3MenuBar& menu = *Window->MenuBar();
        const TRect& item = menu.Renderer().ItemRects().at(index);
        const double ratio = ScreenDevicePixelRatio();
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>((item.Left + item.Right) / 2 / ratio),
                                 static_cast<int>((item.Top + item.Bottom) / 2 / ratio)));
        Settle();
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
    // The back triangle is the button bar's close rectangle, and the click goes to its middle.
    const TRect& triangle = bar.Renderer().CloseRect();
    QTest::mouseClick(
        &bar, Qt::LeftButton, Qt::NoModifier,
        QPoint((triangle.Left + triangle.Right) / 2, (triangle.Top + triangle.Bottom) / 2));
    Settle();
    ASSERT_EQ(Window->CurrentFrame(), accounts);
    // The accounts caption is kept so the test can later show that the bar has changed to the
    // start screen's text.
    const std::string accountsCaption = bar.PageViewText();

    // Escape goes back one further step, past the accounts screen to the start screen, and the bar
    // stays in page view.
    PressEscape();
    Settle();
    EXPECT_EQ(Window->CurrentFrame(), StartScreen());
    EXPECT_EQ(bar.State(), bbsPageView);
    EXPECT_EQ(bar.PageViewText(), "Brelvo Helmvane");
    EXPECT_NE(bar.PageViewText(), accountsCaption);
}

TEST_F(BackNavigationTest, ADocumentGoneBackToKeepsItsScrollAndItsMarkedLink) {
    Start();
    Activate();
    ClickMenuItem(1);
    auto* help = Current<TFrameBrelvo3Manual>();
    ASSERT_NE(help, nullptr);
    TBrelvo3HtmlPanel& panel = *help->HtmlPanel();
    ASSERT_EQ(QApplication::focusWidget(), &panel);
    // The marked link is the link target at the text cursor, which Tab moves from link to link.
    const auto markedLink = [&panel] {
        return panel.textCursor().charFormat().anchorHref().toStdString();
    };
    // Tab from link to link onto the privacy link, then to the end of the text.
    for (int i = 0; i < 20 && markedLink() != "int:privacy"; ++i)
        Press(Qt::Key_Tab);
    ASSERT_EQ(markedLink(), "int:privacy");
    QScrollBar& bar = *panel.verticalScrollBar();
    Press(Qt::Key_End);
    const int scrolled = bar.value();
    // A nonzero value proves the document is taller than the view, so the restored scroll checked
    // later means something.
    ASSERT_GT(scrolled, 0);

    Press(Qt::Key_Return);
    ASSERT_NE(Current<TTFrameBrelvo3PrivacyPolicy>(), nullptr);
    Press(Qt::Key_Escape);
    Settle();
    // The frame gone back to is the same help object, so its scroll, focus and cursor must have
    // been kept.
    ASSERT_EQ(Window->CurrentFrame(), help);
    EXPECT_EQ(bar.value(), scrolled);
    EXPECT_EQ(QApplication::focusWidget(), &panel);
    EXPECT_EQ(markedLink(), "int:privacy");
    // The same link is followed again.
    Press(Qt::Key_Return);
    EXPECT_NE(Current<TTFrameBrelvo3PrivacyPolicy>(), nullptr);

    // Opened anew, the document starts at its top.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    ASSERT_EQ(Window->CurrentFrame(), StartScreen());
    ClickMenuItem(1);
    ASSERT_EQ(Window->CurrentFrame(), help);
    // Reopening from the menu gives the same frame object, but its scroll is reset to the top.
    EXPECT_EQ(bar.value(), 0);
}

TEST_F(BackNavigationTest, AListGoneBackToKeepsItsScrollAndItsFocusedRow) {
    Start();
    // The account is added and its answers awaited before Activate, so the details list is filled
    // when it opens.
    HelmvaneController()->Accounts->AddAccount("many@example.org", hvatEmailAddress);
    WaitForAnswers();
    Activate();
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
    auto* accounts = Current<TFrameHelmvaneAccounts>();
    ASSERT_NE(accounts, nullptr);
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    Settle();
    auto* overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    TBrelvo3Table& list = *overview->GetMainTable();
    ASSERT_EQ(QApplication::focusWidget(), &list);
    // Thirty Down presses move the focus far enough down that the list must scroll, as the asserts
    // below require.
    for (int i = 0; i < 30; ++i)
        Press(Qt::Key_Down);
    const TBrelvoTableSelection place = list.FocusPlace();
    const int scrolled = list.ScrollPosition();
    ASSERT_EQ(place.Kind, tskEntry);
    ASSERT_GT(scrolled, 0);

    // The focused row clicked: its breach; Escape comes back to it.
    const TRect& row = list.Renderer().EntryRects.at(place.Category).at(place.Entry);
    const double ratio = list.RendererScale();
    // The click x is 40 renderer units into the row, and y is the row's middle scaled to widget
    // units minus the scroll: a row from 1200 to 1240 at scale 2 with scrolled 300 is clicked at y
    // 310.
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>((row.Left + 40) / ratio),
                             static_cast<int>((row.Top + row.Bottom) / 2 / ratio) - scrolled));
    Settle();
    // The clicked row opens a detail frame of its own type, not the details list.
    ASSERT_NE(Current<TFrameBrelvo3HelmvaneAccountDetail>(), nullptr);
    Press(Qt::Key_Escape);
    Settle();
    ASSERT_EQ(Window->CurrentFrame(), overview);
    EXPECT_EQ(list.ScrollPosition(), scrolled);
    EXPECT_TRUE(list.FocusPlace().SameAs(place));
    EXPECT_EQ(QApplication::focusWidget(), &list);

    // Opened anew (the account again from the accounts list): the first row, from the top.
    Press(Qt::Key_Escape);
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    Settle();
    ASSERT_EQ(Window->CurrentFrame(), overview);
    EXPECT_EQ(list.ScrollPosition(), 0);
    // The focus is expected on the first entry of the first category, with no column chosen.
    EXPECT_TRUE(list.FocusPlace().SameAs({tskEntry, 0, 0, -1}));
}

} // namespace
