/*
 * Checks the detail screen for one breach of one account, plus the free helpers it uses for
 * descriptions and dates. Each screen test stores accounts with canned service answers, sets the
 * frame's static account and site indices through OpenDetails, opens the frame and reads the rows,
 * header and acknowledgement entry of its main table. The tests cover the rows and their order,
 * the switch that writes acknowledgement keys to the stored settings, positions that hold no
 * breach, how the header is cut when drawn, and the bounds on huge answers. The last tests call
 * StripDescriptionTags and the locale date formatters directly, under a fixed default locale.
 */
#include "Platform.CommaText.h"
#include "Platform.Gui.DateFormat.h"
#include "ScreensTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <QAction>
#include <QLocale>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Puts the default locale back at the end of a test.
class TLocaleScope {
public:
    // FOld is built before this body runs, and a default-constructed QLocale takes the current
    // default locale, so the old default is saved before the new one is set.
    explicit TLocaleScope(const char* name) { QLocale::setDefault(QLocale(name)); }
    // Restores the saved locale even when an assertion ends the test early, so later tests see the
    // default locale again.
    ~TLocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

class BreachDetailsScreenTest : public TScreensTest {
protected:
    // The frame reads the two static indices when it is shown, so they must be set before Open.
    // The tests keep using the returned reference after opening the screen again, and expect it to
    // show the new content.
    THelmvaneAccountDetailTable& OpenDetails(int32_t accountIndex, int32_t siteIndex) {
        TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = accountIndex;
        TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = siteIndex;
        return *Open<TFrameBrelvo3HelmvaneAccountDetail>()->GetMainTable();
    }
};

TEST_F(BreachDetailsScreenTest, RowsOfABreach) {
    // Fixes the short-date and long-time pattern behind the expected "10/5/18 7:14:11 PM" rows.
    TLocaleScope locale("en_US");
    // Apollo: several data classes, an updated record and a description with links and quotes;
    // Dropbox: never updated.
    StoreAccounts({{hvatUsername, "jdoe", ReadTestData("hibp/breachedaccount_derived_5.json")}});
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(0);
    // Guards the premise that site index 0 is Apollo, so OpenDetails(0, 0) shows that breach.
    ASSERT_EQ(jdoe.Breaches->Items(0)->Name, "Apollo");

    THelmvaneAccountDetailTable& table = OpenDetails(0, 0);
    EXPECT_EQ(table.Header().Text(), "jdoe - Apollo");
    EXPECT_EQ(table.Header().Number(), "");
    EXPECT_TRUE(table.RowExpanding());
    EXPECT_TRUE(table.ColumnSpanning());
    ASSERT_EQ(table.Data().Count(), 1);
    const TBrelvo3TableDataCategory& category = *table.Data().GetCategory(0);
    EXPECT_EQ(category.Caption(), "Apollo");
    EXPECT_FALSE(category.ShowHeaders() || category.ShowCategoryCaption() ||
                 category.ShowEntryCount);
    const THaveIBeenPawnedBreachedAccount& apollo = *jdoe.Breaches->Items(0);
    // The expected row order is the acknowledgement switch, domain and breach date, then one "My
    // breached data" row for each data class in the answer's order, then the rows in rest.
    TRows expected = {
        {"I have acknowledged and reacted to the breach:", "{checkbox:false}"},
        {"Domain of breached service", "apollo.io"},
        {"Breach Date", "2018-07-23"},
    };
    for (const std::string& dataClass : apollo.DataClasses)
        expected.push_back({"My breached data", dataClass});
    // The description row carries the stripped text and an empty second cell, and the source row
    // always comes last.
    const TRows rest = {
        {"Was the breach verified?", "Yes"},
        {"How many accounts where affected?", "125929660"},
        {"Breach identified since", "10/5/18 7:14:11 PM"},
        {"Breach information updated", "10/23/18 4:01:48 AM"},
        {StripDescriptionTags(apollo.Description), ""},
        {"Source of information", "Have I Been Pawned"},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Rows(category), expected);
    // The switch row is the first entry, and the table keeps a pointer to it for the click
    // handling.
    EXPECT_EQ(table.AcknowledgedEntry, category.GetEntry(0));
    // The description lost its tags and its quote entities.
    const std::string& description = category.GetEntry(category.Count() - 2)->Items()[0];
    EXPECT_EQ(description.find_first_of("<>"), std::string::npos);
    EXPECT_EQ(description.find("&quot;"), std::string::npos);
    EXPECT_NE(description.find('"'), std::string::npos);

    // Dropbox was never updated: no "updated" row.
    THelmvaneAccountDetailTable& dropbox = OpenDetails(0, 2);
    EXPECT_EQ(dropbox.Header().Text(), "jdoe - Dropbox");
    for (const auto& row : Rows(*dropbox.Data().GetCategory(0)))
        EXPECT_NE(row[0], "Breach information updated");
}

TEST_F(BreachDetailsScreenTest, TheSwitchStoresAndRemovesTheAcknowledgement) {
    StoreAccounts({{hvatUsername, "jdoe",
                    Answer({Breach("ExampleBreach", "2014-03-03", "2015-10-25T13:57:41Z")})}});
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(0);
    const std::string key =
        TBrelvo3HelmvaneController::GetBreachKey(jdoe, *jdoe.Breaches->Items(0));
    THelmvaneAccountDetailTable& table = OpenDetails(0, 0);
    EXPECT_EQ(table.Header().Text(), "jdoe - ExampleBreach");

    // Only row 0, column 1 (the switch cell) toggles. A click on the label or on another row's
    // value stores nothing.
    ClickRow(table, 0, 0, 0); // the label: nothing
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "");
    ClickRow(table, 0, 1, 1); // another row's value: nothing
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "");
    ClickRow(table, 0, 0, 1);
    EXPECT_TRUE(table.AcknowledgedEntry->GetCheckState(1));
    // The setting holds comma text, and one click adds exactly one key.
    EXPECT_EQ(ReadCommaText(Stored().AcknowledgedAccounts.GetValue()),
              (std::vector<std::string>{key}));
    EXPECT_EQ(key, "jdoe-ExampleBreach-2015-10-25-13-57-41");

    // Shown again: the switch comes from the stored keys.
    OpenDetails(0, 0);
    EXPECT_TRUE(table.AcknowledgedEntry->GetCheckState(1));
    ClickRow(table, 0, 0, 1);
    EXPECT_FALSE(table.AcknowledgedEntry->GetCheckState(1));
    // Taking away the only key leaves the setting as an empty string, not an empty comma list.
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "");
}

