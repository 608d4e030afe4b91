// Style files with wild lengths (tests/data/style/hostile_*.xml: every length of one control kind
// at plus or minus 1e300, its pixel widths at the integer limits) in the running program: every
// screen is drawn, scrolled, clicked and keyed, under the sanitizers, without a report.

#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Platform.Process.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <QWheelEvent>
#include <filesystem>

namespace {

class HostileStyleTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        SetExecutablePathOverride(TempDir() + "bin/Brelvo3Helmvane");
        ServeNewerListAndJane();
        Service->AnswerAccountSearchDiscontinued();
    }
    void TearDown() override {
        TProgramTest::TearDown();
        SetExecutablePathOverride("");
    }

    // Every painted control of the window: drawn, scrolled both ways, hovered, clicked with
    // each button at its corners and centre, and keyed.
    void Exercise() {
        RenderControlImage(*Window);
        const QList<TCustomBrelvoControl*> controls = Window->findChildren<TCustomBrelvoControl*>();
        for (const QPointer<TCustomBrelvoControl> control : controls) {
            if (!control || !control->isVisible())
                continue;
            const QRect r = control->rect();
            for (int delta : {-360, 360}) {
                QWheelEvent wheel(r.center(), control->mapToGlobal(r.center()), QPoint(),
                                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QApplication::sendEvent(control, &wheel);
            }
            for (QPoint at : {r.topLeft(), r.center(), r.bottomRight()}) {
                if (!control)
                    break;
                QTest::mouseMove(control, at);
                QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
            }
            if (control && control->isVisible())
                for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
                    QTest::keyClick(control, key);
            QApplication::processEvents();
        }
        RenderControlImage(*Window);
    }
};

TEST_F(HostileStyleTest, WildLengthsDrawScrollAndTakeInput) {
    // A first run with the built-in style adds an account with breaches.
    Start();
    Dialogs.InputAnswers = {"jane.doe@example.org"};
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
    ClickAction(*Current<TFrameHelmvaneAccounts>()->GetMainTable(), "Add email address...");
    Quit();

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("style"))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("hostile_", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++files;
        WriteTempFile("bin/style\\Feldrane.xml", ReadTestData("style/" + name));
        Start();
        Exercise();
        const TBrelvo3FrameClass* screens[] = {
            &TFrameHelmvaneAccounts::Class(), &TFrameHelmvaneSites::Class(),
            &TFrameHelmvaneAccountDetails::Class(), &TFrameBrelvo3HelmvaneAccountDetail::Class(),
            &TFrameBrelvo3Setting::Class()};
        for (const TBrelvo3FrameClass* screen : screens) {
            TFrameHelmvaneAccountDetails::AccountIndex = 0;
            TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
            TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
            Window->OpenBrelvo3Frame(screen, nullptr, true, nullptr);
            QApplication::processEvents();
            Exercise();
        }
        Quit();
    }
    EXPECT_EQ(files, 18);
}

} // namespace
