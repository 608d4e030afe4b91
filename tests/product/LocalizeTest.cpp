/*
 * Tests how the program picks a display language and which translation catalogues it loads for it.
 * Choose hands ChooseLanguage an environment map and an argument list. The LocalizeFiles fixture
 * clears the locale variables and points the executable path into a temporary home, so catalogues
 * are read only from its bin/locale folder; TearDown undoes all of this. Tests write catalogues
 * there, set LANG or a --lang switch, call Localize, and then check the resource texts and long
 * dates that come out.
 */
#include "Brelvo3HelmvaneExecutable.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Files.h"
#include "Platform.Gui.DateFormat.h"
#include "Platform.Process.h"
#include "TestSupport.TempHome.h"

#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using TEnvironment = std::map<std::string, std::string>;

// Wraps the map as the name lookup ChooseLanguage expects. An unset variable reads as an empty
// string, the same as one set to empty, so the LC_ALL="" case below falls through to LC_MESSAGES.
TLocalizeLanguage Choose(const TEnvironment& environment, const std::vector<std::string>& args) {
    return ChooseLanguage(
        [&environment](const std::string& name) {
            const auto found = environment.find(name);
            return found == environment.end() ? std::string() : found->second;
        },
        args);
}

std::string Catalogue(const std::string& key, const std::string& original,
                      const std::string& translation) {
    // Builds one gettext entry: a reference line with the key, then msgid and msgstr, then a blank
    // line that ends it. Keys are passed lowercase while ResourceString names are mixed case, and
    // the tests expect them to match.
    return "#: " + key + "\nmsgid \"" + original + "\"\nmsgstr \"" + translation + "\"\n\n";
}

} // namespace

TEST(Localize, ChoosesTheLanguageFromTheEnvironmentAndTheLastSwitch) {
    // The fallback is the environment value's part before the underscore: de_DE.UTF-8 gives de,
    // it_IT gives it, and C stays C. It never comes from a switch, so --lang fr with an empty
    // environment has an empty fallback.
    const struct {
        TEnvironment Environment;
        // Only the last recognised switch counts. The cases show -l, --lang and --LANG are taken
        // while --Lang and -L are not, and a --lang with nothing after it changes nothing.
        std::vector<std::string> Arguments;
        const char* Language;
        const char* Fallback;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {}, "de_DE.UTF-8", "de"},
        // A switch changes the language, never the fallback.
        {{{"LANG", "de_DE.UTF-8"}}, {"--lang", "fr"}, "fr", "de"},
        {{{"LANG", "de_DE.UTF-8"}}, {"-l", "fr", "--LANG", "it"}, "it", "de"},
        {{{"LANG", "de_DE.UTF-8"}}, {"-portable", "--lang"}, "de_DE.UTF-8", "de"},
        {{{"LANG", "de_DE.UTF-8"}}, {"--Lang", "fr", "-L", "it"}, "de_DE.UTF-8", "de"},
        {{}, {}, "", ""},
        {{}, {"--lang", "fr"}, "fr", ""},
        // The first non-empty of LC_ALL, LC_MESSAGES, LANG.
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}},
         {},
         "fr_FR.UTF-8",
         "fr"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, {}, "it_IT", "it"},
        {{{"LANG", "C"}}, {}, "C", "C"},
    };
    for (const auto& c : cases) {
        // Joins the arguments so a failing expectation names the case it came from.
        std::string context;
        for (const auto& a : c.Arguments)
            context += a + " ";
        const TLocalizeLanguage language = Choose(c.Environment, c.Arguments);
        EXPECT_EQ(language.Language, c.Language) << context;
        EXPECT_EQ(language.Fallback, c.Fallback) << context;
    }
}

// Isolates each test from the host's locale and translations, and puts everything back afterwards.
class LocalizeFiles : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        // Saves and unsets LC_ALL, LC_MESSAGES and LANG, so only what a test sets can choose the
        // language.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (const char* value = std::getenv(name))
                FSaved[name] = value;
            unsetenv(name);
        }
        // Catalogues are looked for in locale/ beside the executable, so moving the executable
        // into the temporary home makes Folder() their only source.
        SetExecutablePathOverride(TempDir() + "bin/Brelvo3Helmvane");
        // Starts from untranslated texts and records the default QLocale, which Localize may
        // change for dates, so TearDown can restore it.
        ResetTranslations();
        FSavedLocale = QLocale();
    }
    void TearDown() override {
        ResetTranslations();
        QLocale::setDefault(FSavedLocale);
        // Clears the switches a test set, so the next test chooses from the environment alone.
        SetCommandLine(std::vector<std::string>{});
        SetExecutablePathOverride("");
        // All three are unset before the saved ones are restored, so a variable a test set but the
        // host lacked does not outlive the test.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        for (const auto& [name, value] : FSaved)
            setenv(name.c_str(), value.c_str(), 1);
        TTempHomeTest::TearDown();
    }
    std::string Folder() { return TempDir() + "bin/locale/"; }

private:
    std::map<std::string, std::string> FSaved;
    QLocale FSavedLocale;
};

