// Names from the user and texts from the breach service are shown as the texts they are: never as
// a switch or a progress bar, and never reordered by invisible bidirectional controls.

#include "Platform.CommaText.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Colors.h"
#include "ScreensTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"

#include <QAction>

namespace {

// "A", RIGHT-TO-LEFT OVERRIDE, "gnp.exe": drawn by the bidirectional algorithm as "Aexe.png".
const std::string Reversing = "A\u202Egnp.exe";
// What the screens show for it instead.
const std::string Visible = "A<U+202E>gnp.exe";

class UntrustedTextsTest : public TScreensTest {
protected:
    // A breach whose texts all look like cell mark-up (derived test data).
    static std::string HostileBreach(const std::string& name) {
        return R"({"Name":")" + name + R"(","Title":")" + name +
               R"(","Domain":"{checkbox:true}","BreachDate":"2016-01-01",)"
               R"("AddedDate":"2019-01-01T00:00:00Z","ModifiedDate":"2020-01-01T00:00:00Z",)"
               R"("PwnCount":10,"DataClasses":["{checkbox:false}","{progress:1/2}"],)"
               R"("Description":"{progress:50}","IsVerified":true})";
    }

    // The cell as the table draws it on the screen, in device pixels of the table's image,
    // without the lines above and below the row.
    static QRect Cell(TBrelvo3Table& table, int32_t category, int32_t row, int32_t column,
                      bool spanning = false) {
        TBrelvo3TableBitmapCreator& renderer = table.Renderer();
        const TRect& r = renderer.EntryRects.at(category).at(row);
        const TBrelvo3TableColumnHeader* header = table.Headers().GetHeader(column);
        const int32_t right =
            spanning
                ? r.Right
                : header->Left + renderer.GetEntryItemWidth(
                                     *table.Data().GetCategory(category)->GetEntry(row), column);
        return QRect(QPoint(header->Left, r.Top + 2), QPoint(right - 1, r.Bottom - 2));
    }

    // True when the cell holds ink and every pixel lies between the window colour and the text
    // colour: text, and neither a switch nor a bar, whose fills have colours of their own.
    static bool DrawnAsText(TBrelvo3Table& table, const QRect& cell, const std::string& what) {
        const QImage image = RenderControlImage(table);
        const QColor back = ColorToQColor(MainWindowColor());
        const QColor text = ColorToQColor(table.DesignSettings().TableDataFont.FontColor);
        const int channels[3][2] = {
            {back.red(), text.red()}, {back.green(), text.green()}, {back.blue(), text.blue()}};
        int widest = 0;
        for (int c = 1; c < 3; ++c)
            if (std::abs(channels[c][1] - channels[c][0]) >
                std::abs(channels[widest][1] - channels[widest][0]))
                widest = c;
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                const int values[3] = {p.red(), p.green(), p.blue()};
                const double t = double(values[widest] - channels[widest][0]) /
                                 (channels[widest][1] - channels[widest][0]);
                for (int c = 0; c < 3; ++c) {
                    const double expected = channels[c][0] + t * (channels[c][1] - channels[c][0]);
                    if (t < -0.1 || t > 1.1 || std::abs(values[c] - expected) > 24) {
                        ADD_FAILURE() << what << ": colour " << p.name().toStdString() << " at "
                                      << x << "," << y;
                        return false;
                    }
                }
                ink += t > 0.5;
            }
        EXPECT_GT(ink, 20) << what << ": no text drawn";
        return ink > 20;
    }

    static bool SameCells(TBrelvo3Table& table, const QRect& a, const QRect& b) {
        const QImage image = RenderControlImage(table);
        return image.copy(a) == image.copy(b);
    }
};

TEST_F(UntrustedTextsTest, AccountNamesThatLookLikeMarkupAreShownAsText) {
    StoreAccounts({{hvatUsername, "{checkbox:true}", ""},
                   {hvatUsername, "{progress:75|mine}", ""},
                   {hvatUsername, "{CHECKBOX:FALSE}", ""}});
    THelmvaneAccountsTable& table = *Open<TFrameHelmvaneAccounts>()->GetMainTable();
    const int32_t names = table.Data().IndexOf(table.CategoryUsernames);
    ASSERT_EQ(table.CategoryUsernames->Count(), 3);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_TRUE(DrawnAsText(table, Cell(table, names, row, 0),
                                table.CategoryUsernames->GetEntry(row)->Items()[0]));
}

