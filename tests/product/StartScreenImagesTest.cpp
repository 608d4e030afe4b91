#include "Brelvo3.Settings.h"
#include "StartScreenTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QLocale>
#include <gtest/gtest.h>

class StartScreenImagesTest : public TStartScreenTest {
protected:
    // The window with its start screen filled, the wheel's animation run to its end.
    TFormBrelvo3Helmvane& ShowFilledWindow() {
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
        SetApplicationMainForm(nullptr);
        Form.reset();
        ShowForm();
        TBrelvo3Wheel* wheel = StartScreen()->Wheel();
        wheel->SetClock([] { return 1e6; });
        wheel->TimerAction();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return *Form;
    }
};

TEST_F(StartScreenImagesTest, WholeWindowInBothStylesAndResolutions) {
    // The long date in the statistics follows the locale: the same on every machine.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Service.Answer(AllBreaches, 200,
                   Answer({Breach("Alpha", "2019-01-01", "2020-01-01T00:00:00Z", 1234),
                           Breach("Beta", "2019-02-01", "2021-06-01T08:30:00Z", 5678)}));
    StoreAccounts({{hvatEmailAddress, "one@example.com",
                    Answer({Breach("Alpha", "2019-01-01"), Breach("Beta", "2019-02-01"),
                            Breach("Gamma", "2019-03-01"), Breach("Delta", "2019-04-01")})},
                   {hvatEmailAddress, "two@example.com", ""},
                   {hvatUsername, "someone", ""}});
    {
        THelmvaneAccount& one = *Controller().Accounts->GetAccount(0);
        Controller().AddAcknowledgedBreach(one, *one.Breaches->Items(0));
    }
    for (bool dark : {false, true}) {
        const std::string styleName = dark ? "critical" : "standard";
        SCOPED_TRACE(styleName);
        Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn : b3DarkModeAlwaysOff);
        {
            TFormBrelvo3Helmvane& window = ShowFilledWindow();
            EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "3 new breaches!");
            const QImage image = RenderControlImage(window);
            EXPECT_EQ(image.size(), QSize(880, 495));
            SaveShot(image, "start-" + styleName + "-96.png");
            // Compared above the button bar, whose edge follows its own fade.
            if (!dark) {
                EXPECT_TRUE(MatchesReferenceImage(
                    image.copy(0, 0, 880, 448), TestDataPath("images/start-screen-standard-96.png"),
                    24, 120));
            }
        }
        {
            TScreenResolutionScope screen(96, 2.0);
            TFormBrelvo3Helmvane& window = ShowFilledWindow();
            const QImage image = RenderControlImage(window);
            EXPECT_EQ(image.size(), QSize(1760, 990));
            SaveShot(image, "start-" + styleName + "-192.png");
        }
    }
    QLocale::setDefault(previousLocale);
}

TEST_F(StartScreenImagesTest, BeforeTheAccountsAreReadTheWindowShowsNoCount) {
    ServeTwoBreaches();
    StoreAccounts({{hvatEmailAddress, "one@example.com", Answer({Breach("Alpha", "2019-01-01")})}});
    for (bool dark : {false, true}) {
        const std::string styleName = dark ? "critical" : "standard";
        Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn : b3DarkModeAlwaysOff);
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(styleName + " " + std::to_string(ratio));
            TScreenResolutionScope screen(96, ratio);
            FinalizeBrelvo3UIFrameBase();
            InitializeBrelvo3UIFrameBase();
            FinalizeHelmvaneControllerDirect();
            InitializeHelmvaneControllerDirect();
            SetApplicationMainForm(nullptr);
            Form = std::make_unique<TFormBrelvo3Helmvane>();
            SetApplicationMainForm(Form.get());
            Form->show();
            // One round of events paints the window; the accounts are read in the next.
            QApplication::processEvents();
            ASSERT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "Email addresses...");
            const QImage image = RenderControlImage(*Form);
            SaveShot(image, "start-before-accounts-" + styleName + "-" +
                                std::to_string(static_cast<int>(96 * ratio)) + ".png");
            for (int i = 0; i < 500 && StatisticsRows()[0][1] == "?"; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "1 email addresses");
            SetApplicationMainForm(nullptr);
            Form.reset();
        }
    }
}