TEST_F(BreachDetailsScreenTest, PositionsWithoutABreachShowNothing) {
    // The empty answer gives the account no breaches. The three positions are an account without a
    // breach, an account index past the single account, and negative indices.
    StoreAccounts({{hvatUsername, "jdoe", ""}});
    for (auto [account, site] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{-1, -1}}) {
        THelmvaneAccountDetailTable& table = OpenDetails(account, site);
        EXPECT_EQ(table.Data().Count(), 0);
        // With no rows built there is no switch entry, so clicks have nothing to toggle.
        EXPECT_EQ(table.AcknowledgedEntry, nullptr);
    }
}

// The header line as drawn: a long account name gives way to " - <breach>", which stays whole
// after the name's ellipsis; a breach name too long for the line follows an ellipsis that stands
// for the account. Bidi controls in names are written out. The whole text stays the header's.
TEST_F(BreachDetailsScreenTest, TheHeaderKeepsTheBreachWholeAfterALongName) {
    std::string longName;
    // Repeats an 11-character chunk until there are at least 480 characters (44 chunks, 484), then
    // trims to exactly 480.
    while (longName.size() < 480)
        longName += "eszyjjspqms";
    longName.resize(480);
    const std::string longBreach(300, 'B');
    // Puts U+202E inside the name. The case for account 3 expects it drawn as the text "<U+202E>".
    const std::string tricky = "evil\u202Eeman-" + longName;
    StoreAccounts({{hvatUsername, "jdoe", Answer({Breach("Dropbox", "2012-07-01")})},
                   {hvatUsername, longName, Answer({Breach("Dropbox", "2012-07-01")})},
                   {hvatUsername, "ann", Answer({Breach(longBreach, "2012-07-01")})},
                   {hvatUsername, tricky, Answer({Breach("Dropbox", "2012-07-01")})}});
    // U+2026, the horizontal ellipsis that the drawn header uses where it cuts text.
    const QString ellipsis(QChar(0x2026));
    struct TCase {
        int32_t Account;
        std::string Whole;
        QString Start, End; // of the drawn text
        bool Cut;
    } cases[] = {
        {0, "jdoe - Dropbox", "jdoe - Dropbox", "jdoe - Dropbox", false},
        {1, longName + " - Dropbox", "eszyjjspqms", ellipsis + " - Dropbox", true},
        {2, "ann - " + longBreach, ellipsis + " - BBBB", "BBB" + ellipsis, true},
        {3, tricky + " - Dropbox", "evil<U+202E>eman-", ellipsis + " - Dropbox", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Account);
        THelmvaneAccountDetailTable& table = OpenDetails(c.Account, 0);
        EXPECT_EQ(table.Header().Text(), c.Whole);
        // The drawn caption is only known after a paint, so the control is rendered before it is
        // read.
        RenderControlImage(table);
        const QString shown = table.Renderer().HeaderCaptionShown();
        EXPECT_TRUE(shown.startsWith(c.Start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.End)) << shown.toStdString();
        // Cut cases must contain the ellipsis and uncut ones must not. For account 0, Start and
        // End both equal the whole text.
        EXPECT_EQ(shown.contains(ellipsis), c.Cut) << shown.toStdString();
    }
}

