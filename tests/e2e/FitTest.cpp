// Texts of any length and screens smaller than the window, in the real window: a long name is cut
// with an ellipsis before the control next to it and read whole in a tooltip; the window opens
// inside the screen whatever its size and scale.

#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiToolTip.h"

#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

namespace {

// 480 characters without a blank, as a user name may be.
std::string LongName() {
    std::string name;
    for (int i = 0; name.size() < 480; ++i)
        name += "longname" + std::to_string(i % 10);
    name.resize(480);
    return name;
}

// A tooltip's lines: at most this wide (logical pixels, text only), and at least the lower bound
// when the text is wider than that.
constexpr int ReadableWidth = 450, ReadableWidthAtLeast = 380;
// What the tip's frame and margins add to its text.
constexpr int TipFrame = 24;

QRect AvailableArea(const QWidget& widget) {
    return widget.screen()->availableGeometry();
}

// The tooltip shown at `at` (logical, in the widget), or empty; a shown one must lie on the screen
// and be as wide as its text's longest line up to a readable width, whatever the style and
// resolution. Drawn into `shot` when given.
QString ToolTipAt(QWidget& widget, const QPoint& at, const std::string& shot = {}) {
    // A tooltip goes after a short delay; the next one must not find the last one still there.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QCursor::setPos(widget.mapToGlobal(at));
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    QWidget* tip = ShownToolTipLabel();
    if (!tip)
        return {};
    const QString text = ShownToolTipText();
    EXPECT_TRUE(AvailableArea(widget).contains(tip->frameGeometry()))
        << "tooltip at " << tip->x() << "," << tip->y() << " " << tip->width() << "x"
        << tip->height();
    const QFontMetrics metrics(QToolTip::font());
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    EXPECT_GE(tip->width(), std::min(widest, ReadableWidthAtLeast)) << text.toStdString();
    EXPECT_LE(tip->width(), std::min(widest, ReadableWidth) + TipFrame) << text.toStdString();
    if (!shot.empty())
        SaveShot(RenderControlImage(*tip), shot);
    QToolTip::hideText();
    return text;
}

QPoint Logical(const TBrelvo3Table& table, int32_t x, int32_t y) {
    return QPoint(static_cast<int>(x / table.RendererScale()),
                  static_cast<int>((y - table.Renderer().ScrollOffset) / table.RendererScale()));
}

class FitTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListAndJane();
        Service->Answer("/api/v2/breachedaccount/" + LongName(), 200,
                        ReadTestData("hibp/breachedaccount_derived_5.json"));
    }

    static void UseStyle(TFormBrelvo3Helmvane& window, bool critical) {
        TProgramTest::UseStyle(window, critical);
        Settle();
    }

    // The accounts screen, the long name added there on the first run.
    TFrameHelmvaneAccounts* OpenAccounts(bool add) {
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        if (accounts && add) {
            Dialogs.InputAnswers = {LongName()};
            ClickAction(*accounts->GetMainTable(), "Add user name...");
        }
        Settle();
        return accounts;
    }

    // The header line's caption is cut before the first action: no ink between the caption's
    // room and the action's background. Resting on the caption shows it whole.
    static void ExpectHeaderCutBeforeActions(TBrelvo3Table& table, const std::string& whole) {
        const QImage image = RenderControlImage(table).convertToFormat(QImage::Format_RGB32);
        TBrelvo3TableBitmapCreator& renderer = table.Renderer();
        int32_t firstAction = INT32_MAX;
        for (const TRect& r : renderer.ActionRects)
            if (!r.IsEmpty())
                firstAction = std::min(firstAction, r.Left);
        ASSERT_NE(firstAction, INT32_MAX);
        const double scale = table.RendererScale();
        const int32_t captionEnd = renderer.HeaderCaptionRect.Right;
        EXPECT_LT(captionEnd, firstAction);
        const int32_t top = renderer.HeaderRect.Top - renderer.ScrollOffset;
        const int32_t bottom = renderer.HeaderTextRect.Bottom - renderer.ScrollOffset;
        const QRgb back = image.pixel(captionEnd + 2, std::max(0, top));
        int ink = 0;
        for (int y = std::max(0, top); y < bottom; ++y)
            for (int x = captionEnd + 2; x < firstAction - static_cast<int>(8 * scale); ++x)
                ink += image.pixel(x, y) != back;
        EXPECT_EQ(ink, 0) << "the caption runs on towards the action";
        const QPoint on = Logical(table, renderer.HeaderCaptionRect.Left + 20, bottom - 4);
        EXPECT_EQ(ToolTipAt(table, on).toStdString(), whole);
    }

    // The removal question through the platform's own dialog: the name cut, the box within the
    // window's width and on the screen, the whole question in the text's tooltip.
    void ExpectRemovalDialogFits(TBrelvo3Table& overview, const std::string& shot) {
        SetDialogs(nullptr);
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            seen = true;
            const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            EXPECT_TRUE(label && label->text().contains(QChar(0x2026)));
            EXPECT_FALSE(label && label->text().contains(QString::fromStdString(LongName())));
            EXPECT_LE(box->width(), Window->width());
            EXPECT_TRUE(AvailableArea(*Window).contains(box->frameGeometry()));
            if (label) {
                const QPoint middle = label->rect().center();
                EXPECT_TRUE(ToolTipAt(*const_cast<QLabel*>(label), middle)
                                .contains(QString::fromStdString(LongName())));
            }
            SaveShot(box->grab().toImage(), shot);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        poll.start();
        ClickAction(overview, "Remove from monitoring", false);
        poll.stop();
        SetDialogs(&Dialogs);
        EXPECT_TRUE(seen);
        // Escape answers No: the account stays.
        EXPECT_EQ(Current<TFrameHelmvaneAccountDetails>()->GetMainTable(), &overview);
    }

    // The long name on the accounts list, the account overview and a breach's details, with
    // pictures of each; the removal dialog when asked for.
    void WalkTheLongName(const std::string& suffix, bool dialog) {
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        ASSERT_NE(accounts, nullptr);
        TBrelvo3Table& list = *accounts->GetMainTable();
        SaveShot(RenderControlImage(*Window), "fit-long-name-accounts-" + suffix + ".png");
        // The list's cell is cut; resting on it shows it whole.
        ASSERT_EQ(list.Data().GetCategory(1)->Count(), 1);
        const TRect& row = list.Renderer().EntryRects[1][0];
        EXPECT_EQ(ToolTipAt(list,
                            Logical(list, list.Headers().GetHeader(0)->Left + 20,
                                    (row.Top + row.Bottom) / 2),
                            "fit-long-name-tooltip-" + suffix + ".png")
                      .toStdString(),
                  LongName());
        EXPECT_EQ(ToolTipAt(list, Logical(list, list.Headers().GetHeader(1)->Left + 20,
                                          (row.Top + row.Bottom) / 2))
                      .toStdString(),
                  "")
            << "a text shown whole has no tooltip";

        ClickEntry(list, 1, 0, 0);
        Settle();
        auto* overview = Current<TFrameHelmvaneAccountDetails>();
        ASSERT_NE(overview, nullptr);
        SaveShot(RenderControlImage(*Window), "fit-long-name-overview-" + suffix + ".png");
        ExpectHeaderCutBeforeActions(*overview->GetMainTable(),
                                     "breaches for account " + LongName());
        if (dialog)
            ExpectRemovalDialogFits(*overview->GetMainTable(),
                                    "fit-long-name-dialog-" + suffix + ".png");

        ClickEntry(*overview->GetMainTable(), 0, 0, 0);
        Settle();
        auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
        ASSERT_NE(details, nullptr);
        SaveShot(RenderControlImage(*Window), "fit-long-name-details-" + suffix + ".png");
        ExpectHeaderCutBeforeActions(*details->GetMainTable(), LongName() + " - Apollo");
        // The name gives way: the breach stands whole after its ellipsis.
        const QString drawn = details->GetMainTable()->Renderer().HeaderCaptionShown();
        EXPECT_TRUE(drawn.startsWith(QString::fromStdString(LongName().substr(0, 8))));
        EXPECT_TRUE(drawn.endsWith(QChar(0x2026) + QString(" - Apollo"))) << drawn.toStdString();
        PressEscape();
        PressEscape();
        Settle();
        EXPECT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
    }
};

