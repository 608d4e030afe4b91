// The four list screens drawn from recorded service answers, in both styles and at both
// resolutions; a few are compared with reference images, all are written as screenshots when
// BRELVO_SHOTS_DIR is set.

#include "Platform.Gui.Application.h"
#include "ScreensTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QScrollBar>

namespace {

class ScreenImagesTest : public TScreensTest {
protected:
    // Stores four accounts that cover the list screens' cases: two share the same five-breach
    // answer, one has an empty answer, and the service answers the last one's lookup with 503. The
    // full breach list comes from a recorded file, so the sites screen has its data.
    void Populate() {
        Service.Answer("/api/v2/breachedaccount/lookup-failed", 503, "");
        Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-02-25_escaped.json");
        const std::string five = ReadTestData("hibp/breachedaccount_derived_5.json");
        StoreAccounts({{hvatEmailAddress, "jane.doe@example.org", five},
                       {hvatEmailAddress, "no.breach@example.org", ""},
                       {hvatUsername, "jdoe", five},
                       {hvatUsername, "lookup-failed", std::nullopt}});
        THelmvaneAccount& jane = *Controller().Accounts->GetAccount(0);
        // Sorting first fixes which breaches indices 1 and 3 refer to. Those two are acknowledged,
        // so the screens show both acknowledged and open breaches.
        jane.Breaches->SortByBreachDate();
        Controller().AddAcknowledgedBreach(jane, *jane.Breaches->Items(1));
        Controller().AddAcknowledgedBreach(jane, *jane.Breaches->Items(3));
    }
};

// One screen to draw: its name in the file names, the frame class to open, and the reference image
// with the style it is compared in.
struct TShot {
    const char* Name;
    const TBrelvo3FrameClass* FrameClass;
    const char* Reference; // compared at 96 pixels per inch in this style, or null
    const char* ReferenceStyle;
};

TEST_F(ScreenImagesTest, EveryScreenInBothStylesAndResolutions) {
    Populate();
    const TShot shots[] = {
        {"accounts", &TFrameHelmvaneAccounts::Class(), "screen-accounts-standard-96.png",
         "standard"},
        {"sites", &TFrameHelmvaneSites::Class(), "screen-sites-critical-96.png", "critical"},
        {"overview", &TFrameHelmvaneAccountDetails::Class(), "screen-overview-standard-96.png",
         "standard"},
        {"details", &TFrameBrelvo3HelmvaneAccountDetail::Class(), "screen-details-critical-96.png",
         "critical"},
    };
    // The overview and detail screens show the first account and its first breach.
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    for (int ppi : {96, 192}) {
        for (const auto& [styleName, style] :
             {std::pair<const char*, const TBrelvo3Style*>{"standard", &Brelvo3Style},
              std::pair<const char*, const TBrelvo3Style*>{"critical", &Brelvo3StyleCritical}}) {
            // Sets the screen scale for this pass only, 1.0 at 96 and 2.0 at 192; the scope ends
            // with the iteration.
            TScreenResolutionScope scope(96, ppi / 96.0);
            TStandInWindow window;
            SetApplicationMainForm(&window);
            ShowActive(window);
            window.SetStyle(*style);
            for (const TShot& shot : shots) {
                SCOPED_TRACE(std::string(shot.Name) + " " + styleName + " " + std::to_string(ppi));
                TBrelvo3Frame* frame = window.Open(*shot.FrameClass);
                // Lets pending service answers arrive before the frame is drawn.
                WaitForAnswers();
                const QImage image = RenderControlImage(*frame);
                // Screens are 880 pixels wide at 96 and scale with the resolution: 1760 at 192.
                EXPECT_EQ(image.width(), 880 * ppi / 96);
                SaveShot(image, std::string("screen-") + shot.Name + "-" + styleName + "-" +
                                    std::to_string(ppi) + ".png");
                // The end of a long list too: the description of the breach stands there.
                if (QScrollBar* bar = frame->FullTable()->ScrollBar();
                    bar && bar->isVisibleTo(frame) && std::string(shot.Name) == "details") {
                    // Reached only for the details screen with a visible scroll bar. It is
                    // scrolled back to 0 afterwards, so the next pass starts at the top.
                    bar->setValue(bar->maximum());
                    QCoreApplication::processEvents();
                    SaveShot(RenderControlImage(*frame), std::string("screen-") + shot.Name +
                                                             "-end-" + styleName + "-" +
                                                             std::to_string(ppi) + ".png");
                    bar->setValue(0);
                }
                if (ppi == 96 && std::string(styleName) == shot.ReferenceStyle) {
                    EXPECT_TRUE(MatchesReferenceImage(
                        image, TestDataPath(std::string("images/") + shot.Reference), 24, 60));
                }
            }
            // The window stops being the main form before it is destroyed at the end of the pass.
            SetApplicationMainForm(nullptr);
        }
    }
}

} // namespace
