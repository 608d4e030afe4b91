// Pictures of the running program: every screen in the standard and the critical style at 96
// and 192 pixels per inch, written to $BRELVO_SHOTS_DIR when set (`make shots`); a few of them
// are compared with reference images on every run.

#include "Brelvo3.UI.Controls.Table.Graphics.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Charta.h"
#include "Brelvo3.UI.Frame.Elevation.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.ResourceStrings.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>

namespace {

struct TScreen {
    const char* Name;
    const TBrelvo3FrameClass* Class; // null: the start screen
};

const TScreen Screens[] = {
    {"start", nullptr},
    {"accounts", &TFrameHelmvaneAccounts::Class()},
    {"services", &TFrameHelmvaneSites::Class()},
    {"account-overview", &TFrameHelmvaneAccountDetails::Class()},
    {"breach-details", &TFrameBrelvo3HelmvaneAccountDetail::Class()},
    {"next-steps", &TFrameBrelvo3HelmvaneTakeAction::Class()},
    {"settings", &TFrameBrelvo3Setting::Class()},
    {"help", &TFrameBrelvo3Manual::Class()},
    {"privacy-policy", &TTFrameBrelvo3PrivacyPolicy::Class()},
    {"human-rights", &TFrameBrelvo3ChartaOfHumanRights::Class()},
    {"changes", &TFrameBrelvo3ChangeLog::Class()},
    {"elevation", &TFrameBrelvo3Elevation::Class()},
};

class ShotsTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        ServeNewerListAndJane();
        Service->Answer("/api/v2/breachedaccount/jdoe", 404, "");
        Service->AnswerAccountSearchDiscontinued();
        // What a check that found a newer version leaves for the upgrade screen: a plain change
        // text with paragraphs, a line break and a list.
        TFrameBrelvo3ChangeLog::Version = "3.1.0";
        TFrameBrelvo3ChangeLog::Changes =
            "This version brings:\n- Faster look-ups of many accounts\n- A dark look that "
            "follows the desktop\n  and its accent colour\n\nThanks to everyone who tested it.\n"
            "The Brelvo team";
        TFrameBrelvo3ChangeLog::Link = "https://www.feldrane.example/files/Brelvo.dmg";
    }
    void TearDown() override {
        TFrameBrelvo3ChangeLog::Version.clear();
        TFrameBrelvo3ChangeLog::Changes.clear();
        TFrameBrelvo3ChangeLog::Link.clear();
        TProgramTest::TearDown();
    }

    // A first run that adds three accounts through the accounts screen (five breaches, none,
    // and one the service does not answer for) and acknowledges one breach.
    void PrepareAccounts() {
        Start();
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        auto* accounts = Current<TFrameHelmvaneAccounts>();
        ASSERT_NE(accounts, nullptr);
        Dialogs.InputAnswers = {"jane.doe@example.org"};
        ClickAction(*accounts->GetMainTable(), "Add email address...");
        Dialogs.InputAnswers = {"jdoe"};
        ClickAction(*accounts->GetMainTable(), "Add user name...");
        Dialogs.InputAnswers = {"old-search@example.org"};
        ClickAction(*accounts->GetMainTable(), "Add email address...");
        ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
        auto* overview = Current<TFrameHelmvaneAccountDetails>();
        ASSERT_NE(overview, nullptr);
        ClickEntry(*overview->GetMainTable(), 0, 1, 0);
        auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
        ASSERT_NE(details, nullptr);
        ClickEntry(*details->GetMainTable(), 0, 0, 1);
        Quit();
    }

    // Opens the screen as the window does at a user's request (the start screen by going back
    // to it) and draws the whole window.
    QImage Shoot(const TScreen& screen) {
        if (screen.Class) {
            TFrameHelmvaneAccountDetails::AccountIndex = 0;
            TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
            TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
            Window->OpenBrelvo3Frame(screen.Class, nullptr, true, nullptr);
        } else {
            while (Window->CurrentFrame() != StartScreen())
                PressEscape();
        }
        Settle();
        EXPECT_TRUE(screen.Class == nullptr || &Window->CurrentFrame()->ClassType() == screen.Class)
            << screen.Name;
        return RenderControlImage(*Window);
    }
};

