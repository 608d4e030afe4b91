/*
 * Implements a custom-drawn list control with a header line of number, caption and actions. The
 * header keeps no copies: its values live in the table's runtime settings record, and each real
 * change goes through the table's DoDataChanged. Outside a BeginUpdate/EndUpdate bracket,
 * DoDataChanged invalidates, lays out and re-checks the hover mark. Before each Update the table
 * hands the bitmap renderer its data, column headers, settings, device pixel ratio, viewport and
 * scroll offset. Mouse, key, focus and tooltip events are turned into device pixels and resolved
 * into selections by the renderer. Arrow keys skip places that show no mark, and KeepFocusShown
 * moves a focus whose place has gone.
 */
#include "Brelvo3.UI.Controls.Table.h"

#include "Brelvo3.UI.Controls.Table.Types.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.TextFit.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableHeader

TBrelvo3TableHeader::~TBrelvo3TableHeader() {
    // The links use the table as their context object, and the table resets the header while it
    // still lives, so without this an action's changed signal could reach a destroyed header.
    for (const QMetaObject::Connection& link : FActionLinks)
        QObject::disconnect(link);
}

// The getters read the table's runtime record, which the renderer receives whole through
// SetRuntimeSettings; the header itself stores only the hint and the actions.
const std::string& TBrelvo3TableHeader::Number() const {
    return FTable.RuntimeSettings().Header.Number;
}

const std::string& TBrelvo3TableHeader::Text() const {
    return FTable.RuntimeSettings().Header.Text;
}

bool TBrelvo3TableHeader::Show() const {
    return FTable.RuntimeSettings().Header.Show;
}

// Each setter returns early on an unchanged value, so assigning the same value again causes no
// layout and no OnDataChanged.
void TBrelvo3TableHeader::SetNumber(const std::string& text) {
    std::string& number = FTable.RuntimeSettings().Header.Number;
    if (number == text)
        return;
    number = text;
    FTable.DoDataChanged(tdtHeaderNumber);
}

void TBrelvo3TableHeader::SetText(const std::string& text) {
    SetText(text, std::string());
}

void TBrelvo3TableHeader::SetText(const std::string& text, const std::string& end) {
    TBrelvoTableHeaderRuntimeSettings& header = FTable.RuntimeSettings().Header;
    // Skips only when the stored caption equals text + end and the kept tail has the same length:
    // "Inbox " + "(3)" against a stored "Inbox (3)" with TextKeptEnd 3 returns, while "Inbox (" +
    // "3)" is stored anew, because the renderer would keep a different tail whole.
    if (header.TextKeptEnd == end.size() && header.Text.size() == text.size() + end.size() &&
        header.Text.compare(0, text.size(), text) == 0 &&
        header.Text.compare(text.size(), end.size(), end) == 0)
        return;
    header.Text = text + end;
    // The tail length tells the renderer how many trailing characters to keep when the caption is
    // cut; the one-argument SetText stores 0.
    header.TextKeptEnd = end.size();
    FTable.DoDataChanged(tdtHeaderText);
}

void TBrelvo3TableHeader::SetShow(bool value) {
    bool& show = FTable.RuntimeSettings().Header.Show;
    if (show == value)
        return;
    show = value;
    FTable.DoDataChanged(tdtHeaderShow);
}

int32_t TBrelvo3TableHeader::AddAction(QAction* action) {
    if (!action)
        return -1;
    // A refused Close action gets no link and no index, and the list is not touched.
    if (!FTable.DesignSettings().AllowDefaultCloseAction &&
        qobject_cast<TDefaultCloseAction*>(action))
        return -1;
    // Caption, check state, enabled state and visibility changes all arrive as `changed`.
    FActionLinks.push_back(
        QObject::connect(action, &QAction::changed, &FTable, [this] { DoActionChanged(); }));
    // The returned index is the position just appended; it is the Entry a tskHeader hit carries
    // and the index RunAction takes.
    FActions.append(action);
    // The runtime record is re-pointed at the action list before the change notice lays out with
    // it.
    FTable.AssignRuntimeProperties();
    FTable.DoDataChanged(tdtHeaderActions);
    return static_cast<int32_t>(FActions.size()) - 1;
}

void TBrelvo3TableHeader::RunAction(int32_t index) {
    // Out-of-range indices throw. An entry whose data() is null is skipped without error.
    if (index < 0 || index >= FActions.size())
        throw std::out_of_range("action index out of bounds");
    QAction* action = FActions[index].data();
    if (!action)
        return;
    // A drop-down action opens at the global position of the last pointer move or release over the
    // table; every other action is triggered.
    if (auto* dropDown = qobject_cast<TBrelvo3DropDownMenuAction*>(action)) {
        dropDown->PopupPosition = FTable.LastMousePosition();
        dropDown->Execute();
        return;
    }
    action->trigger();
}

