/*
 * Checks the screen that lists every known breached service. A canned answer stands in for the
 * all-breaches download, and the tests read the header, the column captions and the rows of the
 * table's single sites category. They cover the row order and tags, showing the screen again
 * without fetching or rebuilding, a failed download that is asked again on the next show, a saved
 * list used when the download fails, and the dotted grouping of counts.
 */
#include "ScreensTestSupport.h"

#include <QAction>
#include <limits>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The fixture adds nothing to the shared screen test support.
class BreachedSitesScreenTest : public TScreensTest {};

TEST_F(BreachedSitesScreenTest, ListsEveryBreachOnceFetched) {
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-02-25_escaped.json");
    TFrameHelmvaneSites* frame = Open<TFrameHelmvaneSites>();
    THelmvaneSitesTable& table = *frame->GetMainTable();
    EXPECT_EQ(table.Header().Number(), "871");
    EXPECT_EQ(table.Header().Text(), "breached services known");
    EXPECT_TRUE(table.Header().Actions().empty());
    std::vector<std::string> captions;
    for (int32_t i = 0; i < table.Headers().Count(); ++i)
        captions.push_back(table.Headers().GetHeader(i)->Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Service", "Domain", "Accounts", "Date of breach"}));
    ASSERT_EQ(table.CategorySites->Count(), 871);
    EXPECT_FALSE(table.CategorySites->Collapsible() || table.CategorySites->ShowCategoryCaption());
    // In the service's order, with the position as tag.
    const THaveIBeenPawnedBreachedSites& sites = *Controller().BreachedSites;
    // First, middle and last rows keep the service's order, and each entry's Tag is its position.
    for (int32_t i : {0, 400, 870}) {
        EXPECT_EQ(table.CategorySites->GetEntry(i)->Tag, i);
        EXPECT_EQ(table.CategorySites->GetEntry(i)->Items()[0], sites.Items(i)->Name);
    }
    const auto row = [&](const std::string& name) {
        for (int32_t i = 0; i < table.CategorySites->Count(); ++i)
            if (table.CategorySites->GetEntry(i)->Items()[0] == name)
                return table.CategorySites->GetEntry(i)->Items().Strings();
        return std::vector<std::string>{};
    };
    EXPECT_EQ(row("Adobe"),
              (std::vector<std::string>{"Adobe", "adobe.com", "152.445.165", "2013-10-04"}));
    EXPECT_EQ(row("Dailymotion")[3], "2016-10-20");

    // Shown again: neither fetched nor rebuilt; a row click opens nothing.
    TBrelvo3TableDataEntry* first = table.CategorySites->GetEntry(0);
    // Showing the screen again keeps the same entry objects and makes no second request.
    Open<TFrameHelmvaneSites>();
    EXPECT_EQ(table.CategorySites->GetEntry(0), first);
    EXPECT_EQ(Service.RequestCount(AllBreaches), 1);
    // Clicking a row leaves the sites frame current, and the frame stack keeps its single entry.
    ClickRow(table, 0, 0, 0);
    EXPECT_EQ(Current(), frame);
    EXPECT_EQ(FrameStack().Count(), 1u);
}

TEST_F(BreachedSitesScreenTest, AFailedDownloadShowsNothingAndIsAskedAgainOnTheNextShow) {
    // A 500 answer with an empty body leaves the count at "0", an empty list and no dialog.
    Service.Answer(AllBreaches, 500, "");
    THelmvaneSitesTable& table = *Open<TFrameHelmvaneSites>()->GetMainTable();
    EXPECT_EQ(table.Header().Number(), "0");
    EXPECT_EQ(table.CategorySites->Count(), 0);
    EXPECT_TRUE(Dialogs.Calls.empty());

    // The next show asks again, making two requests in all, and fills the list from the new
    // answer.
    Service.Answer(AllBreaches, 200, Answer({Breach("Late", "2015-10-20", "2016-01-01", 999)}));
    Open<TFrameHelmvaneSites>();
    EXPECT_EQ(Service.RequestCount(AllBreaches), 2);
    EXPECT_EQ(table.Header().Number(), "1");
    EXPECT_EQ(Rows(*table.CategorySites), (TRows{{"Late", "Late.example", "999", "2015-10-20"}}));
}

TEST_F(BreachedSitesScreenTest, AFailedDownloadShowsTheSavedList) {
    // The list saved under the app config directory is shown when the download fails with 503.
    const std::string saved = GetAppConfigDir() + "storage/breaches.json";
    ForceDirectories(ExtractFilePath(saved));
    WriteFileAtomic(saved, ReadTestData("hibp/breaches_v3_2025-02-25_escaped.json"));
    Service.Answer(AllBreaches, 503, "");
    THelmvaneSitesTable& table = *Open<TFrameHelmvaneSites>()->GetMainTable();
    EXPECT_EQ(table.Header().Number(), "871");
    EXPECT_EQ(table.CategorySites->Count(), 871);
    EXPECT_EQ(table.CategorySites->GetEntry(0)->Items()[0], "000webhost");
}

TEST(FormatGroupedCountTest, DotEveryThreeDigitsFromTheRight) {
    // Negative numbers keep the minus sign in front of the groups. The int64 extremes check that
    // the lowest value, which has no positive counterpart, is still grouped.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {123456789, "123.456.789"},
        {-1234, "-1.234"},
        {-123, "-123"},
        {std::numeric_limits<int64_t>::max(), "9.223.372.036.854.775.807"},
        {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808"},
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(FormatGroupedCount(count), expected);
}

} // namespace