TEST_F(UntrustedTextsTest, BreachTextsThatLookLikeMarkupAreShownAsText) {
    const std::string name = "{progress:75|mine}";
    Service.Answer(AllBreaches, 200, Answer({HostileBreach(name)}));
    StoreAccounts({{hvatUsername, "jdoe", Answer({HostileBreach(name)})}});

    THelmvaneSitesTable& sites = *Open<TFrameHelmvaneSites>()->GetMainTable();
    ASSERT_EQ(sites.CategorySites->Count(), 1);
    EXPECT_TRUE(DrawnAsText(sites, Cell(sites, 0, 0, 0), "services: name"));
    EXPECT_TRUE(DrawnAsText(sites, Cell(sites, 0, 0, 1), "services: domain"));

    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    THelmvaneAccountDetailsTable& overview = *Open<TFrameHelmvaneAccountDetails>()->GetMainTable();
    ASSERT_EQ(overview.CategorySites->Count(), 1);
    EXPECT_TRUE(DrawnAsText(overview, Cell(overview, 0, 0, 0), "overview: name"));
    EXPECT_TRUE(DrawnAsText(overview, Cell(overview, 0, 0, 1), "overview: domain"));

    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    THelmvaneAccountDetailTable& details =
        *Open<TFrameBrelvo3HelmvaneAccountDetail>()->GetMainTable();
    const TBrelvo3TableDataCategory& rows = *details.Data().GetCategory(0);
    // Domain, the two data classes and the description; the switch of the first row stays one.
    for (int32_t row : {1, 3, 4})
        EXPECT_TRUE(DrawnAsText(details, Cell(details, 0, row, 1), rows.GetEntry(row)->Items()[1]));
    EXPECT_TRUE(DrawnAsText(details, Cell(details, 0, rows.Count() - 2, 0, true), "description"));
    EXPECT_TRUE(details.AcknowledgedEntry->Items().IsMarkup(1));
    EXPECT_EQ(details.Header().Text(), "jdoe - " + name);
}

TEST_F(UntrustedTextsTest, BidirectionalControlsAreShownAndCannotReorderNames) {
    // The second name is the first as the screens write it: both must look the same.
    StoreAccounts({{hvatUsername, Reversing, ""}, {hvatUsername, Visible, ""}});
    Service.Answer(AllBreaches, 200,
                   Answer({Breach(Reversing, "2016-01-01"), Breach(Visible, "2016-01-01")}));

    THelmvaneAccountsTable& accounts = *Open<TFrameHelmvaneAccounts>()->GetMainTable();
    const int32_t names = accounts.Data().IndexOf(accounts.CategoryUsernames);
    EXPECT_TRUE(SameCells(accounts, Cell(accounts, names, 0, 0), Cell(accounts, names, 1, 0)));
    // Stored and listed as typed.
    EXPECT_EQ(Controller().Accounts->GetAccount(0)->Identifier, Reversing);
    EXPECT_EQ(accounts.CategoryUsernames->GetEntry(0)->Items()[0], Reversing);
    EXPECT_EQ(ReadCommaText(Stored().AccountsUsernames.GetValue())[0], Reversing);

    THelmvaneSitesTable& sites = *Open<TFrameHelmvaneSites>()->GetMainTable();
    EXPECT_TRUE(SameCells(sites, Cell(sites, 0, 0, 0), Cell(sites, 0, 1, 0)));
    EXPECT_TRUE(SameCells(sites, Cell(sites, 0, 0, 1), Cell(sites, 0, 1, 1)));

    // The removal question names the account in the same visible form.
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    THelmvaneAccountDetailsTable& overview = *Open<TFrameHelmvaneAccountDetails>()->GetMainTable();
    Dialogs.MessageResults.push_back(mrNo);
    overview.ActionRemove->trigger();
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Message, "Are you sure you want to remove the account " + Visible +
                                            " from further monitoring?");
}

// What the user sees, in both styles and at both resolutions; the accounts screen in the standard
// style at 96 dpi is kept as a reference.
TEST_F(UntrustedTextsTest, PicturesOfHostileNames) {
    StoreAccounts({{hvatUsername, "{checkbox:true}", ""},
                   {hvatUsername, "{progress:75|mine}", ""},
                   {hvatUsername, Reversing, ""},
                   {hvatUsername, Visible, ""}});
    Service.Answer(AllBreaches, 200,
                   Answer({HostileBreach("{progress:75|mine}"), Breach(Reversing, "2016-01-01")}));
    Controller();
    for (int ppi : {96, 192}) {
        for (const auto& [styleName, style] :
             {std::pair<const char*, const TBrelvo3Style*>{"standard", &Brelvo3Style},
              std::pair<const char*, const TBrelvo3Style*>{"critical", &Brelvo3StyleCritical}}) {
            SCOPED_TRACE(std::string(styleName) + " " + std::to_string(ppi));
            TScreenResolutionScope scope(96, ppi / 96.0);
            TStandInWindow window;
            SetApplicationMainForm(&window);
            ShowActive(window);
            window.SetStyle(*style);
            const std::pair<const char*, const TBrelvo3FrameClass*> screens[] = {
                {"accounts", &TFrameHelmvaneAccounts::Class()},
                {"services", &TFrameHelmvaneSites::Class()}};
            for (const auto& [name, frameClass] : screens) {
                TBrelvo3Frame* frame = window.Open(*frameClass);
                QCoreApplication::processEvents();
                const QImage image = RenderControlImage(*frame);
                SaveShot(image, std::string("untrusted-") + name + "-" + styleName + "-" +
                                    std::to_string(ppi) + ".png");
                if (ppi == 96 && std::string(styleName) == "standard" &&
                    std::string(name) == "accounts") {
                    EXPECT_TRUE(MatchesReferenceImage(
                        image, TestDataPath("images/untrusted-accounts-standard-96.png"), 24, 60));
                }
            }
            SetApplicationMainForm(nullptr);
        }
    }
}

} // namespace