TEST_F(FitTest, ALongNameIsCutBeforeItsNeighboursAndReadWholeInATooltip) {
    bool added = false;
    for (int ppi : {96, 192}) {
        TScreenResolutionScope scope(96, ppi / 96.0);
        Start();
        ASSERT_NE(OpenAccounts(!added), nullptr);
        added = true;
        for (bool critical : {false, true}) {
            SCOPED_TRACE(std::to_string(ppi) + (critical ? " critical" : " standard"));
            UseStyle(*Window, critical);
            // The platform's dialog does not follow the resolution scope: asked for once.
            WalkTheLongName(std::string(critical ? "critical-" : "standard-") + std::to_string(ppi),
                            ppi == 96);
        }
        Quit();
    }
}

// Pixels of a line (a column when `vertical`) of the image that have the colour, each channel
// within a tolerance.
int PixelsOfColor(const QImage& image, int at, int from, int to, bool vertical, const QColor& c) {
    int count = 0;
    for (int i = from; i < to; ++i) {
        const QColor p = image.pixelColor(vertical ? at : i, vertical ? i : at);
        count += std::abs(p.red() - c.red()) < 24 && std::abs(p.green() - c.green()) < 24 &&
                 std::abs(p.blue() - c.blue()) < 24;
    }
    return count;
}

