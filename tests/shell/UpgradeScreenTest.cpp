/*
 * Tests the upgrade screen, a change-log frame that shows the installed and the online version in
 * a three-column table under an HTML panel. The online version, its change notes and its download
 * link come from static members of the frame class, so each test sets them before opening a
 * screen. The open-URL hook records links instead of opening them, which lets tests see what would
 * reach the system opener. The tests cover the table's rows and layout, reopening with a new
 * check, which links a click or the Download action may open, the progress cell's text, the end of
 * a download, a real download from the fake service and a rendered picture.
 */
#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.Version.h"
#include "Platform.Files.h"
#include "Platform.OpenURL.h"
#include "Platform.Process.h"
#include "ShellTestSupport.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.GuiDialogs.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QMouseEvent>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Every test runs in a temporary home with styles on a fixed clock and the change-log frame
// registered.
class UpgradeScreenTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        SetBrelvo3StyleClock([] { return 45000.5; });
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameChangeLog();
        // The hook records each URL and answers true, as if the system had opened it.
        SetOpenURLHook([this](const std::string& url) {
            Opened.push_back(url);
            return true;
        });
        // These statics are shared by every change-log screen, so each test starts from the same
        // online version, notes and executable link.
        TFrameBrelvo3ChangeLog::Version = "3.1.0";
        TFrameBrelvo3ChangeLog::Changes = "<ul><li>Faster look-ups</li></ul>";
        TFrameBrelvo3ChangeLog::Link = "https://www.feldrane.example/files/setup.exe";
    }
    void TearDown() override {
        SetOpenURLHook(nullptr);
        FinalizeBrelvo3UIFrameBase();
        SetBrelvo3StyleClock(nullptr);
        TTempHomeTest::TearDown();
    }

    // The version table's texts, row by row.
    static std::vector<std::vector<std::string>> Rows(TBrelvo3ChangeLogTable& table) {
        // Only the first category is read; each row becomes the list of its cell texts.
        std::vector<std::vector<std::string>> rows;
        TBrelvo3TableDataCategory* category = table.Data().GetCategory(0);
        for (int32_t i = 0; i < category->Count(); ++i)
            rows.push_back(category->GetEntry(i)->Items().Strings());
        return rows;
    }

    std::vector<std::string> Opened;
};

} // namespace

