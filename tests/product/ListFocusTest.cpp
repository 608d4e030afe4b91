// In every list screen the view follows the keyboard focus: arrow keys never move the focus mark
// out of view, nor under the button bar's band at the view's bottom.

#include "ScreensTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

class ListFocusTest : public TScreensTest {
protected:
    // Walks the list with Down to its end and back with Up; after every key the focused field
    // lies wholly in the table's view.
    static void WalkAndCheck(TBrelvo3Table& table, const std::string& screen) {
        QScrollBar* bar = table.ScrollBar();
        ASSERT_TRUE(bar && bar->isVisibleTo(&table)) << screen << ": the list must scroll";
        table.setFocus();
        const double ratio = table.RendererScale();
        auto inView = [&](const std::string& step) {
            const TRect field = table.Renderer().GetFocusedBounds();
            const double top = bar->value() * ratio;
            EXPECT_GE(field.Top, top) << screen << ", " << step;
            EXPECT_LE(field.Bottom,
                      top + table.height() * ratio - Brelvo3Style.ButtonBar.ShadowHeightPixels())
                << screen << ", " << step;
        };
        int steps = 0;
        for (;; ++steps) {
            const TBrelvoTableSelection before = table.Renderer().FocusSelection;
            QTest::keyClick(&table, Qt::Key_Down);
            if (table.Renderer().FocusSelection.SameAs(before))
                break;
            inView("down " + std::to_string(steps));
        }
        EXPECT_GT(steps, 20) << screen;
        EXPECT_GT(bar->value(), 0) << screen;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(&table, Qt::Key_Up);
            inView("up " + std::to_string(i));
        }
        // Up at the first marked place brings the list's header back into view.
        QTest::keyClick(&table, Qt::Key_Up);
        EXPECT_EQ(bar->value(), 0) << screen;
    }

    static std::string ManyBreaches(int count) {
        std::vector<std::string> breaches;
        for (int i = 0; i < count; ++i)
            breaches.push_back(Breach("B" + std::to_string(i), "2016-01-01"));
        return Answer(breaches);
    }
};

TEST_F(ListFocusTest, EveryListScreenKeepsTheFocusInView) {
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v2_2024-11-23.json");
    std::vector<TStoredAccount> accounts;
    for (int i = 0; i < 30; ++i)
        accounts.push_back({hvatUsername, "user" + std::to_string(i), ""});
    accounts.push_back({hvatUsername, "jdoe", ManyBreaches(40)});
    accounts.push_back(
        {hvatUsername,
         "classes", R"([{"Name":"Classes","BreachDate":"2016-01-01","DataClasses":[)" + [] {
             std::string list;
             for (int i = 0; i < 40; ++i)
                 list += (i ? ",\"Class " : "\"Class ") + std::to_string(i) + "\"";
             return list;
         }() + "]}]"});
    StoreAccounts(accounts);

    WalkAndCheck(*Open<TFrameHelmvaneAccounts>()->GetMainTable(), "accounts");
    WalkAndCheck(*Open<TFrameHelmvaneSites>()->GetMainTable(), "services");
    TFrameHelmvaneAccountDetails::AccountIndex = 30;
    WalkAndCheck(*Open<TFrameHelmvaneAccountDetails>()->GetMainTable(), "overview");
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 31;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    WalkAndCheck(*Open<TFrameBrelvo3HelmvaneAccountDetail>()->GetMainTable(), "details");
}

} // namespace
