#pragma once
// The upgrade screen: what the last update check reported (heading, change text) above a table
// that compares the installed and the online version. A click on the "Online" row opens the
// download link in the browser when it is a web link. The table also owns a Download and an Install
// action with the whole download flow; its header line lists no action, so nothing offers them.

#include "Brelvo3.UI.Frame.Document.h"

#include <QAction>
#include <cstdint>
#include <string>

class TBrelvo3ChangeLogTable : public TBrelvo3FrameTable {
    Q_OBJECT

public:
    using TClass = TBrelvo3FrameTableClassOf<TBrelvo3ChangeLogTable, TBrelvo3FrameTable>;
    static const TClass& Class();

    using TBrelvo3FrameTable::TBrelvo3FrameTable;
    void AfterConstruction() override;

    // Builds the two-row table for `screen` with the class values of this moment.
    void SetupTable(TBrelvo3Frame& screen);
    // Takes the version and link of the last check; an executable link gets its folder.
    void UpdateData(const std::string& version, const std::string& link);
    void SetDownloadProgress(int32_t percent, const std::string& text);
    void SetDownloadFinished();

    void DoDownload();
    void DoInstall();
    void DoDownloadProgress(int64_t done, int64_t total);
    void DoDownloadFinished();

    QAction* DownloadAction() const { return FDownloadAction; }
    QAction* InstallAction() const { return FInstallAction; }
    bool Executable() const { return FExecutable; }
    const std::string& Version() const { return FVersion; }
    const std::string& Link() const { return FLink; }
    const std::string& LocalFile() const { return FLocalFile; }

protected:
    void CreateActions() override;
    void RefreshHeaderActions() override;
    void PerformEntryClick(TBrelvo3TableDataEntry* entry) override;

private:
    // `markup`: a progress bar the table draws; otherwise the text as it is.
    void SetOnlineCell(int32_t column, const std::string& text, bool markup = false);
    // Opens the link under the documents' link rule; any other link is only logged.
    void OpenLink();

    QAction* FDownloadAction = nullptr;
    QAction* FInstallAction = nullptr;
    bool FExecutable = false;
    std::string FVersion;
    std::string FLink;
    std::string FLocalFile;
};

class TFrameBrelvo3ChangeLog : public TCustomBrelvo3DocumentFrame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3ChangeLog, TCustomBrelvo3DocumentFrame> {
        const TBrelvo3FrameTableClass* MainTableClass() const override {
            return &TBrelvo3ChangeLogTable::Class();
        }
        bool ShowsBottomTable() const override { return true; }
        // "%s Upgrade available" with the product name.
        std::string FrameCaption() const override;
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentFrame::TCustomBrelvo3DocumentFrame;

    // The product name of the running executable ("Brelvo" when it cannot be read), read once.
    static std::string FProductName;
    // The last check's result, written by the window before it opens the screen.
    static std::string Version;
    static std::string Changes;
    static std::string Link;

    TBrelvo3ChangeLogTable* GetVersionTable() const {
        return static_cast<TBrelvo3ChangeLogTable*>(MainTable());
    }
    void SetParent(QWidget* parent) override;

protected:
    void SetupTable(TBrelvo3FrameTable& table) override;
};

void InitializeBrelvo3UIFrameChangeLog();
void FinalizeBrelvo3UIFrameChangeLog();