// Covers the first opening, a second check shown in the same screen, and the Download action for a
// link that is not an executable.
TEST_F(UpgradeScreenTest, ShowsTheLastCheckAndFollowsTheNext) {
    // No version data in the test binary: the fallback name, no leading blank in the caption.
    EXPECT_EQ(TFrameBrelvo3ChangeLog::FProductName, "Brelvo");
    // With the fallback product name the caption is that name followed directly by the rest, with
    // no blank before it.
    EXPECT_EQ(TFrameBrelvo3ChangeLog::Class().FrameCaption(), "Brelvo Upgrade available");

    TStandInWindow window;
    window.show();
    auto* screen =
        static_cast<TFrameBrelvo3ChangeLog*>(window.Open(TFrameBrelvo3ChangeLog::Class()));
    // Lets the screen lay itself out before its geometry is checked.
    QApplication::processEvents();
    TBrelvo3ChangeLogTable* table = screen->GetVersionTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Header().Text(), "Upgrade");
    EXPECT_TRUE(table->Header().Actions().empty());
    ASSERT_EQ(table->Headers().Count(), 3);
    // The two outer columns are fixed widths, and the middle column, which later holds the
    // progress cell, fills the rest.
    EXPECT_EQ(table->Headers().GetHeader(0)->WidthSpec, 128);
    EXPECT_EQ(table->Headers().GetHeader(1)->WidthSpec, ColumnWidthFill);
    EXPECT_EQ(table->Headers().GetHeader(2)->WidthSpec, 128);
    // Installed: the program's own version, the one the update check compares.
    EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{
                                {"Installed", "", BrelvoProgramVersion}, {"Online", "", "3.1.0"}}));
    const QString text = screen->HtmlPanel()->toPlainText();
    EXPECT_TRUE(text.startsWith("Brelvo 3.1.0\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Faster look-ups"));
    // The table sits at the bottom, the document above it.
    EXPECT_EQ(table->geometry().bottom() + 1, screen->height());
    EXPECT_EQ(screen->HtmlPanel()->geometry().bottom() + 1, table->y());

    // An executable gets its folder in the per-user "Updates" folder.
    EXPECT_TRUE(table->Executable());
    // The local file keeps the link's file name and goes into the "Updates" folder under the
    // per-user config directory, which is created when the screen opens.
    EXPECT_EQ(table->LocalFile(), GetAppConfigDir() + "Updates/setup.exe");
    EXPECT_TRUE(DirectoryExists(GetAppConfigDir() + "Updates"));
    EXPECT_TRUE(table->DownloadAction()->isEnabled());
    EXPECT_FALSE(table->InstallAction()->isVisible());

    // Another check, opened again: the new version in the same table.
    TBrelvo3TableDataCategory* category = table->Data().GetCategory(0);
    TFrameBrelvo3ChangeLog::Version = "3.2.0";
    TFrameBrelvo3ChangeLog::Link = "https://www.feldrane.example/files/Brelvo.dmg";
    // The frame is already on top of the stack, so Open does not push it again but reads the
    // statics anew.
    window.Open(TFrameBrelvo3ChangeLog::Class());
    EXPECT_EQ(table->Data().GetCategory(0), category);
    EXPECT_EQ(Rows(*table)[1], (std::vector<std::string>{"Online", "", "3.2.0"}));
    EXPECT_FALSE(table->Executable());

    // The Online row opens the link; a disk image downloads through the browser.
    Opened.clear();
    // A link that is not an executable is not downloaded into the Updates folder; it goes to the
    // open-URL hook unchanged.
    table->DownloadAction()->trigger();
    EXPECT_EQ(Opened, std::vector<std::string>{"https://www.feldrane.example/files/Brelvo.dmg"});
}

