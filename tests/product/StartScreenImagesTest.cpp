/*
 * Renders the start window and its message boxes to images in both styles and at 96 and 192 dpi,
 * saving every shot and comparing two of them with reference images. Each test stores accounts and
 * a breach list through the fake service, then rebuilds the window with ShowFilledWindow, which
 * finalizes and initializes the frame base and the controller again before each pass. Tests that
 * change the default locale or the translations set them first and put them back at their end, so
 * later tests meet the English texts.
 */
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Kalvum.PoFile.h"
#include "Platform.Format.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Registry.h"
#include "StartScreenTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QLocale>
#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

// Adds a way to rebuild the start window for each style and resolution a test loops over.
class StartScreenImagesTest : public TStartScreenTest {
protected:
    // The window with its start screen filled, the wheel's animation run to its end.
    TFormBrelvo3Helmvane& ShowFilledWindow() {
        // Finalizing and initializing the frame base and the controller again drops what the
        // previous pass built, so the window made below starts from new state after a style or
        // resolution change.
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
        // The application's main form is cleared before the old form is destroyed, so it never
        // points at a deleted window while ShowForm builds the next one.
        SetApplicationMainForm(nullptr);
        Form.reset();
        ShowForm();
        // A clock value far beyond any start time plus one timer tick leaves the wheel at its
        // final progress, so no shot catches it part way through.
        TBrelvo3Wheel* wheel = StartScreen()->Wheel();
        wheel->SetClock([] { return 1e6; });
        wheel->TimerAction();
        // Three rounds let what the tick posted be handled before the caller renders the window.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return *Form;
    }
};

TEST_F(StartScreenImagesTest, WholeWindowInBothStylesAndResolutions) {
    // The long date in the statistics follows the locale: the same on every machine.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The breach list gives the statistics their figures; the first stored address has four
    // breaches in its cached answer, while the second address and the user name have the empty
    // "not breached" answer.
    Service.Answer(AllBreaches, 200,
                   Answer({Breach("Alpha", "2019-01-01", "2020-01-01T00:00:00Z", 1234),
                           Breach("Beta", "2019-02-01", "2021-06-01T08:30:00Z", 5678)}));
    StoreAccounts({{hvatEmailAddress, "one@example.com",
                    Answer({Breach("Alpha", "2019-01-01"), Breach("Beta", "2019-02-01"),
                            Breach("Gamma", "2019-03-01"), Breach("Delta", "2019-04-01")})},
                   {hvatEmailAddress, "two@example.com", ""},
                   {hvatUsername, "someone", ""}});
    {
        // Acknowledging one of the four breaches leaves three new ones, which is the wheel's "3
        // new breaches!" checked below.
        THelmvaneAccount& one = *Controller().Accounts->GetAccount(0);
        Controller().AddAcknowledgedBreach(one, *one.Breaches->Items(0));
    }
    // The light style is saved under "standard" and the dark one under "critical"; each is
    // rendered at ratio 1.0 and 2.0.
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
                // Only the light shot at 96 dpi has a reference image; the copy keeps the full
                // width of 880 and rows 0 to 447 of the 495.
                EXPECT_TRUE(MatchesReferenceImage(
                    image.copy(0, 0, 880, 448), TestDataPath("images/start-screen-standard-96.png"),
                    24, 120));
            }
        }
        {
            TScreenResolutionScope screen(96, 2.0);
            TFormBrelvo3Helmvane& window = ShowFilledWindow();
            const QImage image = RenderControlImage(window);
            // Twice the 96-dpi size: 880 × 2 = 1760 and 495 × 2 = 990.
            EXPECT_EQ(image.size(), QSize(1760, 990));
            SaveShot(image, "start-" + styleName + "-192.png");
        }
    }
    QLocale::setDefault(previousLocale);
}

// Builds the form by hand instead of with ShowForm, so the shot is taken after exactly one round
// of events, before the accounts are read.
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
            // The title without a count shows the accounts are not read yet; the ASSERT stops the
            // test if they already were, since the shot would then show something else.
            ASSERT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "Email addresses...");
            const QImage image = RenderControlImage(*Form);
            // The file name carries 96 × ratio: 96 for 1.0, 192 for 2.0.
            SaveShot(image, "start-before-accounts-" + styleName + "-" +
                                std::to_string(static_cast<int>(96 * ratio)) + ".png");
            // Up to 500 rounds of at most 10 ms wait for the statistics' first value to leave its
            // "?" placeholder, before the count is checked.
            for (int i = 0; i < 500 && StatisticsRows()[0][1] == "?"; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "1 email addresses");
            // Cleared and destroyed here because the next pass builds its own form.
            SetApplicationMainForm(nullptr);
            Form.reset();
        }
    }
}

