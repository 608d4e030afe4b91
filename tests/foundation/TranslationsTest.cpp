/*
 * Tests reading PO catalogues and translating registered resource strings. TPOFile parses a
 * catalogue and finds texts by lower-cased key or by English text. ResourceString registers one
 * shared object per key. TranslateResourceStrings applies catalogue files in order, optionally
 * limited to a key prefix. The localizer picks catalogues next to an executable path that the
 * tests override. The ResourceStrings fixture resets translations before and after each test,
 * because registrations and applied catalogues outlive a single test.
 */
#include "Kalvum.Localizer.h"
#include "Kalvum.PoFile.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Process.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

namespace {

// The catalogue holds one usable entry of each kind next to a header, a fuzzy entry, a plural
// entry, an untranslated entry and an obsolete entry. The reader must skip each of these.
const char* const GermanCatalogue = R"po(# German texts
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: tests.translations.rshello
msgid "Hello"
msgstr "Hallo"

#: tests.translations.rsmulti
msgid ""
"First line\n"
"second line"
msgstr ""
"Erste Zeile\n"
"zweite \"Zeile\"\t\\ \101\x42"

#: tests.translations.rsfuzzy
#, fuzzy
msgid "Fuzzy"
msgstr "Unscharf"

#: tests.translations.rsplural
msgid "One file"
msgid_plural "%d files"
msgstr[0] "Eine Datei"
msgstr[1] "%d Dateien"

#: tests.translations.rsempty
msgid "Empty"
msgstr ""

#: Tests.Translations.rsByCase
msgid "Key in mixed case"
msgstr "Schlüssel"

msgid "Matched by text"
msgstr "Über den Text gefunden"

#~ msgid "Old"
#~ msgstr "Alt"
)po";

} // namespace

TEST(PoFile, ReadsEntries) {
    TPOFile po;
    ASSERT_TRUE(po.LoadFromString(GermanCatalogue));
    auto find = [&](const std::string& id, const std::string& original) {
        const std::string* text = po.Find(id, original);
        return text ? *text : std::string("<none>");
    };
    // The key decides the match here, so a changed English text still finds the translation.
    EXPECT_EQ(find("tests.translations.rshello", "Changed English"), "Hallo");
    // The continued strings are joined, and the escapes are resolved. The octal and hex escapes at
    // the end are expected to give A and B.
    EXPECT_EQ(find("tests.translations.rsmulti", ""), "Erste Zeile\nzweite \"Zeile\"\t\\ AB");
    // Keys are compared without regard to case: the entry's key is written in mixed case, and the
    // upper-case lookup still finds it.
    EXPECT_EQ(find("TESTS.TRANSLATIONS.RSBYCASE", ""), "Schlüssel");
    // An unknown key falls back to matching the English text. That works only for an entry with no
    // key comment.
    EXPECT_EQ(find("unknown.key", "Matched by text"), "Über den Text gefunden");
    // Fuzzy, plural, untranslated, obsolete entries and the header are left out.
    EXPECT_EQ(find("tests.translations.rsfuzzy", "Fuzzy"), "<none>");
    EXPECT_EQ(find("tests.translations.rsplural", "One file"), "<none>");
    EXPECT_EQ(find("tests.translations.rsempty", "Empty"), "<none>");
    EXPECT_EQ(find("x", "Old"), "<none>");
    // An empty English text does not match the header entry, even though the header's msgid is
    // empty.
    EXPECT_EQ(find("x", ""), "<none>");
    // Four entries are kept: hello, the two-line text, the mixed-case key and the one found by
    // text.
    EXPECT_EQ(po.Items().size(), 4u);
}

TEST(PoFile, CarriageReturnsAndByteOrderMark) {
    TPOFile po;
    // A leading UTF-8 byte order mark and CRLF line ends are accepted.
    ASSERT_TRUE(po.LoadFromString("\xEF\xBB\xBF#: a.b\r\nmsgid \"A\"\r\nmsgstr \"B\"\r\n"));
    ASSERT_NE(po.Find("a.b", ""), nullptr);
    EXPECT_EQ(*po.Find("a.b", ""), "B");
}

