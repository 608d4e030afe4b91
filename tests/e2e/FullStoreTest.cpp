// Changes the user makes while the per-user folder takes no more bytes: each one is told at once
// with its cause, the screen shows what the store holds and nothing is written; once there is
// room again the same clicks work and are saved.

#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Platform.CommaText.h"
#include "ProgramTestSupport.h"
#include "TestSupport.FileFaults.h"

#include <chrono>
#include <csignal>
#include <sys/resource.h>

namespace {

const char* Jane = "jane.doe@example.org";

using TRows = std::vector<std::vector<std::string>>;

// No file of this process may grow past `bytes` while it lives: a write beyond fails with
// EFBIG, as on a full disk, instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        const rlimit limit{bytes, FOld.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

class FullStoreTest : public TProgramTest {
protected:
    // What reg.xml holds, read from the file again.
    static std::string StoredText(const std::string& section, const std::string& name) {
        TRegistry::FlushCache();
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(std::string(TBrelvo3Setting::BasePath) + section) ||
            !registry.ValueExists(name))
            return "<none>";
        if (registry.GetDataType(name) == TRegDataType::rdInteger)
            return std::to_string(registry.ReadInteger(name));
        return registry.ReadString(name);
    }

    // The settings screen, opened from the window's own menu bar.
    TFrameBrelvo3Setting* OpenSettings() {
        TBrelvo3MenuBar* bar = Window->MenuBar();
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return nullptr;
        bar->update();
        QApplication::processEvents();
        const auto& rects = bar->Renderer().ItemRects();
        for (int32_t i = 0; i < bar->Items().Count() && static_cast<size_t>(i) < rects.size();
             ++i) {
            QAction* action = bar->Items().GetItem(i)->GetAction();
            if (!action || action->text() != "Settings")
                continue;
            const TRect& r = rects[static_cast<size_t>(i)];
            const double ratio = bar->devicePixelRatioF();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                              QPoint(static_cast<int>((r.Left + r.Right) / 2 / ratio),
                                     static_cast<int>((r.Top + r.Bottom) / 2 / ratio)));
            QApplication::processEvents();
            return Current<TFrameBrelvo3Setting>();
        }
        ADD_FAILURE() << "no Settings item in the menu bar";
        return nullptr;
    }

    // The last message told, and how many there were since `before`.
    std::string ToldSince(size_t before) const {
        if (Dialogs.Calls.size() != before + 1)
            return "<" + std::to_string(Dialogs.Calls.size() - before) + " messages>";
        const TFakeDialogs::TCall& call = Dialogs.Calls.back();
        EXPECT_EQ(call.Type, mtError);
        EXPECT_EQ(call.Buttons, TMsgDlgButtons{mbOK});
        return call.Message;
    }
};