// What the start screen and its messages say when nothing is known, in English and German.
TEST_F(StartScreenImagesTest, UnknownCountsAndTheNewMessagesInBothLanguages) {
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ServeTwoBreaches();
    // With the account search answered as discontinued and no cached answer stored, neither
    // account gets any answer, so both status buttons say the breaches are unknown.
    Service.AnswerAccountSearchDiscontinued();
    StoreAccounts({{hvatEmailAddress, "one@example.com", std::nullopt},
                   {hvatUsername, "someone", std::nullopt}});
    // The settings file's path is part of the first message, in the English text and in the
    // formatted one.
    const std::string store = TRegistry::FileName();
    // The English texts of the seven messages; entry i matches translated[i] below, and only the
    // English pass compares them.
    const std::string messages[] = {
        "The settings file \"" + store +
            "\" cannot be read (Permission denied). Your accounts cannot be shown, and nothing "
            "you change can be saved.",
        "\"Alice@Example.com\" is already monitored. Do you want to enter another one?",
        "Saving failed: the disk is full. The account was not added.",
        "Saving failed: the disk is full. The account was not removed.",
        "Saving failed: the settings file would grow larger than allowed. The acknowledgement was "
        "not changed.",
        "Saving failed: the disk is full. The setting was not changed.",
        "Saving failed: the settings folder is read-only. The account was not removed.",
    };
    // The English pass uses the built-in texts; the German pass loads the catalogue from the
    // resources and applies it, and ResetTranslations at the end of each pass leaves English in
    // place for what follows.
    for (const bool german : {false, true}) {
        const std::string language = german ? "de" : "en";
        if (german) {
            TPOFile catalogue;
            ASSERT_TRUE(catalogue.LoadFromFile(
                TestDataPath("../../resources/locale/Brelvo3Helmvane.de.po")));
            ApplyTranslations(catalogue);
        }
        for (const bool dark : {false, true}) {
            const std::string styleName = dark ? "critical" : "standard";
            Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn
                                                          : b3DarkModeAlwaysOff);
            for (const double ratio : {1.0, 2.0}) {
                SCOPED_TRACE(language + " " + styleName + " " + std::to_string(ratio));
                TScreenResolutionScope screen(96, ratio);
                const std::string suffix = language + "-" + styleName + "-" +
                                           std::to_string(static_cast<int>(96 * ratio)) + ".png";
                // Each language, style and ratio gets its own window; the subtitle check shows the
                // current language reached the status button before the shot.
                TFormBrelvo3Helmvane& window = ShowFilledWindow();
                EXPECT_EQ(Form->StatusButtonEmailAddresses->Subtitle(),
                          german ? "Datenlecks unbekannt." : "Breaches unknown.");
                const QImage image = RenderControlImage(window);
                SaveShot(image, "start-unknown-" + suffix);
                // Only the English, light, 96-dpi shot is compared, cropped like the whole-window
                // reference.
                if (!german && !dark && ratio == 1.0) {
                    EXPECT_TRUE(MatchesReferenceImage(
                        image.copy(0, 0, 880, 448),
                        TestDataPath("images/start-screen-unknown-standard-96.png"), 24, 120));
                }
                SetApplicationMainForm(nullptr);
                Form.reset();
            }
        }
        // The new texts of the messages, as the user's language gives them.
        const std::string diskFull =
            ResourceString("Brelvo3.UI.Frame.Setting.rsReasonDiskFull", "the disk is full").Text();
        // Each entry fills a message resource string with sample arguments (the file path and a
        // system error, an address, or a reason that is itself a translated resource string), so
        // in the German pass the boxes show the catalogue's wording.
        const std::string translated[] = {
            Format(ResourceString("Helmvane.UI.Frame.Main.rsSettingsUnreadable", "").Text(),
                   {store, std::string("Permission denied")}),
            Format(ResourceString("Helmvane.UI.Frame.Accounts.rsAlreadyMonitored", "").Text(),
                   {std::string("Alice@Example.com")}),
            Format(ResourceString("Helmvane.UI.Frame.Accounts.rsSaveFailed", "").Text(),
                   {diskFull}),
            Format(ResourceString("Helmvane.UI.Frame.Account.Overview.rsRemoveFailed", "").Text(),
                   {diskFull}),
            Format(
                ResourceString("Helmvane.UI.Frame.Account.Details.rsAcknowledgeFailed", "").Text(),
                {ResourceString("Brelvo3.UI.Frame.Setting.rsReasonTooLarge",
                                "the settings file would grow larger than allowed")
                     .Text()}),
            Format(ResourceString("Brelvo3.UI.Frame.Setting.rsSettingSaveFailed",
                                  "Saving failed: %0:s. The setting was not changed.")
                       .Text(),
                   {diskFull}),
            Format(ResourceString("Helmvane.UI.Frame.Account.Overview.rsRemoveFailed", "").Text(),
                   {ResourceString("Brelvo3.UI.Frame.Setting.rsReasonReadOnly",
                                   "the settings folder is read-only")
                        .Text()}),
        };
        for (size_t i = 0; i < std::size(translated); ++i) {
            if (!german) {
                EXPECT_EQ(translated[i], messages[i]);
            }
            for (const double ratio : {1.0, 2.0}) {
                TScreenResolutionScope screen(96, ratio);
                // Message 1 asks whether to enter another account, so its box gets Yes and No; the
                // others get only OK.
                auto box = CreateMessageDialog("Brelvo Helmvane", translated[i], mtError,
                                               i == 1 ? mbYesNo : TMsgDlgButtons{mbOK});
                // Laid out as when shown: the text wrapped, the box sized to it.
                box->show();
                QApplication::processEvents();
                SaveShot(RenderControlImage(*box),
                         "message-" + std::to_string(i) + "-" + language + "-" +
                             std::to_string(static_cast<int>(96 * ratio)) + ".png");
            }
        }
        ResetTranslations();
    }
    QLocale::setDefault(previousLocale);
}