// The links go first, so no changed signal reaches DoActionChanged while the list empties. No
// DoDataChanged is sent, so layout waits for the next change or EndUpdate.
void TBrelvo3TableHeader::ClearActions() {
    for (const QMetaObject::Connection& link : FActionLinks)
        QObject::disconnect(link);
    FActionLinks.clear();
    FActions.clear();
    FTable.AssignRuntimeProperties();
}

// Any change of an action lays out again, since the header line's content and the places the focus
// can take may change.
void TBrelvo3TableHeader::DoActionChanged() {
    FTable.DoDataChanged(tdtHeaderActions);
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3Table

const TCustomBrelvoBGRAControlClass& TBrelvo3Table::Class() {
    // One descriptor for every plain table, built on first use; it names
    // TBrelvo3TableBitmapCreator as the renderer that Renderer casts back to.
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3TableBitmapCreator, true, TBrelvo3Table>
        descriptor;
    return descriptor;
}

TBrelvo3Table::TBrelvo3Table(QWidget* parent) : TBrelvo3Table(Class(), parent) {}

TBrelvo3Table::TBrelvo3Table(const TCustomBrelvoBGRAControlClass& controlClass, QWidget* parent)
    : TCustomBrelvoBGRAControl(controlClass, parent) {
    Construct();
}

void TBrelvo3Table::Construct() {
    // Move events then arrive without a pressed button, which the hover mark needs.
    setMouseTracking(true);
    FData = std::make_unique<TBrelvo3TableData>();
    FData->Owner = this;
    // The data object reports through these callbacks; they capture this, and the table frees
    // FData in its destructor, so they are not called after the table is gone.
    FData->OnCategoryChanged = [this](int32_t index, TBrelvo3TableDataCategory* category) {
        DoCategoryChanged(index, category);
    };
    FData->OnDataChanged = [this](TBrelvo3TableDataType kind) { DoDataChanged(kind); };
    FData->OnEntryChanged = [this](int32_t ci, TBrelvo3TableDataCategory* c, int32_t ei,
                                   TBrelvo3TableDataEntry* e) { DoEntryChanged(ci, c, ei, e); };
    FHeader = std::make_unique<TBrelvo3TableHeader>(*this);
    FHeaders = std::make_unique<TBrelvo3TableHeaderList>();
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    renderer.SetData(FData.get());
    renderer.SetHeaders(FHeaders.get());
    // The start focus is the header line with Entry -1, which FocusMarkShown never marks, so
    // KeepFocusShown moves it to the first marked place on its first run.
    renderer.FocusSelection = {tskHeader, -1, -1, 0};
}

TBrelvo3Table::~TBrelvo3Table() {
    // FDestroying stops painting, key handling and FollowPointer during teardown. The renderer is
    // detached from data and headers before they are freed, and the header goes first so its links
    // are cut while the data still exists.
    FDestroying = true;
    Renderer().SetData(nullptr);
    Renderer().SetHeaders(nullptr);
    FHeader.reset();
    FData.reset();
    FHeaders.reset();
}

TBrelvo3TableBitmapCreator& TBrelvo3Table::Renderer() const {
    // The cast holds only because the class descriptor names this renderer class; a descendant's
    // descriptor must name it or a subclass.
    return *static_cast<TBrelvo3TableBitmapCreator*>(BitmapCreator());
}

void TBrelvo3Table::SetDesignSettings(const TBrelvoTableDesignSettings& settings) {
    FDesignSettings = settings;
    // Marks that the renderer already holds this record, so CalculateHeight does not hand it over
    // again, which would lay out once more.
    FRendererHasDesign = true;
    Renderer().SetDesignSettings(FDesignSettings);
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3Table::SetRowExpanding(bool value) {
    if (value == FRuntimeSettings.RowExpanding)
        return;
    // Row expanding changes row heights, so the renderer's rectangles are dropped too; column
    // spanning below only redraws.
    FRuntimeSettings.RowExpanding = value;
    InvalidateBaseBitmap();
    InvalidateData();
    update();
}

void TBrelvo3Table::SetColumnSpanning(bool value) {
    if (value == FRuntimeSettings.ColumnSpanning)
        return;
    FRuntimeSettings.ColumnSpanning = value;
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3Table::SetCheckboxCheckedText(const std::string& text) {
    // Only stored; it reaches the renderer with the next AssignRuntimeProperties or
    // CalculateHeight, and no repaint is requested.
    FRuntimeSettings.CheckboxCheckedText = text;
}

void TBrelvo3Table::SetCheckboxUncheckedText(const std::string& text) {
    FRuntimeSettings.CheckboxUncheckedText = text;
}

void TBrelvo3Table::EndUpdate() {
    // Resets the flag rather than counting, so the first EndUpdate ends any outer bracket as well;
    // it then does once what every suppressed DoDataChanged skipped.
    FUpdating = false;
    InvalidateData();
    CalculateHeight();
    FollowPointer(true);
}

void TBrelvo3Table::DoDataChanged(TBrelvo3TableDataType kind) {
    // Inside a bracket only the screen's handler hears of the change; new content may put another
    // field under a resting pointer, hence FollowPointer(true).
    if (!FUpdating) {
        InvalidateData();
        CalculateHeight();
        FollowPointer(true);
    }
    if (OnDataChanged)
        OnDataChanged(kind);
}

// Category and entry notices only pass on to the screen's handlers; they cause no layout here.
void TBrelvo3Table::DoCategoryChanged(int32_t index, TBrelvo3TableDataCategory* category) {
    if (OnCategoryChanged)
        OnCategoryChanged(index, category);
}

void TBrelvo3Table::DoEntryChanged(int32_t categoryIndex, TBrelvo3TableDataCategory* category,
                                   int32_t entryIndex, TBrelvo3TableDataEntry* entry) {
    if (OnEntryChanged)
        OnEntryChanged(categoryIndex, category, entryIndex, entry);
}

void TBrelvo3Table::DoTableSizeChanged() {
    // Suppressed inside a bracket like data changes; EndUpdate lays out anyway.
    if (FUpdating)
        return;
    CalculateHeight();
    // A group opened or closed: the same fields, moved under a pointer that may rest.
    FollowPointer(false);
}

void TBrelvo3Table::InvalidateData() {
    // Goes through the override below, so the next paint asks the renderer for a full redraw.
    InvalidateBaseBitmap();
    Renderer().InvalidateRectangles();
    update();
}

void TBrelvo3Table::InvalidateBaseBitmap() {
    // Consumed by the next paintEvent, which passes it to the renderer's Update and clears it.
    FBaseInvalid = true;
    TCustomBrelvoBGRAControl::InvalidateBaseBitmap();
}

void TBrelvo3Table::CalculateHeight() {
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    // Handing the record over lays out; GetControlHeight lays out once more below.
    if (!FRendererHasDesign) {
        renderer.SetDesignSettings(FDesignSettings);
        FRendererHasDesign = true;
    }
    renderer.SetRuntimeSettings(FRuntimeSettings);
    // The layout needs the width; the content height follows from it.
    renderer.SetDevicePixelRatio(DevicePixelRatio());
    // Only the width is new; the height passed is the renderer's own, since the content height is
    // what is being computed.
    renderer.SetControl(LayerSize().width(), renderer.Height());
    const int32_t h = renderer.GetControlHeight();
    // ExtraHeight is scaled from 96 pixels per inch to the screen: 8 at 144 pixels per inch gives
    // NearestInt(12.0) = 12 device pixels.
    const int32_t extra = NearestInt(ExtraHeight * ScreenPixelsPerInchY() / 96.0);
    FContentHeight = h + extra; // device pixels
    // A client-aligned table keeps the height its parent gives and scrolls. Any other table takes
    // the content height in logical pixels, rounded up: 301 at ratio 1.5 gives 200.67, so 201. The
    // 1e-9 keeps an exact 300 / 1.5 from rounding up to 201 through float error.
    if (Align() != alClient)
        SetBounds(x(), y(), width(),
                  static_cast<int>(std::ceil(FContentHeight / DevicePixelRatio() - 1e-9)));
    // The scroll range follows the new height before KeepFocusShown, which may move the focus off
    // a place that vanished.
    UpdateScrollbar();
    KeepFocusShown();
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3Table::SetAsWheelBottomTwoLiner(const std::string& title,
                                             const std::string& firstLabel,
                                             const std::string& secondLabel,
                                             const std::string& firstValue,
                                             const std::string& secondValue) {
    // Runs without BeginUpdate, so these header changes lay out as they come; the closing pair
    // lays out once more with the final rows.
    FHeader->SetText(title);
    FHeader->SetShow(true);
    FHeaders->Clear();
    FHeaders->AddHeader("", ColumnWidthFit, haLeft);
    FHeaders->AddHeader("", ColumnWidthFit, haRight);
    FData->Clear();
    // The title is both the header text and the category's name. The category is open, cannot
    // close, and hides its caption and column captions, so only the two rows show.
    try {
        TBrelvo3TableDataCategory* category = FData->AddCategory(title);
        category->Kind = tckEntries;
        category->SetShowHeaders(false);
        category->SetShowCategoryCaption(false);
        category->SetCollapsible(false);
        category->SetOpened(true);
        // Quoted, so blanks and commas stay inside the label and the value.
        category->AddEntry()->Items().SetCommaText("\"" + firstLabel + "\",\"" + firstValue + "\"");
        category->AddEntry()->Items().SetCommaText("\"" + secondLabel + "\",\"" + secondValue +
                                                   "\"");
    } catch (...) {
        // On failure the table is still laid out with whatever was built before the exception goes
        // on, so the next paint does not use rectangles laid out for the cleared data.
        InvalidateData();
        CalculateHeight();
        throw;
    }
    InvalidateData();
    CalculateHeight();
}

namespace {

// The position that shows [top, bottom) of a view `view` high, moved as little as possible from
// `position`; the top wins when the field is taller than the view.
int FollowPosition(int position, int view, int top, int bottom) {
    // With position 100 and view 200, the field [250, 320) ends past 300, so position becomes 120;
    // the field [90, 400), taller than the view, first gives 200, then its top 90 wins.
    if (bottom > position + view)
        position = bottom - view;
    if (top < position)
        position = top;
    return position;
}

} // namespace

void TBrelvo3Table::MakeVisible(int32_t top, int32_t bottom) {
    const double ratio = DevicePixelRatio();
    // The default bottom of -1 becomes top through max, so only the top is brought into view. Top
    // floors and bottom ceils, so partly covered pixels count: at ratio 1.5, device 151 and 302
    // give 100 and 202.
    const int logicalTop = static_cast<int>(std::floor(top / ratio));
    const int logicalBottom =
        std::max(logicalTop, static_cast<int>(std::ceil(std::max(top, bottom) / ratio - 1e-9)));
    if (QScrollBar* bar = ScrollBar(); bar && !bar->isHidden()) {
        // Whole above the button bar's band, not merely inside the table.
        int position =
            std::clamp(FollowPosition(bar->value(), ScrollViewHeight(), logicalTop, logicalBottom),
                       bar->minimum(), bar->maximum());
        // Unchanged: the renderer's offset and containers stay as they are.
        if (position == bar->value())
            return;
        // DoScroll updates the renderer's scroll offset and containers for the new position; the
        // bar then shows it.
        DoScroll(scPosition, position);
        bar->setValue(position);
        return;
    }
    // Inside a scroll box: the box's content holds the table somewhere below its top.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* box = qobject_cast<QScrollArea*>(w);
        if (!box || !box->widget() || !box->widget()->isAncestorOf(this))
            continue;
        const int offset = mapTo(box->widget(), QPoint(0, 0)).y();
        QScrollBar* bar = box->verticalScrollBar();
        // QScrollBar::setValue bounds the value to its range itself, so no clamp is needed here.
        bar->setValue(FollowPosition(bar->value(), box->viewport()->height(), offset + logicalTop,
                                     offset + logicalBottom));
        return;
    }
}

void TBrelvo3Table::MakeFocusVisible() {
    // The top comes from the renderer's focused top offset, the bottom from the focused bounds.
    const TRect bounds = Renderer().GetFocusedBounds();
    MakeVisible(Renderer().GetFocusedTopOffset(), bounds.Bottom);
}

void TBrelvo3Table::FocusFirstPlace() {
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    // The header place with Entry -1 shows no mark, so KeepFocusShown steps down to the first
    // marked place, or takes the table out of the Tab chain when there is none.
    renderer.FocusSelection = {tskHeader, -1, -1, 0};
    KeepFocusShown();
    // From the top, so the header line above the first place shows too.
    SetScrollPosition(0);
    update();
}

TBrelvoTableSelection TBrelvo3Table::FocusPlace() const {
    return Renderer().FocusSelection;
}

int TBrelvo3Table::ScrollPosition() const {
    const QScrollBar* bar = ScrollBar();
    return bar && !bar->isHidden() ? bar->value() : 0;
}

void TBrelvo3Table::SetScrollPosition(int position) {
    QScrollBar* bar = ScrollBar();
    if (!bar || bar->isHidden())
        return;
    // Clamped, and an unchanged position returns before DoScroll, like MakeVisible.
    position = std::clamp(position, bar->minimum(), bar->maximum());
    if (position == bar->value())
        return;
    DoScroll(scPosition, position);
    bar->setValue(position);
}

void TBrelvo3Table::AssignRuntimeProperties() {
    // The record points into the header's own list. The record is handed to the renderer on each
    // call; the scroll offset is read only when the control has a bar.
    FRuntimeSettings.Header.Actions = &FHeader->Actions();
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    renderer.SetRuntimeSettings(FRuntimeSettings);
    if (ScrollBar())
        renderer.ScrollOffset = LayerScrollOffset();
}

void TBrelvo3Table::DoScroll(TScrollCode scrollCode, int& scrollPos) {
    TCustomBrelvoBGRAControl::DoScroll(scrollCode, scrollPos);
    // The renderer scrolls in device pixels: position 100 at ratio 1.25 gives 125.
    Renderer().ScrollOffset = NearestInt(scrollPos * DevicePixelRatio());
    Renderer().MoveContainers();
}

void TBrelvo3Table::paintEvent(QPaintEvent* event) {
    if (width() == 0 || height() == 0 || FDestroying)
        return;
    // Order matters: settings first, then size and viewport from the exposed area, then Update
    // with the pending full-redraw flag, then drawing.
    AssignRuntimeProperties();
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    const double ratio = DevicePixelRatio();
    const QRect exposed = event->rect().intersected(rect());
    if (exposed.isEmpty())
        return;
    // The view is the visible part of the table (inside a scroll box the box's window), so the
    // layers keep their size while the box scrolls and exposes only strips of it.
    const QRect visible = visibleRegion().boundingRect();
    // When the exposed rectangle lies inside the visible part's bounds, the whole visible part is
    // rendered, so the layers keep one size; otherwise only the exposed part is.
    const QRect area = visible.contains(exposed) ? visible : exposed;
    const int32_t deviceTop = static_cast<int32_t>(std::floor(area.top() * ratio));
    // QRect::bottom is inclusive, hence + 1: logical rows 0 to 99 at ratio 1.5 give device rows 0
    // to 150.
    const int32_t deviceBottom = static_cast<int32_t>(std::ceil((area.bottom() + 1) * ratio));
    renderer.SetDevicePixelRatio(ratio);
    const QSize layerSize = LayerSize();
    renderer.SetControl(layerSize.width(), layerSize.height());
    // The viewport's top is in content coordinates (band top plus scroll offset); its height is
    // the band's height in device pixels.
    renderer.SetViewport(deviceTop + LayerScrollOffset(), deviceBottom - deviceTop);
    // A mark hidden since a mouse click is not drawn even while the table has focus.
    renderer.SetFocused(hasFocus() && !FFocusMarkHidden);
    renderer.SetHovered(Hovered());
    renderer.Update(FBaseInvalid);
    FBaseInvalid = false;
    QPainter canvas(this);
    // The band may be larger than the exposed part; the clip keeps drawing to what Qt asked for.
    canvas.setClipRect(exposed);
    const QPointF at(0, deviceTop / ratio);
    if (renderer.OverlayEmpty()) {
        // Nothing over the rows: the band's part goes straight to the window, sparing a copy
        // and, at a first paint, the fresh memory of a combined layer.
        renderer.EndCanvases();
        const QRect source = renderer.BandViewRect();
        if (!renderer.Bitmap().isNull())
            canvas.drawImage(QRectF(at, QSizeF(source.size()) / ratio), renderer.Bitmap(), source);
        return;
    }
    // With something over the rows, the renderer merges band and overlay into one image, drawn at
    // the band's logical top.
    renderer.CombineView();
    canvas.drawImage(at, renderer.CombinedBitmap());
}

bool TBrelvo3Table::event(QEvent* event) {
    // Any key shows where the focus is, Tab too (it may come back to this list).
    if (event->type() == QEvent::KeyPress && FFocusMarkHidden) {
        // Clearing the flag here shows the mark for any key, also ones keyPressEvent leaves alone.
        FFocusMarkHidden = false;
        update();
    }
    // A text cut with an ellipsis shows whole where the pointer rests on it; elsewhere the
    // screen's hint for the row or the header line.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The pointer is turned into device pixels; cut text under it wins over the screen's hint.
        const QPoint p = DevicePoint(help->pos());
        std::string text = Renderer().CutTextAt(p.x(), p.y());
        if (text.empty())
            text = HintAt(p.x(), p.y());
        if (text.empty()) {
            // A spot without a tip: the tip of the spot before must not stay over it.
            QToolTip::hideText();
            event->ignore();
            // Returning true while ignoring the event keeps the base class from showing the
            // widget's own tooltip.
            return true;
        }
        // Bound to its field: the tip goes once the pointer leaves it, also over the tip.
        QToolTip::showText(help->globalPos(), ToolTipText(text), this, ToolTipSpot(p.x(), p.y()));
        return true;
    }
    return TCustomBrelvoBGRAControl::event(event);
}

QRect TBrelvo3Table::ToolTipSpot(int32_t x, int32_t y) const {
    const TBrelvo3TableBitmapCreator& renderer = Renderer();
    TRect spot;
    const TRect& header = renderer.HeaderRect;
    // The header band wins when shown. Otherwise a caption or row rectangle is taken from the
    // renderer's per-category lists; a -1 index turns into a huge size_t and fails the bounds
    // checks.
    if (FRuntimeSettings.Header.Show && y >= header.Top && y < header.Bottom) {
        spot = header;
    } else {
        const TBrelvoTableSelection hit = renderer.GetFieldAtMousePosition(x, y);
        const size_t c = static_cast<size_t>(hit.Category);
        if (hit.Kind == tskCategory && c < renderer.CaptionFocusRects.size())
            spot = renderer.CaptionFocusRects[c];
        else if (hit.Kind == tskEntry && c < renderer.EntryRects.size() && hit.Entry >= 0 &&
                 static_cast<size_t>(hit.Entry) < renderer.EntryRects[c].size())
            spot = renderer.EntryRects[c][hit.Entry];
    }
    // An empty rectangle comes back null, and the tip is then not bound to an area.
    if (spot.Right <= spot.Left || spot.Bottom <= spot.Top)
        return {};
    // Content to widget coordinates, the partly covered pixels included.
    const double ratio = DevicePixelRatio();
    const int32_t scroll = LayerScrollOffset();
    // Left and top floor, right and bottom ceil, then QRect's inclusive corner takes one off: Left
    // 10, Right 31 at ratio 2 give 5 and 16, so the right edge is 15; Top 300 with scroll 100
    // gives 100.
    const int left = static_cast<int>(std::floor(spot.Left / ratio));
    const int top = static_cast<int>(std::floor((spot.Top - scroll) / ratio));
    const int right = static_cast<int>(std::ceil(spot.Right / ratio));
    const int bottom = static_cast<int>(std::ceil((spot.Bottom - scroll) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::string TBrelvo3Table::HintAt(int32_t x, int32_t y) const {
    const TBrelvo3TableBitmapCreator& renderer = Renderer();
    const TRect& header = renderer.HeaderRect;
    // The header hint covers the whole line. Only rows have hints; captions and icons give none.
    if (FRuntimeSettings.Header.Show && y >= header.Top && y < header.Bottom)
        return FHeader->Hint();
    const TBrelvoTableSelection hit = renderer.GetFieldAtMousePosition(x, y);
    if (hit.Kind != tskEntry || hit.Category < 0 || hit.Category >= FData->Count())
        return {};
    const TBrelvo3TableDataCategory* category = FData->GetCategory(hit.Category);
    return hit.Entry >= 0 && hit.Entry < category->Count() ? category->GetEntry(hit.Entry)->Hint
                                                           : std::string();
}

void TBrelvo3Table::mouseMoveEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseMoveEvent(event);
    // Kept for RunAction's drop-down menus; the repaint below happens only when the field under
    // the pointer changes.
    FLastMousePosition = event->globalPosition().toPoint();
    const QPoint p = DevicePoint(event->position());
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    const TBrelvoTableSelection hit = renderer.GetFieldAtMousePosition(p.x(), p.y());
    if (!renderer.HoverSelection.SameAs(hit)) {
        renderer.HoverSelection = hit;
        update();
    }
}

void TBrelvo3Table::mouseReleaseEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseReleaseEvent(event);
    FLastMousePosition = event->globalPosition().toPoint();
    const QPoint p = DevicePoint(event->position());
    // A click acts on release, at the release position; a header hit's Entry is the action index,
    // and RunAction throws if it is out of range.
    const TBrelvoTableSelection hit = Renderer().GetFieldAtMousePosition(p.x(), p.y());
    switch (hit.Kind) {
    case tskHeader:
        FHeader->RunAction(hit.Entry);
        break;
    case tskCategory: {
        TBrelvo3TableDataCategory* category = FData->GetCategory(hit.Category);
        // Caption clicks open or close only collapsible groups.
        if (category->Collapsible())
            category->SetOpened(!category->Opened());
        break;
    }
    case tskEntry: {
        TBrelvo3TableDataEntry* entry = FData->GetCategory(hit.Category)->GetEntry(hit.Entry);
        // The entry hook runs before the column hook, which runs only when the hit carries a
        // column of 0 or more.
        PerformEntryClick(entry);
        if (hit.Column >= 0)
            PerformEntryColumnClick(entry, hit.Column, p.x(), p.y());
        break;
    }
    case tskEntryIcon:
        PerformEntryIconClick(FData->GetCategory(hit.Category)->GetEntry(hit.Entry));
        break;
    default:
        break;
    }
}

void TBrelvo3Table::keyPressEvent(QKeyEvent* event) {
    TCustomBrelvoBGRAControl::keyPressEvent(event);
    // The base class runs first and may start teardown; nothing after it touches the renderer
    // then.
    if (FDestroying)
        return;
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    TBrelvoTableSelection moved = renderer.FocusSelection;
    const int key = event->key();
    // Arrow keys drop the hover mark, so only the focus mark shows.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
        DropHover();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (StepFocus(key, moved)) {
            renderer.FocusSelection = moved;
            update();
        }
        // Left and Right are always accepted, even without a move.
        event->accept();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (StepFocus(key, moved)) {
            renderer.FocusSelection = moved;
            event->accept();
            update();
        } else {
            // Up at the first place still brings the header line into view.
            if (key == Qt::Key_Up && FocusMarkShown(renderer.FocusSelection))
                MakeVisible(0, renderer.GetFocusedBounds().Bottom);
            // Ignored, so the key goes on to the parent widget; the return skips MakeFocusVisible.
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    // Every key except an unmoved Up or Down ends here, so the view follows the focus.
    MakeFocusVisible();
}

void TBrelvo3Table::focusInEvent(QFocusEvent* event) {
    // Runs first, so the focus rests on a shown place before the base class and the scroll below
    // use it.
    KeepFocusShown();
    // The window coming back or a pop-up closing leave the mark as it was.
    if (event->reason() == Qt::MouseFocusReason)
        FFocusMarkHidden = true;
    else if (event->reason() != Qt::ActiveWindowFocusReason &&
             event->reason() != Qt::PopupFocusReason)
        FFocusMarkHidden = false;
    const bool byKey =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Tab and Backtab drop the hover mark and, after the base class, bring the focused place into
    // view.
    if (byKey)
        DropHover();
    TCustomBrelvoBGRAControl::focusInEvent(event);
    if (byKey)
        MakeFocusVisible();
}

void TBrelvo3Table::showEvent(QShowEvent* event) {
    TCustomBrelvoBGRAControl::showEvent(event);
    // Shown again (a screen gone back to, reused for another account): the mark left from
    // before stands for nothing the pointer is on.
    FollowPointer(true);
}

void TBrelvo3Table::FollowPointer(bool contentReplaced) {
    if (FDestroying)
        return;
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    // Without a mark there is nothing to correct: the pointer's next move marks what it is on.
    if (renderer.HoverSelection.Kind == tskNone)
        return;
    TBrelvoTableSelection hover;
    // The pointer is asked only of a table on screen (it costs a round trip to the display).
    const QPoint at = isVisible() ? mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    // The visible region leaves out covered or clipped parts of the table, so a pointer there
    // counts as off it.
    if (isVisible() && visibleRegion().contains(at)) {
        const QPoint p = DevicePoint(at);
        hover = renderer.GetFieldAtMousePosition(p.x(), p.y());
    } else if (!contentReplaced) {
        return;
    }
    if (renderer.HoverSelection.SameAs(hover))
        return;
    renderer.HoverSelection = hover;
    update();
}

void TBrelvo3Table::DropHover() {
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    if (renderer.HoverSelection.Kind == tskNone)
        return;
    // Reset to the default selection, which the next pointer move replaces.
    renderer.HoverSelection = TBrelvoTableSelection{};
    update();
}

bool TBrelvo3Table::FocusMarkShown(const TBrelvoTableSelection& s) const {
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    // A header place needs a non-zero ActionFocusMode, a shown header line and a valid, non-null,
    // visible action.
    if (s.Kind == tskHeader) {
        const auto& actions = FHeader->Actions();
        return d.ActionFocusMode != 0 && FRuntimeSettings.Header.Show && s.Entry >= 0 &&
               s.Entry < actions.size() && actions[s.Entry] && actions[s.Entry]->isVisible();
    }
    // Every other kind needs a valid category.
    if (s.Category < 0 || s.Category >= FData->Count())
        return false;
    const TBrelvo3TableDataCategory* category = FData->GetCategory(s.Category);
    switch (s.Kind) {
    case tskCategory:
        // A caption needs a non-zero CategoryFocusMode and a shown caption.
        return d.CategoryFocusMode != 0 && category->ShowCategoryCaption();
    case tskEntry:
    case tskEntryIcon:
        // Rows and icons need an open group of kind tckEntries and a valid entry. A row needs a
        // non-zero RowFocusMode; an icon needs RowFocusMode of exactly 1 with entry icons shown.
        if (!category->Opened() || category->Kind != tckEntries || s.Entry < 0 ||
            s.Entry >= category->Count())
            return false;
        return s.Kind == tskEntry ? d.RowFocusMode != 0
                                  : d.RowFocusMode == 1 && FRuntimeSettings.ShowEntryIcons;
    case tskPicture:
        // A picture needs an open picture group that has a picture.
        return category->Opened() && category->Kind == tckPicture && category->Picture;
    default:
        return false;
    }
}

bool TBrelvo3Table::StepFocus(int key, TBrelvoTableSelection& selection) {
    TBrelvoTableSelection probe = selection;
    // Each step moves on or ends, so the walk ends after at most every place once.
    for (;;) {
        // These keys would open or close the group through the data's key handler, so they pass
        // only where a click on the caption could do the same.
        const bool toggles =
            (key == Qt::Key_Left && (probe.Kind == tskEntryIcon || probe.Kind == tskCategory)) ||
            (key == Qt::Key_Right && probe.Kind == tskCategory);
        if (toggles) {
            if (probe.Category < 0 || probe.Category >= FData->Count())
                return false;
            const TBrelvo3TableDataCategory* category = FData->GetCategory(probe.Category);
            if (!category->Collapsible() || !category->ShowCategoryCaption())
                return false;
            // Closing from a row moves the focus to the caption: only where the caption can
            // show it, else the focus would rest on a hidden row.
            if (probe.Kind == tskEntryIcon &&
                !FocusMarkShown({tskCategory, probe.Category, -1, probe.Column}))
                return false;
        }
        // The data object moves probe one place; the loop repeats until it lands on a marked place
        // or cannot move.
        bool moved = false;
        switch (key) {
        case Qt::Key_Left:
            moved = FData->KeyLeftArrowPress(probe);
            break;
        case Qt::Key_Right:
            moved = FData->KeyRightArrowPress(probe);
            break;
        case Qt::Key_Up:
            moved = FData->KeyUpArrowPress(probe);
            break;
        case Qt::Key_Down:
            moved = FData->KeyDownArrowPress(probe);
            break;
        default:
            break;
        }
        // The probe may have moved through unmarked places, but selection is written only on
        // success.
        if (!moved)
            return false;
        if (FocusMarkShown(probe)) {
            selection = probe;
            return true;
        }
    }
}

void TBrelvo3Table::KeepFocusShown() {
    TBrelvo3TableBitmapCreator& renderer = Renderer();
    const TBrelvoTableSelection focus = renderer.FocusSelection;
    // A marked place keeps the table in the Tab chain and is left as it is.
    if (FocusMarkShown(focus)) {
        setFocusPolicy(Qt::StrongFocus);
        return;
    }
    // A place gone out of sight (its group closed, the list shorter): its caption, else the
    // nearest place above or below, else the first.
    TBrelvoTableSelection place{tskCategory, focus.Category, -1, focus.Column};
    // The caption is tried first, for rows, icons and pictures only: a row whose group just closed
    // moves to that group's caption.
    bool any = focus.Kind != tskHeader && focus.Kind != tskCategory && FocusMarkShown(place);
    for (int key : {Qt::Key_Up, Qt::Key_Down}) {
        // Up from the old place is tried before Down; the loop stops once a place is found or when
        // the focus was on the header or nowhere.
        if (any || focus.Kind == tskHeader || focus.Kind == tskNone)
            break;
        place = focus;
        any = StepFocus(key, place);
    }
    if (!any) {
        // Last: the first marked place, found by stepping down from the header line.
        place = {tskHeader, -1, -1, focus.Column};
        any = StepFocus(Qt::Key_Down, place);
    }
    // When nothing is found the old focus stays as it is, but the table leaves the Tab chain.
    if (any)
        renderer.FocusSelection = place;
    // A list without a place to mark has nothing for the keyboard to do.
    setFocusPolicy(any ? Qt::StrongFocus : Qt::NoFocus);
}

// Descendants that override this hook replace the OnEntryClick call.
void TBrelvo3Table::PerformEntryClick(TBrelvo3TableDataEntry* entry) {
    if (OnEntryClick)
        OnEntryClick(entry);
}

// The base column hook does nothing; a descendant overrides it to act on a column.
void TBrelvo3Table::PerformEntryColumnClick(TBrelvo3TableDataEntry*, int32_t, int32_t, int32_t) {}

// Reached from an icon hit on release; the entry comes from the hit's category and entry indices.
void TBrelvo3Table::PerformEntryIconClick(TBrelvo3TableDataEntry* entry) {
    if (OnEntryIconClick)
        OnEntryIconClick(entry);
}