TEST(PoFile, MalformedFilesAreRefusedWhole) {
    const char* const malformed[] = {
        "msgid \"A\"\nmsgstr \"B\"\nmsgid \"C\"\n", // msgid without msgstr
        "msgid \"A\"\nmsgstr \"B\n",                // unterminated string
        "msgid \"A\"\nmsgstr \"B\"\"\n",            // stray quote
        "\"orphan\"\nmsgid \"A\"\nmsgstr \"B\"\n",  // continuation of nothing
        "msgid \"A\"\nmsgtext \"B\"\n",             // unknown keyword
        "msgid \"A\"\nmsgstr[0] \"B\"\n",           // plural form without plural
        "msgid \"A\"\nmsgstr \"B\\\"\n",            // escaped closing quote
        "msgid \"A\\x\"\nmsgstr \"B\"\n",           // empty hex escape
        "msgid\nmsgstr \"B\"\n",                    // keyword without string
    };
    for (const char* text : malformed) {
        TPOFile po;
        // A good file is loaded first, so that each refusal also shows that the earlier content is
        // gone.
        ASSERT_TRUE(po.LoadFromString("#: k\nmsgid \"K\"\nmsgstr \"L\"\n"));
        EXPECT_FALSE(po.LoadFromString(text)) << text;
        EXPECT_EQ(po.Find("k", "K"), nullptr) << "a refused file leaves nothing behind";
    }
    TPOFile po;
    EXPECT_FALSE(po.LoadFromFile("/nonexistent/folder/x.po"));
    // A missing file is refused, but an empty text is a valid catalogue with no entries.
    EXPECT_TRUE(po.LoadFromString(""));
}

// Also clears the executable path override on teardown, because the Localizer test changes where
// catalogues are looked for.
class ResourceStrings : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        ResetTranslations();
    }
    void TearDown() override {
        ResetTranslations();
        SetExecutablePathOverride("");
        TTempHomeTest::TearDown();
    }
};

TEST_F(ResourceStrings, RegistrationIsStableAndKeyedInLowerCase) {
    const TResourceString& a = ResourceString("Tests.Translations.rsHello", "Hello");
    // Registering a key again, in any case, returns the same object. The first default text is
    // kept.
    const TResourceString& b = ResourceString("tests.translations.rshello", "Other default");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.Key(), "tests.translations.rshello");
    EXPECT_EQ(a.Default(), "Hello");
    EXPECT_EQ(a.Text(), "Hello");
    const auto keys = ResourceStringKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "tests.translations.rshello"), keys.end());
}

TEST_F(ResourceStrings, FallbackThenOverrideCatalogue) {
    const TResourceString& hello = ResourceString("Tests.Translations.rsHello", "Hello");
    const TResourceString& bye = ResourceString("Tests.Translations.rsBye", "Bye");
    const TResourceString& byText =
        ResourceString("Tests.Translations.rsByText", "Matched by text");
    // Same English text as hello, but under another key prefix. It shows that the prefix argument
    // limits which keys are translated.
    const TResourceString& other = ResourceString("Other.Unit.rsHello", "Hello");

    const std::string de = WriteTempFile("locale/x.de.po", GermanCatalogue);
    const std::string deAT = WriteTempFile("locale/x.de_AT.po", "#: tests.translations.rsbye\n"
                                                                "msgid \"Bye\"\n"
                                                                "msgstr \"Servus\"\n");
    // The German file is applied only to keys under Tests.Translations. The regional file applied
    // next has no limit and overrides the bye text.
    ASSERT_TRUE(TranslateResourceStrings(de, "Tests.Translations"));
    ASSERT_TRUE(TranslateResourceStrings(deAT));
    EXPECT_EQ(hello.Text(), "Hallo");
    EXPECT_EQ(bye.Text(), "Servus");
    EXPECT_EQ(byText.Text(), "Über den Text gefunden");
    EXPECT_EQ(other.Text(), "Hello") << "limited to the named unit";

    // A text registered after the catalogues were applied starts translated.
    const TResourceString& late =
        ResourceString("tests.translations.rsmulti", "First line\nsecond line");
    // A registration made after the catalogues were applied starts translated.
    EXPECT_EQ(late.Text(), "Erste Zeile\nzweite \"Zeile\"\t\\ AB");

    // A malformed file changes nothing.
    const std::string bad = WriteTempFile("locale/x.fr.po", "#: tests.translations.rshello\n"
                                                            "msgid \"Hello\"\nmsgstr \"Bonjour\n");
    // A file with an unterminated string is refused as a whole. The earlier translation stays, as
    // does the effect of a missing file.
    EXPECT_FALSE(TranslateResourceStrings(bad));
    EXPECT_FALSE(TranslateResourceStrings(TempDir() + "locale/missing.po"));
    EXPECT_EQ(hello.Text(), "Hallo");

    // The reset restores every registered text to its default, including the one registered late.
    ResetTranslations();
    EXPECT_EQ(hello.Text(), "Hello");
    EXPECT_EQ(late.Text(), "First line\nsecond line");
}

