/*
 * Fills the upgrade screen and its version table from the static Version, Changes and Link values
 * of the last update check. When the screen gets a parent, SetParent filters the change text,
 * renders a heading plus that HTML into the document panel, and hands Version and Link to the
 * table's UpdateData, which derives the local download path. SetupTable builds a two-row grid and
 * inserts an empty column at index 1. In the online row, that column holds download progress and
 * column 2 holds the version. DoDownload starts a download thread whose callbacks reach the table
 * only while it still exists, and DoDownloadFinished then calls DoInstall or re-enables Download.
 */
#include "Brelvo3.UI.Frame.ChangeLog.h"

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.ChangeText.h"
#include "Brelvo3.Version.h"
#include "Brelvo3.WebLinks.h"
#include "Kalvum.Debug.h"
#include "Kalvum.FileFormats.PE.Versions.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Files.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Gui.Screen.h"
#include "Platform.OpenURL.h"
#include "Platform.Process.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Each of these accessors calls ResourceString on its first use only and keeps the returned
// reference in a function-local static, so every later call returns the same object.
const TResourceString& rsFrameCaptionChangeLog() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Frame.ChangeLog.RSFRAMECAPTIONCHANGELOG", "%s Upgrade available");
    return s;
}
const TResourceString& rsUpgradeTableHeader() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEHEADER", "Upgrade");
    return s;
}
const TResourceString& rsUpgradeTableInstalled() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEINSTALLED", "Installed");
    return s;
}
const TResourceString& rsUpgradeTableAvailable() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEAVAILABLE", "Online");
    return s;
}
const TResourceString& rsUpgradeTableDownload() {
    // The "%s" is filled by Replace in SetupTable with the online version, not by a printf-style
    // call.
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEDOWNLOAD", "Download version %s");
    return s;
}
const TResourceString& rsUpgradeTableActionDownload() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEACTIONDOWNLOAD", "Download");
    return s;
}
const TResourceString& rsUpgradeTableActionInstall() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSUPGRADETABLEACTIONINSTALL", "Install");
    return s;
}
const TResourceString& rsInstallerNotFound() {
    // DoInstall fills "%0:s" with the local file and "%1:s" with the web address, one Replace
    // each.
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.RSINSTALLERNOTFOUND",
                       "The downloaded upgrade was not found (%0:s). Please try again, or visit "
                       "or website %1:s to download the latest version.");
    return s;
}

const TResourceString& rsChangesCut() {
    // Appended below the change text when FilterChangeText reports that it cut the text.
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.ChangeLog.rsChangesCut",
                       "The list of changes is longer than 256 KB; the rest is not shown.");
    return s;
}

// Replaces the first occurrence of `placeholder` by `value`.
std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
    // Only the first match changes: Replace("a %s b %s", "%s", "X") gives "a X b %s". An empty
    // placeholder matches at 0, so the value is prepended.
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