// What the service sends is shown bounded: a description near the largest element an answer may
// hold cut at 64 KB with an ellipsis, the first 100 data classes, long names cut.
TEST_F(BreachDetailsScreenTest, HugeAnswersShowBounded) {
    std::string description;
    // An element of an answer may be at most 1 MB; the reader keeps 100 data classes.
    while (description.size() < (900u << 10))
        description += "<p>Some words &quot;quoted&quot; in a paragraph.</p> ";
    std::string classes;
    // Builds 1500 JSON strings "Class 0" to "Class 1499", separated by commas.
    for (int i = 0; i < 1500; ++i)
        classes += (i ? ",\"Class " : "\"Class ") + std::to_string(i) + "\"";
    const std::string longName(5000, 'n');
    // The answer is one breach with a 5000-character name, a 3000-character domain, the long
    // description and all 1500 classes.
    StoreAccounts({{hvatUsername, "jdoe",
                    R"([{"Name":")" + longName + R"(","BreachDate":"2016-01-01","Domain":")" +
                        std::string(3000, 'd') + R"(","Description":")" + description +
                        R"(","DataClasses":[)" + classes + "]}]"}});
    THelmvaneAccountDetailTable& table = OpenDetails(0, 0);
    const TBrelvo3TableDataCategory& rows = *table.Data().GetCategory(0);
    const std::string& shown = rows.GetEntry(rows.Count() - 2)->Items()[0];
    // 64 KiB of text plus the three UTF-8 bytes of U+2026.
    EXPECT_LE(shown.size(), 64u * 1024 + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    // The start of the shown text matches the start of the stripped source, so the cut falls at
    // the end.
    EXPECT_EQ(shown.substr(0, 40), StripDescriptionTags(description.substr(0, 200)).substr(0, 40));
    int dataClassRows = 0;
    for (int32_t i = 0; i < rows.Count(); ++i)
        dataClassRows += rows.GetEntry(i)->Items()[0] == "My breached data";
    EXPECT_EQ(dataClassRows, 100);
    // The classes follow the switch, domain and date rows (0 to 2). Class 0 is at entry 3, and
    // Class 99 is at 3 + 99 = 102.
    EXPECT_EQ(rows.GetEntry(3)->Items()[1], "Class 0");
    EXPECT_EQ(rows.GetEntry(102)->Items()[1], "Class 99");
    // The 3000-character domain is cut to 1024 bytes plus the ellipsis.
    EXPECT_LE(rows.GetEntry(1)->Items()[1].size(), 1024u + 3); // the domain
    // The header comes from the 5000-character breach name and is expected to stay under 1100
    // bytes.
    EXPECT_LE(table.Header().Text().size(), 1100u);
    // The view shows the first rows.
    EXPECT_GT(table.Renderer().LayoutHeight, 0);
}