TEST_F(FitTest, TheUpdateCheckFailureFitsItsButtonWithItsFocusFrameWhole) {
    // A reason longer than the button is wide: the service's own words are part of it.
    Service->Answer("/api/version/1/?app=Brelvo%20Helmvane", 503,
                    "The version service is down for maintenance until tomorrow morning.",
                    std::chrono::milliseconds(0), "text/plain");
    setenv("BRELVO_VERSION_SERVICE_URL", Service->BaseUrl().c_str(), 1);
    Start();
    Stored().AutoCheck.SetValue(true);
    Quit();
    for (int ppi : {96, 192}) {
        TScreenResolutionScope scope(96, ppi / 96.0);
        Start();
        TBrelvo3StatusButton* button = Window->StatusButtonUpgrade();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return button->StatusTitle() == "Unable to check for updates."; }, 30000));
        const std::string reason = button->Subtitle();
        EXPECT_EQ(reason, "The check failed: the service answered 503: \u201cThe version service "
                          "is down for maintenance until tomorrow morning\u201d.");
        ASSERT_GT(reason.size(), 60u); // longer than the button is wide
        for (bool critical : {false, true}) {
            const std::string name = std::string("fit-update-failed-") +
                                     (critical ? "critical-" : "standard-") + std::to_string(ppi);
            SCOPED_TRACE(name);
            UseStyle(*Window, critical);
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                              QPoint(button->width() / 2, button->height() / 2));
            Settle();
            ASSERT_TRUE(button->hasFocus());
            const QImage window = RenderControlImage(*Window).convertToFormat(QImage::Format_RGB32);
            SaveShot(window, name + ".png");
            // The button lies inside the window, and in it the frame, all four sides, each as
            // wide as the pen (one pixel at 96 dpi, two at 192).
            const double ratio = ppi / 96.0;
            const QRect logical(button->mapTo(Window.get(), QPoint(0, 0)), button->size());
            ASSERT_TRUE(Window->rect().contains(logical));
            const QRect r(
                QPoint(std::lround(logical.left() * ratio), std::lround(logical.top() * ratio)),
                QSize(std::lround(logical.width() * ratio), std::lround(logical.height() * ratio)));
            const QColor focus = ColorToQColor(button->DesignSettings().FocusColor);
            const int pen = static_cast<int>(ratio);
            for (int i = 0; i < pen; ++i) {
                EXPECT_GT(PixelsOfColor(window, r.left() + i, r.top(), r.bottom(), true, focus),
                          r.height() / 4);
                EXPECT_GT(PixelsOfColor(window, r.right() - i, r.top(), r.bottom(), true, focus),
                          r.height() / 4);
                EXPECT_GT(PixelsOfColor(window, r.top() + i, r.left(), r.right(), false, focus),
                          r.width() / 4);
                EXPECT_GT(PixelsOfColor(window, r.bottom() - i, r.left(), r.right(), false, focus),
                          r.width() / 4);
            }
            // The reason is cut inside the button: nothing of it between its text's room and the
            // frame.
            const TBrelvoStatusButtonDesignSettings& d = button->DesignSettings();
            const int32_t textTop = d.TextTopOffsetPixels();
            const int32_t titleBottom = d.HeightPixels() - textTop - 1;
            const TRect text = Rect(d.HeightPixels() + d.TextLeftOffsetPixels(),
                                    textTop + (titleBottom - textTop) / 2,
                                    d.WidthPixels() - d.TextLeftOffsetPixels(), titleBottom);
            const QColor back = window.pixelColor(r.right() - pen - 1, r.top() + text.Top);
            int ink = 0;
            for (int y = r.top() + text.Top; y < r.top() + text.Bottom; ++y)
                for (int x = r.left() + text.Right + 1; x < r.right() - pen; ++x)
                    ink += window.pixelColor(x, y) != back;
            EXPECT_EQ(ink, 0);
            // Resting on it shows the whole reason.
            EXPECT_TRUE(ToolTipAt(*button, button->rect().center(), name + "-tooltip.png")
                            .contains(QString::fromStdString(reason)));
        }
        Quit();
    }
}