// Plain text for an HTML document.
std::string EscapeHtml(const std::string& text) {
    // Only these four characters become entities; every other byte, multi-byte UTF-8 included, is
    // copied as it is, so "a<b" becomes "a&lt;b".
    std::string result;
    for (char c : text) {
        switch (c) {
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '&':
            result += "&amp;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

// ---- table ---------------------------------------------------------------------------------

const TBrelvo3ChangeLogTable::TClass& TBrelvo3ChangeLogTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TBrelvo3ChangeLogTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // Until UpdateData sees an executable link, DoDownload falls back to opening the link in the
    // browser.
    FExecutable = false;
}

void TBrelvo3ChangeLogTable::CreateActions() {
    TBrelvo3FrameTable::CreateActions();
    // Both actions are parented to the table, so Qt deletes them with it.
    FDownloadAction =
        new QAction(QString::fromStdString(rsUpgradeTableActionDownload().Text()), this);
    connect(FDownloadAction, &QAction::triggered, this, [this] { DoDownload(); });
    FDownloadAction->setEnabled(true);
    FInstallAction =
        new QAction(QString::fromStdString(rsUpgradeTableActionInstall().Text()), this);
    connect(FInstallAction, &QAction::triggered, this, [this] { DoInstall(); });
    // Hidden until a finished download leaves the file on disk.
    FInstallAction->setVisible(false);
}

void TBrelvo3ChangeLogTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    // Runs after the base call, so whatever the base added to the header is removed again.
    Header().ClearActions();
}

void TBrelvo3ChangeLogTable::SetupTable(TBrelvo3Frame& screen) {
    // The version the update check compares with the online one.
    const std::string installed = BrelvoProgramVersion;
    // Copies the class values as they are now; a later UpdateData replaces them.
    FVersion = TFrameBrelvo3ChangeLog::Version;
    FLink = TFrameBrelvo3ChangeLog::Link;
    Frame = &screen;
    SetAsWheelBottomTwoLiner(rsUpgradeTableHeader().Text(), rsUpgradeTableInstalled().Text(),
                             rsUpgradeTableAvailable().Text(), installed,
                             Replace(rsUpgradeTableDownload().Text(), "%s", FVersion));
    // Columns 0 and 1 get the same width, scaled to the screen's horizontal pixels per inch. This
    // happens before the insert below, so the old column 1 ends up as column 2.
    const int32_t width = ScaleToPixels(128, ScreenPixelsPerInchX());
    for (int32_t column : {0, 1})
        if (TBrelvo3TableColumnHeader* header = Headers().GetHeader(column))
            header->WidthSpec = width;
    // The new fill column takes the remaining width and is the cell that later holds the progress
    // bar.
    Headers().InsertHeader(1, "", ColumnWidthFill, haLeft);
    if (TBrelvo3TableDataCategory* category = Data().GetCategory(0))
        for (int32_t row = 0; row < std::min<int32_t>(2, category->Count()); ++row) {
            TBrelvo3TableItems& items = category->GetEntry(row)->Items();
            std::vector<std::string> texts = items.Strings();
            // The empty cell goes to index 1, or to index 0 in an empty row, so ["Online", "2.1"]
            // becomes ["Online", "", "2.1"] and the cells stay under their headers.
            texts.insert(texts.begin() + std::min<size_t>(1, texts.size()), std::string());
            items.Assign(std::move(texts));
        }
}

void TBrelvo3ChangeLogTable::UpdateData(const std::string& version, const std::string& link) {
    FVersion = version;
    FLink = link;
    // The file name is what follows the last '/': ".../dl/setup.exe" gives "setup.exe", stored
    // under the config folder's "Updates/". A link without '/' is taken whole.
    const size_t slash = link.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? link : link.substr(slash + 1);
    const std::string folder = GetAppConfigDir() + "Updates/";
    FLocalFile = folder + fileName;
    // Any name containing ".exe" counts, "setup.exe.zip" too.
    FExecutable = fileName.find(".exe") != std::string::npos;
    // The folder is only created for a download that DoDownload will actually fetch.
    if (FExecutable)
        ForceDirectories(folder);
    // Begin/EndUpdate bracket the change so the table redraws once.
    BeginUpdate();
    SetOnlineCell(2, version);
    EndUpdate();
}

void TBrelvo3ChangeLogTable::SetOnlineCell(int32_t column, const std::string& text, bool markup) {
    TBrelvo3TableDataCategory* category = Data().GetCategory(0);
    // Does nothing without the category or without the second row, which is the online row.
    if (!category || category->Count() < 2)
        return;
    TBrelvo3TableItems& items = category->GetEntry(1)->Items();
    // Pads the row so the column exists: a row of one cell written at column 2 gets two empty
    // cells first.
    while (items.Count() <= column)
        items.Add(std::string());
    if (markup)
        items.PutMarkup(column, text);
    else
        items.Put(column, text);
}

void TBrelvo3ChangeLogTable::PerformEntryClick(TBrelvo3TableDataEntry* entry) {
    TBrelvo3FrameTable::PerformEntryClick(entry);
    // The base click runs first. A null entry or any row but the online one opens nothing.
    if (entry && entry->GetIndex() == 1)
        OpenLink();
}

void TBrelvo3ChangeLogTable::OpenLink() {
    // The link comes from the version service: the documents' rule decides what may open.
    if (IsBrowserLink(FLink))
        OpenURL(FLink);
    else
        LogError(DebugLogger(), "Upgrade link not opened, not a web link: " + FLink.substr(0, 256),
                 4);
}

void TBrelvo3ChangeLogTable::DoDownload() {
    if (!FExecutable) {
        OpenLink();
        return;
    }
    // Disabled so a second trigger cannot start another download while this one runs.
    FDownloadAction->setEnabled(false);
    // Shows an empty bar at 0 before the first progress report.
    SetDownloadProgress(0, "");
    // The QPointer turns null if the table is destroyed, so callbacks arriving later do nothing.
    QPointer<TBrelvo3ChangeLogTable> self = this;
    TDownloadUpgradesThread::Create(
        FLink, FLocalFile,
        [self](int64_t done, int64_t total) {
            if (self)
                self->DoDownloadProgress(done, total);
        },
        [self] {
            if (self)
                self->DoDownloadFinished();
        });
}

void TBrelvo3ChangeLogTable::DoDownloadProgress(int64_t done, int64_t total) {
    // An unknown or zero total is skipped, which also avoids dividing by zero.
    if (total <= 0)
        return;
    // Capped at 1 so an overlong download never shows more than 100. For done 512000 and total
    // 1024000, ratio is 0.5, percent 50, and the text is "50% - 500 KB".
    const double ratio = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int32_t percent = NearestInt(ratio * 100);
    char text[64];
    // The percent sign is passed through "%s" rather than written in the format.
    const int written = std::snprintf(text, sizeof text, "%.0f%s - %.0f KB", ratio * 100, "%",
                                      static_cast<double>(done) / 1024);
    // If snprintf fails, the bar is shown without a label.
    SetDownloadProgress(percent, written > 0 ? std::string(text) : std::string());
}

void TBrelvo3ChangeLogTable::SetDownloadProgress(int32_t percent, const std::string& text) {
    BeginUpdate();
    // Writes mark-up such as "{progress:50|50% - 500 KB}", or "{progress:0}" when there is no
    // text.
    SetOnlineCell(1,
                  text.empty() ? "{progress:" + std::to_string(percent) + "}"
                               : "{progress:" + std::to_string(percent) + "|" + text + "}",
                  true);
    EndUpdate();
}

void TBrelvo3ChangeLogTable::SetDownloadFinished() {
    BeginUpdate();
    // Plain empty text in column 1 replaces the bar mark-up.
    SetOnlineCell(1, "");
    EndUpdate();
}

void TBrelvo3ChangeLogTable::DoDownloadFinished() {
    SetDownloadFinished();
    // The file's presence is the only success test. On success, Download stays disabled; on
    // failure, it is enabled again for a retry.
    if (FileExists(FLocalFile)) {
        FInstallAction->setVisible(true);
        DoInstall();
    } else {
        FDownloadAction->setEnabled(true);
        FInstallAction->setVisible(false);
    }
}

void TBrelvo3ChangeLogTable::DoInstall() {
    if (FileExists(FLocalFile)) {
        // Running an installer has no meaning on this platform.
        FInstallAction->setEnabled(false);
        return;
    }
    // The missing path and the site address go into the error text, one placeholder each.
    std::string text = Replace(rsInstallerNotFound().Text(), "%0:s", FLocalFile);
    text = Replace(text, "%1:s", std::string("https://") + BrelvoWebHost + "/");
    MessageDlg("Brelvo Ombrel", text, mtError, {mbOK});
}

// ---- screen --------------------------------------------------------------------------------

std::string TFrameBrelvo3ChangeLog::FProductName;
std::string TFrameBrelvo3ChangeLog::Version;
std::string TFrameBrelvo3ChangeLog::Changes;
std::string TFrameBrelvo3ChangeLog::Link;

std::string TFrameBrelvo3ChangeLog::TClass::FrameCaption() const {
    // "%s Upgrade available" becomes, for example, "Brelvo Upgrade available".
    return Replace(rsFrameCaptionChangeLog().Text(), "%s", FProductName);
}

const TFrameBrelvo3ChangeLog::TClass& TFrameBrelvo3ChangeLog::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TFrameBrelvo3ChangeLog::SetupTable(TBrelvo3FrameTable& table) {
    TCustomBrelvo3DocumentFrame::SetupTable(table);
    // Assumes the table was created from MainTableClass, which names TBrelvo3ChangeLogTable, so
    // the static_cast matches its real type.
    static_cast<TBrelvo3ChangeLogTable&>(table).SetupTable(*this);
}

void TFrameBrelvo3ChangeLog::SetParent(QWidget* parent) {
    TCustomBrelvo3DocumentFrame::SetParent(parent);
    // Detaching from a parent only runs the base; the content is built again on the next parent.
    if (!parent)
        return;
    TBrelvo3ChangeLogTable* table = GetVersionTable();
    // The document ends above the version table; without a table no extra space is kept.
    SetPanelBottomSpacing(table ? table->height() : 0);
    // The change text comes from outside: only harmless mark-up of a bounded size reaches the view.
    const TChangeText changes = FilterChangeText(Changes);
    std::string html =
        "<h2>" + EscapeHtml(FProductName) + " " + EscapeHtml(Version) + "</h2>" + changes.Html;
    if (changes.Cut)
        html += "<p><i>" + EscapeHtml(rsChangesCut().Text()) + "</i></p>";
    AssignHTMLTextContent(html);
    // Passes the class values after the content, so a later check's values reach the table each
    // time the screen is placed.
    if (table)
        table->UpdateData(Version, Link);
}

void InitializeBrelvo3UIFrameChangeLog() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.ChangeLog");
    std::string product;
    try {
        // A failing read leaves the name empty, which the fallback below handles.
        product = GetVersionProduct(ExecutablePath());
    } catch (const std::exception&) {
    }
    // A binary without version data reads as an empty name; the caption would then start with
    // a blank.
    TFrameBrelvo3ChangeLog::FProductName = product.empty() ? "Brelvo" : product;
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.ChangeLog");
}

void FinalizeBrelvo3UIFrameChangeLog() {}