TEST_F(ShotsTest, EveryScreenInBothStylesAtTwoResolutions) {
    PrepareAccounts();
    const auto& screens = Screens;
    // Compared on every run; the rest only when pictures are asked for.
    const std::string references[] = {"start-standard-96", "accounts-critical-96",
                                      "breach-details-standard-192"};
    const bool all = std::getenv("BRELVO_SHOTS_DIR") != nullptr;
    for (int ppi : {96, 192}) {
        TScreenResolutionScope scope(96, ppi / 96.0);
        for (bool critical : {false, true}) {
            const std::string suffix =
                std::string(critical ? "critical" : "standard") + "-" + std::to_string(ppi);
            if (!all && std::none_of(std::begin(references), std::end(references),
                                     [&](const std::string& r) { return r.ends_with(suffix); }))
                continue;
            Start();
            UseStyle(*Window, critical);
            for (const TScreen& screen : screens) {
                const std::string name = std::string(screen.Name) + "-" + suffix;
                const bool reference = std::find(std::begin(references), std::end(references),
                                                 name) != std::end(references);
                if (!all && !reference)
                    continue;
                SCOPED_TRACE(name);
                const QImage image = Shoot(screen);
                EXPECT_EQ(image.size(), QSize(880, 495) * (ppi / 96));
                SaveShot(image, name + ".png");
                if (reference) {
                    EXPECT_TRUE(MatchesReferenceImage(
                        image, TestDataPath("images/e2e-" + name + ".png"), 24, 40));
                }
            }
            Quit();
        }
    }
}

// Each screen a user reaches from the window, in English and German at both resolutions: no
// column caption is cut, nor a text of a table fitted to its texts; the e-mail button shows its
// unchecked address.
TEST_F(ShotsTest, EveryCaptionFitsInBothLanguagesAtTwoResolutions) {
    PrepareAccounts();
    const QLocale previousLocale;
    // The catalogues where the program looks for them, the language chosen as a user does.
    const std::string bin = TempDir() + "bin/";
    std::filesystem::create_directories(bin + "locale");
    for (const char* name : {"Brelvo3Helmvane.de.po", "lclstrconsts.de.po"})
        std::filesystem::copy_file(TestDataPath("../../resources/locale/") + name,
                                   bin + "locale/" + name);
    SetExecutablePathOverride(bin + "Brelvo3Helmvane");
    Localized = true;
    for (const bool german : {false, true}) {
        SetCommandLine(std::vector<std::string>{"--lang", german ? "de" : "en_GB"});
        for (const int ppi : {96, 192}) {
            TScreenResolutionScope scope(96, ppi / 96.0);
            Start();
            for (const TScreen& screen : std::span(Screens, 8)) {
                const std::string name =
                    std::string(screen.Name) + (german ? " de " : " en ") + std::to_string(ppi);
                SCOPED_TRACE(name);
                const QImage image = Shoot(screen);
                if (german)
                    SaveShot(image, "fit-" + std::string(screen.Name) + "-de-" +
                                        std::to_string(ppi) + ".png");
                for (TBrelvo3Table* table : Window->findChildren<TBrelvo3Table*>()) {
                    if (!table->isVisible())
                        continue;
                    for (const std::string& text : table->Renderer().ClippedTexts())
                        ADD_FAILURE() << "\"" << text << "\" is cut on " << name;
                }
                // The e-mail button keeps its unchecked address in sight, whatever is cut.
                if (!screen.Class) {
                    const TBrelvo3StatusButton& button = *Window->StatusButtonEmailAddresses;
                    const std::string subtitle = button.Subtitle();
                    const QString unchecked =
                        QString::fromStdString(subtitle.substr(0, subtitle.find(',') + 1));
                    EXPECT_TRUE(unchecked.startsWith(german ? "1 nicht gepr" : "1 not checked"))
                        << subtitle;
                    EXPECT_TRUE(button.BitmapCreator()->LastDrawnText().startsWith(unchecked))
                        << button.BitmapCreator()->LastDrawnText().toStdString();
                }
            }
            Quit();
        }
        ResetTranslations();
    }
    SetCommandLine(std::vector<std::string>{});
    SetExecutablePathOverride("");
    QLocale::setDefault(previousLocale);
}

} // namespace