// The window on a screen of its own, in a child process: Qt takes the screen and its scale
// factor before the QApplication exists.
class FitOnScreenTest : public ::testing::Test {
protected:
    static void RunOnScreen(const std::string& screen, const char* scaleFactor) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM",
                           QString::fromStdString("offscreen:configfile=" +
                                                  TestDataPath("screens/" + screen + ".json")));
        environment.insert("BRELVO_TEST_SCALE_FACTOR", scaleFactor);
        environment.insert("BRELVO_TEST_SCREEN", QString::fromStdString(screen));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FitOnScreenChild.*"});
        ASSERT_TRUE(child.waitForFinished(600000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
};

// 1600 x 1000 at 200 %: 800 x 500 logical pixels, narrower than the window's design.
TEST_F(FitOnScreenTest, TwiceScaledScreenNarrowerThanTheWindow) {
    RunOnScreen("scaled", "2");
}

// 800 x 450: narrower and lower than the window's design.
TEST_F(FitOnScreenTest, SmallScreen) {
    RunOnScreen("small", "1");
}

// The child's half: the program started on that screen.
class FitOnScreenChild : public FitTest {
protected:
    void SetUp() override {
        if (!std::getenv("BRELVO_TEST_SCREEN"))
            GTEST_SKIP() << "runs as the child of FitOnScreenTest";
        FitTest::SetUp();
    }
};

TEST_F(FitOnScreenChild, OpensInsideTheScreenAndLaysOutToItsWidth) {
    Start();
    const QRect available = AvailableArea(*Window);
    const double ratio = ScreenDevicePixelRatio();
    // Its first size and place lie within the screen's available area.
    EXPECT_TRUE(available.contains(Window->frameGeometry()))
        << Window->x() << "," << Window->y() << " " << Window->width() << "x" << Window->height();
    EXPECT_EQ(Window->width(), std::min(880, available.width()));
    EXPECT_EQ(Window->height(), std::min(495, available.height()));
    // The title bar's close button is on the screen.
    TBrelvo3MenuBar& menu = *Window->MenuBar();
    const TRect& close = menu.Renderer().CloseRect();
    ASSERT_FALSE(close.IsEmpty());
    const QRect closeButton(
        menu.mapToGlobal(
            QPoint(static_cast<int>(close.Left / ratio), static_cast<int>(close.Top / ratio))),
        QSize(static_cast<int>(close.Width() / ratio), static_cast<int>(close.Height() / ratio)));
    EXPECT_TRUE(available.contains(closeButton));
    // Bars, status buttons and screen follow the window's width.
    EXPECT_EQ(menu.width(), Window->width());
    EXPECT_EQ(Window->ButtonBar()->width(), Window->width());
    EXPECT_EQ(Window->ButtonBar()->geometry().bottom(), Window->height() - 1);
    TBrelvo3StatusButtonPanel* panel = Window->StatusButtonPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mapTo(Window.get(), QPoint(panel->width(), 0)).x(), Window->width());
    EXPECT_TRUE(Window->rect().contains(Window->CurrentFrame()->geometry()));

    const std::string screen = std::getenv("BRELVO_TEST_SCREEN");
    const std::string ppi = std::to_string(ScreenPixelsPerInchY());
    ASSERT_NE(OpenAccounts(true), nullptr);
    for (bool critical : {false, true}) {
        const std::string suffix = screen + "-" + (critical ? "critical-" : "standard-") + ppi;
        SCOPED_TRACE(suffix);
        UseStyle(*Window, critical);
        PressEscape();
        Settle();
        ASSERT_EQ(Window->CurrentFrame(), StartScreen());
        SaveShot(RenderControlImage(*Window), "fit-start-" + suffix + ".png");
        ASSERT_NE(OpenAccounts(false), nullptr);
        WalkTheLongName(suffix, true);
    }
}

} // namespace