TEST_F(FullStoreTest, EveryChangeThatCannotBeSavedIsToldAndWorksOnceThereIsRoom) {
    ServeNewerListAndJane();
    Start();
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
    auto* accounts = Current<TFrameHelmvaneAccounts>();
    ASSERT_NE(accounts, nullptr);
    Dialogs.InputAnswers = {Jane};
    ClickAction(*accounts->GetMainTable(), "Add email address...");
    ASSERT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses), (TRows{{Jane, "5", "5"}}));
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    auto* overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    ClickEntry(*overview->GetMainTable(), 0, 0, 0);
    auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
    ASSERT_NE(details, nullptr);
    Settle();

    // Below what reg.xml needs whichever change is made: the folder is as good as full.
    constexpr rlim_t Room = 256;
    ASSERT_GT(FileText(Folder() + "reg.xml").size(), 2 * Room);
    const auto files = FilesOnDisk();
    const std::string tooLarge =
        "Saving failed: the settings file would grow larger than allowed. ";
    {
        TFileSizeLimit full(Room);

        // The acknowledgement switch stays off, as stored.
        size_t before = Dialogs.Calls.size();
        ClickEntry(*details->GetMainTable(), 0, 0, 1);
        EXPECT_EQ(ToldSince(before), tooLarge + "The acknowledgement was not changed.");
        ASSERT_NE(details->GetMainTable()->AcknowledgedEntry, nullptr);
        EXPECT_FALSE(details->GetMainTable()->AcknowledgedEntry->GetCheckState(1));
        PressEscape();
        ASSERT_EQ(Current<TFrameHelmvaneAccountDetails>(), overview);
        EXPECT_EQ(Rows(*overview->GetMainTable()->CategorySites)[0][2], "No");

        // The removal is told, the screen stays on the account and the list keeps it.
        before = Dialogs.Calls.size();
        Dialogs.MessageResults = {mrYes};
        ClickAction(*overview->GetMainTable(), "Remove from monitoring");
        ASSERT_EQ(Dialogs.Calls.size(), before + 2);
        EXPECT_EQ(Dialogs.Calls[before].Caption, "Please confirm removal!");
        EXPECT_EQ(ToldSince(before + 1), tooLarge + "The account was not removed.");
        EXPECT_EQ(Current<TFrameHelmvaneAccountDetails>(), overview);
        EXPECT_EQ(overview->GetMainTable()->CategorySites->Count(), 5);
        PressEscape();
        ASSERT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses),
                  (TRows{{Jane, "5", "5"}}));
        PressEscape();

        // A setting's switch stays as stored.
        TFrameBrelvo3Setting* settings = OpenSettings();
        ASSERT_NE(settings, nullptr);
        TBrelvo3SettingsTable& table = *settings->GetMainTable();
        ASSERT_EQ(table.AutomationCategory()->Count(), 1);
        before = Dialogs.Calls.size();
        ClickEntry(table, 0, 0, 1);
        EXPECT_EQ(ToldSince(before), tooLarge + "The setting was not changed.");
        EXPECT_EQ(table.AutomationCategory()->GetEntry(0)->Items().Text(1), "{checkbox:false}");
        PressEscape();
    }
    // Nothing written, not even a part: the files are as they were, no temporary one is left.
    EXPECT_EQ(FilesOnDisk(), files);
    EXPECT_EQ(StoredText("Helmvane", "AccountsEmailAddresses"), Jane);

    // Room again. A save of something else does not bring the failed removal along.
    TFrameBrelvo3Setting* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    TBrelvo3SettingsTable& table = *settings->GetMainTable();
    size_t before = Dialogs.Calls.size();
    ClickEntry(table, 0, 0, 1);
    EXPECT_EQ(Dialogs.Calls.size(), before);
    EXPECT_EQ(table.AutomationCategory()->GetEntry(0)->Items().Text(1), "{checkbox:true}");
    EXPECT_EQ(StoredText("Helmvane\\Updates", "AutoCheck"), "1");
    EXPECT_EQ(StoredText("Helmvane", "AccountsEmailAddresses"), Jane);
    EXPECT_EQ(StoredText("Helmvane", "AcknowledgedAccounts"), "<none>");
    PressEscape();

    // The acknowledgement and the removal as before, now saved.
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
    ASSERT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    ASSERT_EQ(Current<TFrameHelmvaneAccountDetails>(), overview);
    const std::string breach = Rows(*overview->GetMainTable()->CategorySites)[0][0];
    ClickEntry(*overview->GetMainTable(), 0, 0, 0);
    ASSERT_EQ(Current<TFrameBrelvo3HelmvaneAccountDetail>(), details);
    ClickEntry(*details->GetMainTable(), 0, 0, 1);
    EXPECT_EQ(Dialogs.Calls.size(), before);
    EXPECT_TRUE(details->GetMainTable()->AcknowledgedEntry->GetCheckState(1));
    const auto keys = ReadCommaText(StoredText("Helmvane", "AcknowledgedAccounts"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].rfind(std::string(Jane) + "-" + breach + "-", 0), 0u) << keys[0];
    PressEscape();
    ASSERT_EQ(Current<TFrameHelmvaneAccountDetails>(), overview);
    EXPECT_EQ(Rows(*overview->GetMainTable()->CategorySites)[0][2], "Yes");
    Dialogs.MessageResults = {mrYes};
    ClickAction(*overview->GetMainTable(), "Remove from monitoring");
    EXPECT_EQ(Dialogs.Calls.size(), before + 1); // the confirmation only
    ASSERT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
    EXPECT_TRUE(Rows(*accounts->GetMainTable()->CategoryEmailAddresses).empty());
    EXPECT_EQ(StoredText("Helmvane", "AccountsEmailAddresses"), "");
    EXPECT_EQ(StoredText("Helmvane\\Updates", "AutoCheck"), "1");
}

// A setting that cannot be saved because the per-user folder is read-only, or because another
// copy holds the store's lock, is told with that cause and no other.
TEST_F(FullStoreTest, AReadOnlyFolderAndAnotherCopysLockAreToldApart) {
    ServeNewerListAndJane();
    Start();
    TFrameBrelvo3Setting* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    TBrelvo3SettingsTable& table = *settings->GetMainTable();
    ASSERT_EQ(table.AutomationCategory()->Count(), 1);
    const auto told = [](const std::string& reason) {
        return "Saving failed: " + reason + ". The setting was not changed.";
    };
    size_t before = Dialogs.Calls.size();
    {
        TReadOnlyFolder readOnly(Folder());
        if (!readOnly.Active())
            GTEST_SKIP() << "no read-only mount here";
        ClickEntry(table, 0, 0, 1);
        EXPECT_EQ(ToldSince(before), told("the settings folder is read-only"));
    }
    TFileLock::SetTimeout(std::chrono::milliseconds(100));
    before = Dialogs.Calls.size();
    {
        TLockHolder otherCopy(TRegistry::FileName() + ".lock");
        ASSERT_TRUE(otherCopy.Locked());
        ClickEntry(table, 0, 0, 1);
        EXPECT_EQ(ToldSince(before),
                  told("another copy of the program keeps the settings file locked"));
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    EXPECT_EQ(table.AutomationCategory()->GetEntry(0)->Items().Text(1), "{checkbox:false}");
    EXPECT_EQ(StoredText("Helmvane\\Updates", "AutoCheck"), "<none>");

    // Both gone, the same click saves.
    before = Dialogs.Calls.size();
    ClickEntry(table, 0, 0, 1);
    EXPECT_EQ(Dialogs.Calls.size(), before);
    EXPECT_EQ(StoredText("Helmvane\\Updates", "AutoCheck"), "1");
}

} // namespace