// A catalogue whose texts do not fit their arguments: the statistics say "translation issue",
// the wheel and the status buttons fall back to English; a failed save whose cause the system
// words with a stop of its own gets one stop.
TEST_F(StartScreenImagesTest, TextsOfAFaultyCatalogueAndACauseWithItsOwnStop) {
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ServeTwoBreaches();
    StoreAccounts({{hvatEmailAddress, "one@example.com",
                    Answer({Breach("Alpha", "2019-01-01"), Breach("Beta", "2019-02-01")})},
                   {hvatUsername, "someone", Answer({})}});
    TPOFile catalogue;
    // Four translations whose placeholders do not fit the arguments their texts receive; the
    // status button's "1 email addresses" and "2 breaches in 1 accounts." below show its English
    // texts were used despite them.
    ASSERT_TRUE(catalogue.LoadFromString(
        "#: helmvane.ui.frame.main.rssourcescheckedvalue\n"
        "msgid \"x\"\nmsgstr \"%0:s Dienste\"\n\n"
        "#: helmvane.ui.frame.main.rswheelnewbreaches\n"
        "msgid \"x\"\nmsgstr \"%1:d neue!\"\n\n"
        "#: helmvane.ui.frame.main.rsstatusemailaddresses\n"
        "msgid \"x\"\nmsgstr \"%4:d Adressen\"\n\n"
        "#: helmvane.ui.frame.main.rsstatussubtitle\n"
        "msgid \"x\"\nmsgstr \"%0:s Lecks\"\n"));
    ApplyTranslations(catalogue);
    for (const bool dark : {false, true}) {
        const std::string styleName = dark ? "critical" : "standard";
        Brelvo3Settings()->UI->DarkMode.SetValue(dark ? b3DarkModeAlwaysOn : b3DarkModeAlwaysOff);
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(styleName + " " + std::to_string(ratio));
            TScreenResolutionScope screen(96, ratio);
            TFormBrelvo3Helmvane& window = ShowFilledWindow();
            EXPECT_EQ(StatisticsRows()[0][1], "translation issue");
            EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "2 new breaches!");
            EXPECT_EQ(Form->StatusButtonEmailAddresses->StatusTitle(), "1 email addresses");
            EXPECT_EQ(Form->StatusButtonEmailAddresses->Subtitle(), "2 breaches in 1 accounts.");
            SaveShot(RenderControlImage(window),
                     "start-faulty-catalogue-" + styleName + "-" +
                         std::to_string(static_cast<int>(96 * ratio)) + ".png");
            SetApplicationMainForm(nullptr);
            Form.reset();
        }
    }
    // Translations and locale are put back before the second half, which checks an English
    // message.
    ResetTranslations();
    QLocale::setDefault(previousLocale);

    // The cause ends with a full stop of its own, and the template puts another right after %0:s.
    const std::string cause = "Unable to write \"" + TRegistry::FileName() +
                              "\": " + std::strerror(ENAMETOOLONG);
    const std::string message = SaveFailedMessage(
        ResourceString("Brelvo3.UI.Frame.Setting.rsSettingSaveFailed",
                       "Saving failed: %0:s. The setting was not changed."),
        EInOutError(cause + ".", ENAMETOOLONG));
    // Traced: "Saving failed: %0:s. The setting..." filled with cause + "." would give two stops
    // in a row; the expected text has the cause followed by one ". ", so SaveFailedMessage leaves
    // a single stop.
    EXPECT_EQ(message, "Saving failed: " + cause + ". The setting was not changed.");
    for (const double ratio : {1.0, 2.0}) {
        TScreenResolutionScope screen(96, ratio);
        // The box is shown and saved at both ratios; its size and text are not checked here.
        auto box = CreateMessageDialog("Brelvo Helmvane", message, mtError, {mbOK});
        box->show();
        QApplication::processEvents();
        SaveShot(RenderControlImage(*box), "message-cause-with-stop-" +
                                               std::to_string(static_cast<int>(96 * ratio)) +
                                               ".png");
    }
}
