#pragma once
// The custom-drawn list control every screen is built from: a header line (a large number, a
// caption and clickable actions), then categories with caption lines, column captions and rows.
//
// A screen fills it like this (always inside BeginUpdate/EndUpdate, which lays out once):
//
//   table.BeginUpdate();
//   table.Header().SetText("Accounts");  table.Header().SetShow(true);
//   table.Header().ClearActions();        table.Header().AddAction(addAction);
//   table.Headers().Clear();
//   table.Headers().AddHeader("Account", ColumnWidthFill, haLeft);
//   table.Headers().AddHeader("New", ColumnWidthFit, haRight);
//   table.Data().Clear();
//   TBrelvo3TableDataCategory* category = table.Data().AddCategory("E-mail addresses");
//   category->SetOpened(true);
//   TBrelvo3TableDataEntry* row = category->AddEntry();
//   row->Items().Assign({"me@example.com", "3"});  row->Tag = 0;
//   table.EndUpdate();
//
// Clicks reach the screen through PerformEntryClick / PerformEntryColumnClick (override them) or
// OnEntryClick; header actions run their QAction. Arrow keys move the keyboard focus over the
// header line, captions and rows; Return and Space do nothing.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.Table.Consts.h"
#include "Brelvo3.UI.Controls.Table.Data.h"
#include "Brelvo3.UI.Controls.Table.Graphics.h"

#include <QAction>
#include <QMetaObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class TBrelvo3Table;

// Marks the Close action of a frame's table; the header line lists it only when the design record
// allows it (no built-in style does).
class TDefaultCloseAction : public QAction {
    Q_OBJECT

public:
    using QAction::QAction;
};

// The table's header line: number, text and visibility (kept in the table's runtime record) and
// the actions, which belong to the screen.
class TBrelvo3TableHeader {
public:
    explicit TBrelvo3TableHeader(TBrelvo3Table& table) : FTable(table) {}
    ~TBrelvo3TableHeader();
    TBrelvo3TableHeader(const TBrelvo3TableHeader&) = delete;
    TBrelvo3TableHeader& operator=(const TBrelvo3TableHeader&) = delete;

    void SetNumber(const std::string& text);
    void SetText(const std::string& text);
    // The caption `text` + `end`; where the line is too narrow, `text` is cut first and `end`
    // stays whole as long as it fits at all.
    void SetText(const std::string& text, const std::string& end);
    void SetShow(bool value);
    const std::string& Number() const;
    const std::string& Text() const;
    bool Show() const;
    // The header line's tooltip where no cut text is under the pointer; empty: none.
    void SetHint(std::string hint) { FHint = std::move(hint); }
    const std::string& Hint() const { return FHint; }

    // Appends the action and follows its changes; returns its index, or -1 for a Close action
    // that the design record does not allow.
    int32_t AddAction(QAction* action);
    // Executes the action at `index` (a drop-down action opens its menu at the last pointer
    // position). Raises std::out_of_range for an index outside the list.
    void RunAction(int32_t index);
    // Forgets every action (the actions survive) without a notification.
    void ClearActions();
    void DoActionChanged();

    const TBrelvo3TableActionList& Actions() const { return FActions; }
    TBrelvo3Table& Table() const { return FTable; }

private:
    TBrelvo3Table& FTable;
    TBrelvo3TableActionList FActions;
    std::vector<QMetaObject::Connection> FActionLinks;
    std::string FHint;
};

class TBrelvo3Table : public TCustomBrelvoBGRAControl, public IBrelvo3TableSizeChangeInterface {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    explicit TBrelvo3Table(QWidget* parent = nullptr);
    // For descendants with their own class descriptor (the frame table).
    TBrelvo3Table(const TCustomBrelvoBGRAControlClass& controlClass, QWidget* parent);
    ~TBrelvo3Table() override;

    TBrelvo3TableHeader& Header() { return *FHeader; }
    TBrelvo3TableHeaderList& Headers() { return *FHeaders; }
    TBrelvo3TableData& Data() { return *FData; }
    TBrelvo3TableBitmapCreator& Renderer() const;

    const TBrelvoTableDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetDesignSettings(const TBrelvoTableDesignSettings& settings);
    TBrelvoTableRuntimeSettings& RuntimeSettings() { return FRuntimeSettings; }

    bool RowExpanding() const { return FRuntimeSettings.RowExpanding; }
    void SetRowExpanding(bool value);
    bool ColumnSpanning() const { return FRuntimeSettings.ColumnSpanning; }
    void SetColumnSpanning(bool value);
    void SetCheckboxCheckedText(const std::string& text);
    void SetCheckboxUncheckedText(const std::string& text);

    // Bulk changes: data changes inside neither lay out nor repaint; EndUpdate does both once.
    // Does not nest.
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate();
    bool Updating() const { return FUpdating; }