// A translation that fits its arguments is used; one that asks for an argument that is not
// there, or for one of the other kind, gives the English text with the arguments.
TEST_F(ResourceStrings, FormattingFallsBackToTheEnglishTextWhereATranslationDoesNotFit) {
    const TResourceString& fits = ResourceString("Tests.Translations.rsFits", "%0:d of %1:s");
    const TResourceString& missing = ResourceString("Tests.Translations.rsMissing", "%0:d of %1:s");
    const TResourceString& kind = ResourceString("Tests.Translations.rsKind", "%0:d of %1:s");
    const std::string po = WriteTempFile("locale/f.de.po", "#: tests.translations.rsfits\n"
                                                           "msgid \"%0:d of %1:s\"\n"
                                                           "msgstr \"%1:s: %0:d\"\n\n"
                                                           "#: tests.translations.rsmissing\n"
                                                           "msgid \"%0:d of %1:s\"\n"
                                                           "msgstr \"%0:d von %2:s\"\n\n"
                                                           "#: tests.translations.rskind\n"
                                                           "msgid \"%0:d of %1:s\"\n"
                                                           "msgstr \"%0:s von %1:s\"\n");
    ASSERT_TRUE(TranslateResourceStrings(po, "Tests.Translations"));
    // The translation reorders the arguments: %1:s takes "ten" and %0:d takes 3, which gives "ten:
    // 3".
    EXPECT_EQ(FormatResourceString(fits, {3, "ten"}), "ten: 3");
    // %2 has no argument, so the English pattern is used with the same arguments.
    EXPECT_EQ(FormatResourceString(missing, {3, "ten"}), "3 of ten");
    // %0:s asks for a string where argument 0 is an integer, so the English text is used again.
    EXPECT_EQ(FormatResourceString(kind, {3, "ten"}), "3 of ten");
}

TEST_F(ResourceStrings, Localizer) {
    const TResourceString& hello = ResourceString("Tests.Translations.rsHello", "Hello");
    // The localizer then looks for catalogues named after Brelvo3Helmvane in the locale folder
    // under the temp directory.
    SetExecutablePathOverride(TempDir() + "Brelvo3Helmvane");
    WriteTempFile("locale/Brelvo3Helmvane.de.po", GermanCatalogue);
    WriteTempFile("locale/Brelvo3Helmvane.de_CH.po",
                  "#: tests.translations.rshello\nmsgid \"Hello\"\nmsgstr \"Grüezi\"\n");

    InitializeKalvumLocalizer();
    // The starting language is en_US, and no catalogue is applied for it.
    EXPECT_EQ(GetCurrentLanguage(), "en_US");
    EXPECT_EQ(hello.Text(), "Hello");

    UseLanguage("de");
    EXPECT_EQ(hello.Text(), "Hallo");
    // de_CH uses its own catalogue, whose text replaces the German one.
    UseLanguage("de_CH");
    EXPECT_EQ(hello.Text(), "Grüezi");
    EXPECT_EQ(GetCurrentLanguage(), "de_CH");
    // An empty language name clears the language and brings the defaults back.
    UseLanguage("");
    EXPECT_EQ(GetCurrentLanguage(), "");
    EXPECT_EQ(hello.Text(), "Hello");
    FinalizeKalvumLocalizer();
}