TEST_F(LocalizeFiles, CataloguesExistingFilesFallbackFirstLibraryBeforeProgram) {
    for (const char* name : {"lclstrconsts.de.po", "Brelvo3Helmvane.de.po", "Brelvo3Helmvane.fr.po",
                             "Brelvo3Helmvane.de_DE.UTF-8.po"})
        WriteTempFile("bin/locale/" + std::string(name), "");
    // Lists each catalogue as its file name within Folder(), then @ and the unit it is limited to;
    // program catalogues carry an empty unit.
    auto names = [&](const TLocalizeLanguage& language) {
        std::vector<std::string> result;
        for (const TLocalizeCatalogue& c : LocalizeCatalogues(Folder(), language))
            result.push_back(c.FileName.substr(Folder().size()) + "@" + c.UnitName);
        return result;
    };
    // French is chosen and German is the fallback. The fallback's catalogues come first, the
    // library's before the program's, then the language's. There is no lclstrconsts.fr.po, so no
    // French library entry appears.
    EXPECT_EQ(names({"fr", "de"}),
              (std::vector<std::string>{"lclstrconsts.de.po@LCLStrConsts", "Brelvo3Helmvane.de.po@",
                                        "Brelvo3Helmvane.fr.po@"}));
    // The full environment value counts as a language of its own, so the file named with
    // de_DE.UTF-8 is found too.
    EXPECT_EQ(names({"de_DE.UTF-8", "de"}),
              (std::vector<std::string>{"lclstrconsts.de.po@LCLStrConsts", "Brelvo3Helmvane.de.po@",
                                        "Brelvo3Helmvane.de_DE.UTF-8.po@"}));
    // Italian has no files and no fallback, so nothing is listed; an empty choice lists nothing
    // either, although German files exist.
    EXPECT_EQ(names({"it", ""}), std::vector<std::string>{});
    EXPECT_EQ(names({"", ""}), std::vector<std::string>{});
}

TEST_F(LocalizeFiles, TheSwitchedLanguageOverridesTheEnvironmentsFallback) {
    const TResourceString& onlyGerman =
        ResourceString("Tests.Localize.rsOnlyGerman", "Only German");
    const TResourceString& both = ResourceString("Tests.Localize.rsBoth", "Both");
    const TResourceString& yes = ResourceString("LCLStrConsts.rsMbYes", "&Yes");
    WriteTempFile("bin/locale/Brelvo3Helmvane.de.po",
                  Catalogue("tests.localize.rsonlygerman", "Only German", "Nur deutsch") +
                      Catalogue("tests.localize.rsboth", "Both", "Beide") +
                      Catalogue("tests.localize.rslate", "Late", "Spät"));
    WriteTempFile("bin/locale/Brelvo3Helmvane.fr.po",
                  Catalogue("tests.localize.rsboth", "Both", "Les deux"));
    // The library's catalogue reaches only the library's texts.
    WriteTempFile("bin/locale/lclstrconsts.de.po",
                  Catalogue("lclstrconsts.rsmbyes", "&Yes", "&Ja") +
                      Catalogue("tests.localize.rsonlygerman", "Only German", "Falsch"));
    // The environment makes German the fallback, and the switch makes French the language.
    setenv("LANG", "de_DE.UTF-8", 1);
    SetCommandLine(std::vector<std::string>{"--lang", "fr"});
    Localize();
    EXPECT_EQ(onlyGerman.Text(), "Nur deutsch");
    // Both program catalogues hold rsBoth and the French one wins. rsOnlyGerman exists only in
    // German and comes through the fallback.
    EXPECT_EQ(both.Text(), "Les deux");
    EXPECT_EQ(yes.Text(), "&Ja");
    // A text first asked for after Localize starts translated.
    EXPECT_EQ(ResourceString("Tests.Localize.rsLate", "Late").Text(), "Spät");
}

TEST_F(LocalizeFiles, NoLanguageOrNoCatalogueKeepsTheEnglishTexts) {
    const TResourceString& both = ResourceString("Tests.Localize.rsBoth", "Both");
    WriteTempFile("bin/locale/Brelvo3Helmvane.de.po",
                  Catalogue("tests.localize.rsboth", "Both", "Beide"));
    // No locale variable and no switch: nothing is translated, although a German catalogue exists.
    Localize();
    EXPECT_EQ(both.Text(), "Both");
    // Italian with fallback it, and neither has a catalogue, so the text stays English.
    setenv("LANG", "it_IT.UTF-8", 1);
    Localize();
    EXPECT_EQ(both.Text(), "Both");
}

TEST_F(LocalizeFiles, TheShippedGermanCataloguesApplyToTheLibraryAndTheProgram) {
    for (const char* name : {"lclstrconsts.de.po", "Brelvo3Helmvane.de.po"}) {
        std::string text;
        // Reads the catalogues shipped in the source tree, found relative to the test data, and
        // copies them to where Localize looks.
        ASSERT_TRUE(ReadFileToString(TestDataPath("../../resources/locale/") + name, text));
        WriteTempFile("bin/locale/" + std::string(name), text);
    }
    setenv("LANG", "de_DE.UTF-8", 1);
    Localize();
    EXPECT_EQ(ResourceString("LCLStrConsts.rsMbYes", "&Yes").Text(), "&Ja");
    EXPECT_EQ(ResourceString("Helmvane.UI.Frame.Main.rsActionMyAccounts", "My Accounts").Text(),
              "Meine Konten");
    EXPECT_EQ(ResourceString("Helmvane.UI.Form.rsMenuViews", "Views").Text(), "Ansichten");
}

// Dates follow the language the texts are in: the switch over the environment.
TEST_F(LocalizeFiles, DatesFollowTheChosenLanguage) {
    const TDateTime friday = 45618; // 2024-11-22
    // QLocale's default and the environment both say English, so only the switch can make the date
    // German.
    QLocale::setDefault(QLocale("en_US"));
    setenv("LANG", "en_US.UTF-8", 1);
    SetCommandLine(std::vector<std::string>{"--lang", "de"});
    Localize();
    EXPECT_EQ(FormatLocaleLongDate(friday), "Freitag, 22. November 2024");
    SetCommandLine(std::vector<std::string>{});
    setenv("LANG", "C.UTF-8", 1);
    Localize(); // the C locale names no language: dates stay as they were
    EXPECT_EQ(FormatLocaleLongDate(friday), "Freitag, 22. November 2024");
}