    void DoDataChanged(TBrelvo3TableDataType kind);
    void DoCategoryChanged(int32_t index, TBrelvo3TableDataCategory* category);
    void DoEntryChanged(int32_t categoryIndex, TBrelvo3TableDataCategory* category,
                        int32_t entryIndex, TBrelvo3TableDataEntry* entry);
    void DoTableSizeChanged() override;

    // Marks the layout and the drawing invalid and repaints.
    void InvalidateData();
    // Lays out, adopts the content height (a table not aligned to its parent's client area takes
    // it as its own height) and repaints.
    void CalculateHeight();
    // The two-line summary under a wheel.
    void SetAsWheelBottomTwoLiner(const std::string& title, const std::string& firstLabel,
                                  const std::string& secondLabel, const std::string& firstValue,
                                  const std::string& secondValue);
    // Scrolls the table's own bar, or else the surrounding scroll box, as little as shows the
    // content rows [top, bottom) (device pixels; the top wins when they do not fit).
    void MakeVisible(int32_t top, int32_t bottom = -1);
    // The view follows the keyboard focus.
    void MakeFocusVisible();
    // The focus onto the list's first place that shows it, the list scrolled to its top (a
    // screen opened anew).
    void FocusFirstPlace();
    // The focused place.
    TBrelvoTableSelection FocusPlace() const;
    // The table's own scroll position (logical pixels; 0 without a shown bar), and setting it,
    // clamped to the bar's range.
    int ScrollPosition() const;
    void SetScrollPosition(int position);

    void AssignRuntimeProperties() override;
    void InvalidateBaseBitmap() override;

    // Pixels at 96 pixels per inch added below the content.
    int32_t ExtraHeight = 0;

    std::function<void(int32_t, TBrelvo3TableDataCategory*)> OnCategoryChanged;
    std::function<void(TBrelvo3TableDataType)> OnDataChanged;
    std::function<void(int32_t, TBrelvo3TableDataCategory*, int32_t, TBrelvo3TableDataEntry*)>
        OnEntryChanged;
    std::function<void(TBrelvo3TableDataEntry*)> OnEntryClick;
    std::function<void(TBrelvo3TableDataEntry*)> OnEntryIconClick;

    // Renderer (device) pixels per widget pixel.
    double RendererScale() const { return DevicePixelRatio(); }

    // The last pointer position over the table, in global coordinates.
    QPoint LastMousePosition() const { return FLastMousePosition; }

protected:
    virtual void PerformEntryClick(TBrelvo3TableDataEntry* entry);
    // x in the control, y in content coordinates, both in device pixels like the layout.
    virtual void PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column, int32_t x,
                                         int32_t y);
    virtual void PerformEntryIconClick(TBrelvo3TableDataEntry* entry);

    void DoScroll(TScrollCode scrollCode, int& scrollPos) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Construct();
    // The screen's hint for the row or header line at (x, y), device pixels; empty: none.
    std::string HintAt(int32_t x, int32_t y) const;
    // Whether the renderer marks `selection` when it has the focus.
    bool FocusMarkShown(const TBrelvoTableSelection& selection) const;
    // Moves `selection` by an arrow key past the places that show no mark (the header line, a
    // hidden caption, an icon drawn without a frame); false, and nothing changed, when no marked
    // place lies that way. Never opens or closes a group that a click could not.
    bool StepFocus(int key, TBrelvoTableSelection& selection);
    // The focus where it shows, and a Tab stop only when there is a place to show it.
    void KeepFocusShown();
    // A hover mark moves to what lies under the pointer now; with `contentReplaced`, a mark the
    // pointer is not over any more goes (it would stand for another field); otherwise it stays.
    void FollowPointer(bool contentReplaced);
    // A key shows where the focus is: the hover mark goes until the pointer moves again.
    void DropHover();
    // The rectangle (widget coordinates) of the field whose tooltip is shown for (x, y),
    // device pixels: the header line, a caption or a row.
    QRect ToolTipSpot(int32_t x, int32_t y) const;

    TBrelvoTableDesignSettings FDesignSettings;
    TBrelvoTableRuntimeSettings FRuntimeSettings;
    std::unique_ptr<TBrelvo3TableData> FData;
    std::unique_ptr<TBrelvo3TableHeaderList> FHeaders;
    std::unique_ptr<TBrelvo3TableHeader> FHeader;
    bool FUpdating = false;
    bool FBaseInvalid = true;
    // The renderer holds FDesignSettings (it laid out with them when they were handed over).
    bool FRendererHasDesign = false;
    // Focus taken by a click: its mark waits for the first key, so a list opened or clicked
    // with the mouse shows only what the pointer marks.
    bool FFocusMarkHidden = false;
    QPoint FLastMousePosition;
};