TEST(StripDescriptionTagsTest, TagsGoQuotesComeBack) {
    // Each pair is an input and its expected output. Tags are removed first and then only &quot;
    // is decoded, as the comments on the cases show.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(Hackers stole <a href="https://example.com/x" target="_blank" rel="noopener">&quot;data&quot;</a>.)",
         R"(Hackers stole "data".)"},
        {"plain &amp; simple", "plain &amp; simple"}, // other entities stay
        {"3 > 2 &quot;ok&quot;", "3 > 2 \"ok\""},     // a ">" alone stays
        {"before <b>bold</b> after <unclosed rest", "before bold after <unclosed rest"},
        {"ends in <", "ends in <"},
        {"<<a>b>", "b>"},    // the first ">" after the first "<" closes it
        {"&qu<i>ot;", "\""}, // a tag inside the entity: decoded after the tags are gone
        {"&quot&quot;;", "&quot\";"},
        {"", ""},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(StripDescriptionTags(description), expected) << description;
}

TEST(StripDescriptionTagsTest, HostileTextsOfAMegabyte) {
    // One MiB of "<" followed by one MiB of ">".
    const size_t size = 1 << 20;
    // The whole run of "<" and the first ">" form one tag, so size - 1 characters of ">" remain.
    EXPECT_EQ(StripDescriptionTags(std::string(size, '<') + std::string(size, '>')),
              std::string(size - 1, '>'));
    // Without any ">", nothing closes, and the text stays unchanged.
    EXPECT_EQ(StripDescriptionTags(std::string(size, '<')), std::string(size, '<'));
    std::string tags;
    // size / 8 copies of the 8-byte "<b>&quot;" make one MiB, and each copy leaves a single quote.
    for (size_t i = 0; i < size / 8; ++i)
        tags += "<b>&quot;";
    EXPECT_EQ(StripDescriptionTags(tags), std::string(size / 8, '"'));
}

TEST(LocaleDateFormatTest, ShortDateLongTimeAndLongDate) {
    // Together, the three times show that an exact midnight is written as a date alone, while one
    // second later brings the time back.
    const TDateTime afternoon = EncodeDateTime(2015, 10, 25, 13, 57, 41, 0);
    const TDateTime midnight = EncodeDateTime(2015, 10, 25, 0, 0, 0, 0);
    const TDateTime early = EncodeDateTime(2015, 10, 25, 0, 0, 1, 0);
    struct TCase {
        const char* Locale;
        const char* Afternoon;
        const char* Midnight;
        const char* Early;
        const char* Long;
    };
    for (const TCase& c : {TCase{"en_US", "10/25/15 1:57:41 PM", "10/25/15", "10/25/15 12:00:01 AM",
                                 "Sunday, October 25, 2015"},
                           TCase{"de_DE", "25.10.15 13:57:41", "25.10.15", "25.10.15 00:00:01",
                                 "Sonntag, 25. Oktober 2015"}}) {
        // Scoped to one loop pass, so the next case starts from the restored default.
        TLocaleScope locale(c.Locale);
        EXPECT_EQ(FormatLocaleDateTime(afternoon), c.Afternoon);
        EXPECT_EQ(FormatLocaleDateTime(midnight), c.Midnight);
        EXPECT_EQ(FormatLocaleDateTime(early), c.Early);
        EXPECT_EQ(FormatLocaleLongDate(afternoon), c.Long);
    }
}

} // namespace