// The Online row follows the documents' link rule: only a link whose first four characters are
// exactly "http" reaches the system's opener; the version service could name anything.
TEST_F(UpgradeScreenTest, AClickOnTheOnlineRowOpensOnlyWebLinks) {
    // Each case pairs a link with whether the system opener may receive it; only the ones starting
    // exactly with lowercase http or https pass.
    struct TCase {
        const char* Link;
        bool Opens;
    };
    const TCase cases[] = {
        {"https://www.feldrane.example/files/setup.exe", true},
        {"http://www.feldrane.example/files/Brelvo.dmg", true},
        {"", false},
        {"file:///home/someone/Downloads/evil.desktop", false},
        {"javascript:alert(1)", false},
        {"smb://host/share/setup.exe", false},
        {"../../usr/bin/xterm", false},
        {"file:///usr/bin/xterm", false},
        {"HTTPS://www.feldrane.example/files/setup.exe", false},
        {" https://www.feldrane.example/", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        TFrameBrelvo3ChangeLog::Link = c.Link;
        // A fresh window per case, so the screen is opened from scratch with the case's link.
        TStandInWindow window;
        window.show();
        auto* screen =
            static_cast<TFrameBrelvo3ChangeLog*>(window.Open(TFrameBrelvo3ChangeLog::Class()));
        QApplication::processEvents();
        TBrelvo3ChangeLogTable* table = screen->GetVersionTable();
        // Click down the middle of the table, row by row.
        Opened.clear();
        int clickedRows = 0;
        TBrelvo3TableDataEntry* last = nullptr;
        // Counts distinct rows hit, since many releases in a row land on the same entry.
        table->OnEntryClick = [&](TBrelvo3TableDataEntry* entry) {
            if (entry != last)
                ++clickedRows;
            last = entry;
        };
        // Sends one release per pixel down the middle of the table, starting below the top edge,
        // and stops as soon as a link was opened; a rejected link lets the sweep run to the
        // bottom.
        for (int y = 1; y < table->height() && Opened.empty(); ++y) {
            const QPointF at(table->width() / 2.0, y);
            QMouseEvent release(QEvent::MouseButtonRelease, at, table->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(table, &release);
        }
        // The first row opens nothing; the second opens a web link and nothing else.
        EXPECT_EQ(clickedRows, 2);
        EXPECT_EQ(Opened, c.Opens ? std::vector<std::string>{c.Link} : std::vector<std::string>{});
        // The Download action of a link that is no executable goes the same way.
        if (!table->Executable()) {
            Opened.clear();
            table->DownloadAction()->trigger();
            EXPECT_EQ(Opened,
                      c.Opens ? std::vector<std::string>{c.Link} : std::vector<std::string>{});
        }
        // Drops the cached frames so the next case's window creates a new screen that reads the
        // new link.
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
    }
}

// A link that is not an executable needs no local file, so the Updates folder must stay absent.
TEST_F(UpgradeScreenTest, DmgLinkCreatesNoFolder) {
    TFrameBrelvo3ChangeLog::Link = "https://www.feldrane.example/files/Brelvo.dmg";
    TStandInWindow window;
    auto* screen =
        static_cast<TFrameBrelvo3ChangeLog*>(window.Open(TFrameBrelvo3ChangeLog::Class()));
    EXPECT_FALSE(screen->GetVersionTable()->Executable());
    EXPECT_FALSE(DirectoryExists(GetAppConfigDir() + "Updates"));
}

// Drives the progress cell of the Online row directly with downloaded and total byte counts.
TEST_F(UpgradeScreenTest, DownloadProgressAndEnd) {
    TStandInWindow window;
    auto* screen =
        static_cast<TFrameBrelvo3ChangeLog*>(window.Open(TFrameBrelvo3ChangeLog::Class()));
    TBrelvo3ChangeLogTable& table = *screen->GetVersionTable();
    struct TCase {
        int64_t Done, Total;
        const char* Cell;
    };
    // A total of zero or less gives an empty cell. 43008 of 102400 is 42 percent and 43008 / 1024
    // = 42 KB. 204800 of 102400 is capped at 100 percent while the size shows the bytes done, 200
    // KB.
    const TCase cases[] = {
        {0, 0, ""},
        {10, -1, ""},
        {43008, 102400, "{progress:42|42% - 42 KB}"},
        {204800, 102400, "{progress:100|100% - 200 KB}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cell);
        table.DoDownloadProgress(c.Done, c.Total);
        EXPECT_EQ(Rows(table)[1][1], c.Cell);
    }
    // With no text the cell holds only the percentage.
    table.SetDownloadProgress(7, "");
    EXPECT_EQ(Rows(table)[1][1], "{progress:7}");

    // A download that left no file: back to idle, no message.
    TFakeDialogs dialogs;
    // Disabled first, so the check below shows that the end of a download enables it again.
    table.DownloadAction()->setEnabled(false);
    table.DoDownloadFinished();
    EXPECT_EQ(Rows(table)[1][1], "");
    EXPECT_TRUE(table.DownloadAction()->isEnabled());
    EXPECT_FALSE(table.InstallAction()->isVisible());
    EXPECT_TRUE(dialogs.Calls.empty());

    // The Install action without the file says so.
    table.InstallAction()->setVisible(true);
    // Install without the downloaded file reports one error naming the expected path.
    table.DoInstall();
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Caption, "Brelvo Ombrel");
    EXPECT_EQ(dialogs.Calls[0].Type, mtError);
    EXPECT_NE(dialogs.Calls[0].Message.find("The downloaded upgrade was not found (" +
                                            table.LocalFile() + ")"),
              std::string::npos);

    // A file that arrived: Install shown and run, which disables it here.
    std::ofstream(table.LocalFile()) << "installer";
    ASSERT_TRUE(FileExists(table.LocalFile()));
    table.DoDownloadFinished();
    EXPECT_TRUE(table.InstallAction()->isVisible());
    EXPECT_FALSE(table.InstallAction()->isEnabled());
    // Still only the earlier error: a finished download with its file raises no message.
    EXPECT_EQ(dialogs.Calls.size(), 1u);
}

// A real download of a 300 KB body from the local fake service, run in the background until the
// Install action appears.
TEST_F(UpgradeScreenTest, DownloadOfAnExecutableEndsInTheInstallStep) {
    TFakeService service;
    const std::string installer(300 * 1024, 'x');
    service.Answer("/files/setup.exe", 200, installer, std::chrono::milliseconds(0),
                   "application/octet-stream");
    TFrameBrelvo3ChangeLog::Link = service.BaseUrl() + "/files/setup.exe";
    // Starts the upgrade machinery that performs the download; it is stopped again before the
    // checks.
    InitializeBrelvoUpgradeCheck();
    TStandInWindow window;
    auto* screen =
        static_cast<TFrameBrelvo3ChangeLog*>(window.Open(TFrameBrelvo3ChangeLog::Class()));
    TBrelvo3ChangeLogTable& table = *screen->GetVersionTable();
    TFakeDialogs dialogs;
    std::vector<std::string> cells;
    // Keeps every distinct text the progress cell takes while data changes, folding repeats into
    // one.
    table.OnDataChanged = [&](TBrelvo3TableDataType) {
        const std::string cell = Rows(table)[1][1];
        if (cells.empty() || cells.back() != cell)
            cells.push_back(cell);
    };
    table.DownloadAction()->trigger();
    // The action is disabled as soon as the download starts, so it cannot be started twice.
    EXPECT_FALSE(table.DownloadAction()->isEnabled());
    // Polls for up to 1000 × 5 ms, five seconds, pumping events so the download's callbacks reach
    // the table.
    for (int i = 0; i < 1000 && !table.InstallAction()->isVisible(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Stops the background threads before checking, so none still runs when the table, window and
    // service go away.
    StopUpgradeThreads();
    ASSERT_TRUE(FileExists(table.LocalFile()));
    EXPECT_TRUE(table.InstallAction()->isVisible());
    EXPECT_FALSE(table.InstallAction()->isEnabled());
    EXPECT_TRUE(dialogs.Calls.empty());
    // The progress cell showed while it ran and is gone at the end.
    ASSERT_FALSE(cells.empty());
    // rfind with position 0 is a starts-with test: the first recorded cell was a progress cell.
    EXPECT_EQ(cells.front().rfind("{progress:", 0), 0u);
    EXPECT_EQ(Rows(table)[1][1], "");
    // An executable is downloaded directly, never handed to the system opener.
    EXPECT_TRUE(Opened.empty());
}

// Renders the whole window with a longer change note and compares it with a stored reference
// image.
TEST_F(UpgradeScreenTest, PictureOfANewerVersion) {
    TFrameBrelvo3ChangeLog::Changes =
        "<p>This version brings:</p><ul><li>Faster look-ups of many accounts</li>"
        "<li>A dark look that follows the desktop</li></ul>";
    TStandInWindow window;
    // The main-window colour changes with SetStyle while the window is the main form, so it is
    // saved and restored before the comparison can fail.
    const TColor mainWindowColor = MainWindowColor();
    SetApplicationMainForm(&window);
    window.show();
    window.SetStyle(Brelvo3Style);
    window.Open(TFrameBrelvo3ChangeLog::Class());
    QApplication::processEvents();
    const QImage image = RenderControlImage(window);
    SetApplicationMainForm(nullptr);
    SetMainWindowColor(mainWindowColor);
    SaveShot(image, "upgrade-standard-96.png");
    EXPECT_TRUE(
        MatchesReferenceImage(image, TestDataPath("images/upgrade-standard-96.png"), 24, 60));
}
