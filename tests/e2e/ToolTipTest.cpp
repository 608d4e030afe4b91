// Tooltips in the real window, shown by resting the pointer as a user does: a tip lasts as long
// as the pointer stays on its spot and never stays over a spot or a control that has none.

#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiToolTip.h"

#include <QCursor>

#include <chrono>

namespace {

// So long that the details header cuts it and shows it whole in a tooltip.
const std::string LongName = "a.monitored.address.with.a.name.far.too.long.for.the.header.line."
                             "of.the.details.screen@example.org";

class ToolTipTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListAndJane();
        Service->Answer("/api/v2/breachedaccount/" + LongName.substr(0, LongName.find('@')) +
                            "%40example.org",
                        200, ReadTestData("hibp/breachedaccount_derived_5.json"));
    }

    // The details of the long name's first breach, its header's tooltip shown by resting the
    // pointer on the header's text.
    TBrelvo3Table& DetailsWithHeaderTip() {
        Start();
        HelmvaneController()->Accounts->AddAccount(LongName, hvatEmailAddress);
        WaitForAnswers();
        Window->activateWindow();
        QApplication::setActiveWindow(Window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        EXPECT_NE(accounts, nullptr);
        ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
        Settle();
        auto* overview = Current<TFrameHelmvaneAccountDetails>();
        EXPECT_NE(overview, nullptr);
        ClickEntry(*overview->GetMainTable(), 0, 0, 0);
        Settle();
        auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
        EXPECT_NE(details, nullptr);
        TBrelvo3Table& table = *details->GetMainTable();
        RestOnHeaderText(table);
        return table;
    }

    // The pointer rests on the header's text until its tip shows.
    static void RestOnHeaderText(TBrelvo3Table& table) {
        const TRect& caption = table.Renderer().HeaderCaptionRect;
        const double ratio = table.RendererScale();
        MoveTo(table, QPoint(static_cast<int>((caption.Left + 60) / ratio),
                             static_cast<int>((caption.Top + caption.Bottom) / 2 / ratio)));
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
        EXPECT_TRUE(ShownToolTipText().contains(QString::fromStdString(LongName)));
    }

    // The pointer moved in small steps from where it is to `to` in `widget`, as a hand moves it.
    static void MoveTo(QWidget& widget, const QPoint& to) {
        const QPoint from = widget.mapFromGlobal(QCursor::pos());
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(&widget, from + (to - from) * step / 6);
            QTest::qWait(10);
        }
    }

    // No tip shows for a while: the old one went and no other came.
    static void ExpectNoTip() {
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000))
            << ShownToolTipText().toStdString();
        QTest::qWait(300);
        EXPECT_EQ(ShownToolTipLabel(), nullptr) << ShownToolTipText().toStdString();
    }
};

TEST_F(ToolTipTest, TheHeadersTipGoesWhenThePointerMovesOntoTheRows) {
    TBrelvo3Table& table = DetailsWithHeaderTip();
    // The domain row, below the switch row: a spot without a tip.
    const TRect& row = table.Renderer().EntryRects.at(0).at(1);
    const double ratio = table.RendererScale();
    MoveTo(table, QPoint(static_cast<int>((row.Left + 60) / ratio),
                         static_cast<int>((row.Top + row.Bottom) / 2 / ratio)));
    ExpectNoTip();
}

// Beside its text, on the same header line, there is no tip: the tip goes where the pointer rests
// there, although it never left the spot the tip is tied to.
TEST_F(ToolTipTest, TheHeadersTipGoesWhereThePointerRestsBesideItsText) {
    TBrelvo3Table& table = DetailsWithHeaderTip();
    const TRect& header = table.Renderer().HeaderRect;
    const TRect& caption = table.Renderer().HeaderCaptionRect;
    const double ratio = table.RendererScale();
    const int32_t x = caption.Right + 8 < header.Right ? caption.Right + 8 : caption.Left - 8;
    ASSERT_GE(x, header.Left);
    MoveTo(table, QPoint(static_cast<int>(x / ratio),
                         static_cast<int>((caption.Top + caption.Bottom) / 2 / ratio)));
    ExpectNoTip();
}

// Counts the spots Qt asks for their tip: it does where the pointer rested.
class TToolTipRequests : public QObject {
public:
    TToolTipRequests() { qApp->installEventFilter(this); }
    ~TToolTipRequests() override { qApp->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        Count += event->type() == QEvent::ToolTip;
        return false;
    }
};

// The pointer passes along the rows without resting, so no spot is asked for its tip: the
// header's tip goes once the pointer has left the header line. A walk during which the pointer
// rested all the same (the machine stalled the test between two steps) asks a row for its tip,
// which takes the header's tip away too: it proves nothing, and the tip is shown and the walk
// made again.
TEST_F(ToolTipTest, TheHeadersTipGoesOnceThePointerLeavesItsSpot) {
    using namespace std::chrono;
    TBrelvo3Table& table = DetailsWithHeaderTip();
    const TRect& row = table.Renderer().EntryRects.at(0).at(1);
    const double ratio = table.RendererScale();
    TToolTipRequests asked;
    int walks = 0;
    for (asked.Count = -1; asked.Count != 0 && walks < 20; ++walks) {
        if (walks > 0) {
            // The tip that went, gone (Qt takes it away a moment later), before the header's
            // shows anew.
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
            RestOnHeaderText(table);
        }
        ASSERT_TRUE(QToolTip::isVisible());
        asked.Count = 0;
        const auto start = steady_clock::now();
        for (int step = 0; steady_clock::now() - start < milliseconds(700); ++step) {
            const int32_t x = row.Left + 20 + (step * 8) % std::max(row.Right - row.Left - 40, 1);
            QTest::mouseMove(&table, QPoint(static_cast<int>(x / ratio),
                                            static_cast<int>((row.Top + row.Bottom) / 2 / ratio)));
            QTest::qWait(2);
        }
    }
    ASSERT_EQ(asked.Count, 0) << "the pointer rested during each of " << walks << " walks";
    EXPECT_FALSE(QToolTip::isVisible()) << ShownToolTipText().toStdString();
}

} // namespace
