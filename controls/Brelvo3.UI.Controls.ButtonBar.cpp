/*
 * Runs the bar widget: it keeps the runtime state in FRuntime, passes it to the renderer, and
 * answers mouse, keyboard and focus input. Every state change goes through StartStateChange. It
 * records the start and target heights, raises FAnimationId and starts the timer. Each timeout
 * posts an event tagged with that id, and event() runs AnimateButtonBar only for the current id.
 * Hit tests first bring the renderer's layout up to date in LayerPoint, then ask the renderer for
 * the element under the point.
 */
#include "Brelvo3.UI.Controls.ButtonBar.h"

#include "Kalvum.Debug.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Screen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace {

constexpr TDebugLevel TraceLevel = 1;
// After an animation the bar still repaints once a second.
constexpr int IdleIntervalMS = 1000;

// A timer tick of one animation.
class TButtonBarAnimationEvent : public QEvent {
public:
    // The id lets event() tell ticks of the running animation from ticks queued before a later
    // state change.
    explicit TButtonBarAnimationEvent(uint32_t animationId)
        : QEvent(static_cast<QEvent::Type>(LMButtonBarAnimation)), AnimationId(animationId) {}
    const uint32_t AnimationId;
};

// The application's main window; a bar outside the program's window acts on its own window.
QWidget* MainForm(QWidget* control) {
    QWidget* mainForm = ApplicationMainForm();
    return mainForm ? mainForm : control->window();
}

// Stores a runtime flag; true when it changed, so the bar must repaint.
bool Assign(bool& field, bool value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// Moves a focus index one step along `count` elements, wrapping round at both ends.
void StepRound(int32_t& index, int32_t step, int32_t count) {
    // Steps of one wrap to the far end, e.g. count 5: index 4 plus 1 gives 0, index 0 minus 1
    // gives 4. With count 0 a step right gives 0 and a step left gives -1.
    index += step;
    if (index < 0)
        index = count - 1;
    else if (index > count - 1)
        index = 0;
}

} // namespace

// A function-local static, built on the first call. Renderer() casts the base's bitmap creator to
// TBrelvo3ButtonBarBitmapCreator, so this descriptor must name that class.
const TCustomBrelvoBGRAControlClass& TBrelvo3ButtonBar::Class() {
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3ButtonBarBitmapCreator> descriptor;
    return descriptor;
}

// The items and the background handler are wired into the renderer before SetDesignSettings, so
// the first layout already sees them. FState starts collapsed, so the first height is the
// collapsed one.
TBrelvo3ButtonBar::TBrelvo3ButtonBar(QWidget* owner) : TCustomBrelvoBGRAControl(Class(), owner) {
    FTimer = std::make_unique<QTimer>();
    connect(FTimer.get(), &QTimer::timeout, this, &TBrelvo3ButtonBar::TimerAction);
    FItems = std::make_unique<TBrelvoButtonBarItems>();
    Renderer().SetItems(FItems.get());
    Renderer().SetOnGetBackground(
        [this](const TRect& rect, QImage& bitmap) { DoGetBackground(rect, bitmap); });
    Renderer().SetDesignSettings(FDesignSettings);
    // GetIntendedHeight() is in device pixels and SetBounds takes logical ones, hence the
    // conversion.
    SetBounds(x(), y(), width(), DeviceToLogicalPixels(GetIntendedHeight()));
    // The bar follows its parent's bottom edge and width; its height is its own.
    SetAnchors(akLeft | akRight | akBottom);
    GlueToParent();
    UpdateFocusPolicy();
}

TBrelvo3ButtonBar::TBrelvo3ButtonBar(QWidget* owner,
                                     const TBrelvoButtonBarDesignSettings& designSettings)
    : TBrelvo3ButtonBar(owner) {
    SetDesignSettings(designSettings);
}

// FDestroying goes up first, so changeEvent, event and the input handlers ignore anything arriving
// during teardown. The renderer's borrowed pointers are cleared before FItems is freed, so it
// never points into freed items.
TBrelvo3ButtonBar::~TBrelvo3ButtonBar() {
    FDestroying = true;
    // No tick may reach a bar that is going; queued ones die with the object.
    FTimer.reset();
    Renderer().SetSubMenuItems(nullptr);
    Renderer().SetItems(nullptr);
    FItems.reset();
}

TBrelvo3ButtonBarBitmapCreator& TBrelvo3ButtonBar::Renderer() const {
    return *static_cast<TBrelvo3ButtonBarBitmapCreator*>(BitmapCreator());
}

// GetIntendedHeight() passes index -1, so in the sub-menu state this takes the one-row height,
// whichever item is open.
void TBrelvo3ButtonBar::SetDesignSettings(const TBrelvoButtonBarDesignSettings& value) {
    FDesignSettings = value;
    Renderer().SetDesignSettings(FDesignSettings);
    SetNewHeight(GetIntendedHeight());
    InvalidateBaseBitmap();
    update();
}

// Every move or resize rebuilds the base bitmap, because the layout depends on the size.
void TBrelvo3ButtonBar::SetBounds(int left, int top, int width, int height) {
    TCustomBrelvoBGRAControl::SetBounds(left, top, width, height);
    InvalidateBaseBitmap();
    update();
}

// Keeps the bottom on the parent's contents bottom: contents bottom 599 and a logical height of 40
// give top 560, so the bar covers 560 to 599. Without a parent the top stays where it is.
void TBrelvo3ButtonBar::SetNewHeight(int32_t height) {
    const int logical = DeviceToLogicalPixels(height);
    const QWidget* parent = parentWidget();
    SetBounds(x(), parent ? parent->contentsRect().bottom() + 1 - logical : y(), width(), logical);
}

int32_t TBrelvo3ButtonBar::CurrentHeight() const {
    return LayerSize().height();
}

// The runtime values must reach the renderer before the jumper rectangle is computed, since the
// jumper moves with AnimationOffset.
void TBrelvo3ButtonBar::InvalidateBaseBitmap() {
    Renderer().SetRuntimeSettings(FRuntime);
    Renderer().CalculateJumperRectangle();
    TCustomBrelvoBGRAControl::InvalidateBaseBitmap();
}

// LayerPoint calls this so that hit tests see the bar's current state and offset.
void TBrelvo3ButtonBar::AssignRuntimeProperties() {
    Renderer().SetRuntimeSettings(FRuntime);
    Renderer().SetState(FState);
    Renderer().SetPageViewText(FPageViewText);
}

// ---------------------------------------------------------------------------------------------
// Placement: glued to the parent's bottom edge across its whole width.

void TBrelvo3ButtonBar::GlueToParent() {
    // A bar without a parent keeps its bounds. raise() keeps it above its siblings.
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QRect area = parent->contentsRect();
    const int h = DeviceToLogicalPixels(GetIntendedHeight());
    SetBounds(area.left(), area.bottom() + 1 - h, area.width(), h);
    raise();
}

void TBrelvo3ButtonBar::changeEvent(QEvent* event) {
    TCustomBrelvoBGRAControl::changeEvent(event);
    // A new parent gets the bar glued to its bottom edge.
    if (event->type() == QEvent::ParentChange && !FDestroying)
        GlueToParent();
}

// ---------------------------------------------------------------------------------------------
// States and animation

int32_t TBrelvo3ButtonBar::GetIntendedHeight(int32_t state, int32_t index) const {
    // Collapsed, page view and any other state take the collapsed height.
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    switch (state) {
    case bbsExpanded:
        return ds.ExpandedBarHeightPixels();
    case bbsSubMenu: {
        int32_t rows = 1;
        const int32_t perRow = ds.IconMaxHorizontalCount;
        if (ds.SubMenuMultiRow && perRow > 0 && index >= 0 && index < FItems->Count())
            rows = (FItems->GetItem(index)->SubItems().Count() - 1) / perRow + 1;
        return 2 * ds.ExpandedBarHeightPixels() + (rows - 1) * ds.IconRowHeightPixels();
    }
    default:
        return ds.CollapsedBarHeightPixels();
    }
}

void TBrelvo3ButtonBar::Collapse() {
    StartStateChange(bbsCollapsed, -1);
}

void TBrelvo3ButtonBar::Expand() {
    StartStateChange(bbsExpanded, -1);
}

void TBrelvo3ButtonBar::ExpandSubMenu(int32_t index) {
    StartStateChange(bbsSubMenu, index);
}

void TBrelvo3ButtonBar::ShowPageView(const std::string& text) {
    FPageViewText = text;
    StartStateChange(bbsPageView, -1);
}

// Stopping the timer and raising the id makes event() drop any tick still queued from the earlier
// animation.
void TBrelvo3ButtonBar::StartStateChange(int32_t state, int32_t index) {
    FTimer->stop();
    ++FAnimationId;
    const bool opens = state == bbsExpanded || state == bbsSubMenu;
    // Only an opening from a closed state is recorded, so going from expanded to a sub-menu keeps
    // what CloseMenu must return to.
    if (opens && (FState == bbsCollapsed || FState == bbsPageView))
        FStateBeforeOpening = FState;
    // Entering the page view clears the focus marks without a repaint. Every other state clears
    // the hover marks through the repainting setters.
    if (state == bbsPageView) {
        FRuntime.CloseButtonFocused = false;
        FRuntime.JumperFocused = false;
    } else {
        SetCloseButtonHovered(false);
        SetJumperHovered(false);
    }
    // An index outside the items opens an empty sub-menu (null), yet ItemIndexOpened still takes
    // the index. Expanded keeps the current sub-menu items; the other states drop them.
    if (state == bbsSubMenu) {
        const bool exists = index >= 0 && index < FItems->Count();
        Renderer().SetSubMenuItems(exists ? &FItems->GetItem(index)->SubItems() : nullptr);
        FRuntime.ItemIndexOpened = index;
    } else if (state != bbsExpanded) {
        Renderer().SetSubMenuItems(nullptr);
    }
    FStartHeight = CurrentHeight();
    FTargetHeight = GetIntendedHeight(state, index);
    FHeightDelta = FTargetHeight - FStartHeight;
    const bool grows = state == bbsExpanded || state == bbsSubMenu;
    // A growing state starts with the content pushed down by the whole growth, e.g. 40 to 120
    // gives an offset of 80. The other states start at 1, which makes InAnimation() true at once,
    // and keep their old height until AnimateButtonBar ends the animation.
    FRuntime.AnimationOffset = grows ? FHeightDelta : 1;
    FState = state;
    FAnimationStart = Now();
    FAnimationEnd = FAnimationStart + FDesignSettings.AnimationDuration;
    if (grows) {
        // The bar takes its new height at once; the animation moves its content into place.
        InvalidateBaseBitmap();
        update();
        SetNewHeight(FTargetHeight);
    }
    // AnimateButtonBar switches the interval to IdleIntervalMS once the animation is over; a new
    // change restores the animation rate here.
    FTimer->setInterval(FDesignSettings.AnimationUpdateFrequencyMS);
    FTimer->start();
    UpdateFocusPolicy();
}

bool TBrelvo3ButtonBar::HasMenu() const {
    return FItems->Count() > 0;
}

void TBrelvo3ButtonBar::UpdateFocusPolicy() {
    // Without items no key can do anything here: the jumper is not drawn, and leaving the page
    // view by the keyboard would only empty the bar.
    setFocusPolicy(HasMenu() ? Qt::StrongFocus : Qt::NoFocus);
}

// ShowPageView goes through StartStateChange, which clears the focus marks, so the jumper focus
// must be set after it.
void TBrelvo3ButtonBar::CloseMenu() {
    if (FStateBeforeOpening != bbsPageView) {
        Collapse();
        return;
    }
    // Back to the caption and back triangle it showed, the focus on the jumper that opened it.
    ShowPageView(FPageViewText);
    if (hasFocus())
        SetJumperFocused(true);
}

bool TBrelvo3ButtonBar::JumperShown() const {
    return HasMenu() && (FState != bbsPageView || FDesignSettings.PageViewShowsJumper);
}

// After the end the offset is 0, and the height is set to the target if it still differs. Only
// here does a shrinking state reach its new height.
void TBrelvo3ButtonBar::AnimateButtonBar() {
    if (FDestroying)
        return;
    const TDateTime now = Now();
    if (now > FAnimationEnd) {
        if (FTimer->interval() != IdleIntervalMS)
            FTimer->setInterval(IdleIntervalMS);
        FRuntime.AnimationOffset = 0;
        if (height() != DeviceToLogicalPixels(FTargetHeight)) {
            InvalidateBaseBitmap();
            update();
            SetNewHeight(FTargetHeight);
        }
        InvalidateBaseBitmap();
        update();
        return;
    }
    const TDateTime span = FAnimationEnd - FAnimationStart;
    // remaining falls from 1 at the start to 0 at the end. A zero span counts as already finished.
    double remaining = span > 0 ? (FAnimationEnd - now) / span : 0.0;
    if (remaining < 0)
        remaining = 0;
    if (remaining > 1) {
        // The clock went back before the animation's start.
        remaining = 1;
        FRuntime.AnimationOffset = 0;
        SetNewHeight(FTargetHeight);
    }
    // Only the collapsed state uses the rising curve: the offset goes from 0 to |delta| as the
    // content slides down. Every other state, the page view included, uses the falling curve: with
    // delta 80 and a quarter of the time left, sqrt(0.25) * 80 gives 40. abs() covers a negative
    // delta.
    const double share = FState == bbsCollapsed ? std::sqrt(1 - remaining) : std::sqrt(remaining);
    FRuntime.AnimationOffset = std::abs(NearestInt(share * FHeightDelta));
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3ButtonBar::TimerAction() {
    if (FDestroying)
        return;
    // The step runs later, from the event queue, tagged with the id current at this tick.
    QCoreApplication::postEvent(this, new TButtonBarAnimationEvent(FAnimationId));
}

bool TBrelvo3ButtonBar::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(LMButtonBarAnimation)) {
        // The cast guards against some other event carrying the same type number. The message is
        // reported as handled even when dropped, so the base never sees it.
        const auto* tick = dynamic_cast<TButtonBarAnimationEvent*>(event);
        if (tick && tick->AnimationId == FAnimationId && !FDestroying)
            AnimateButtonBar();
        return true;
    }
    return TCustomBrelvoBGRAControl::event(event);
}

// Virtual, so a subclass can supply the clock the animation reads.
TDateTime TBrelvo3ButtonBar::Now() const {
    return ::Now();
}

// ---------------------------------------------------------------------------------------------
// Accessors that repaint

void TBrelvo3ButtonBar::SetItemIndexOpened(int32_t value) {
    // Setting the stored value again does nothing, even when no sub-menu is open. A negative value
    // is only stored and closes nothing.
    if (value == FRuntime.ItemIndexOpened)
        return;
    FRuntime.ItemIndexOpened = value;
    if (value >= 0)
        ExpandSubMenu(value);
}

void TBrelvo3ButtonBar::SetCloseButtonFocused(bool value) {
    if (Assign(FRuntime.CloseButtonFocused, value))
        update();
}

void TBrelvo3ButtonBar::SetCloseButtonHovered(bool value) {
    if (Assign(FRuntime.CloseButtonHovered, value))
        update();
}

void TBrelvo3ButtonBar::SetJumperFocused(bool value) {
    if (Assign(FRuntime.JumperFocused, value))
        update();
}

void TBrelvo3ButtonBar::SetJumperHovered(bool value) {
    if (Assign(FRuntime.JumperHovered, value))
        update();
}

// ---------------------------------------------------------------------------------------------
// Actions and events

void TBrelvo3ButtonBar::PerformItemAction(int32_t index) {
    // The index is logged before the range check, so out-of-range indices are logged too. An item
    // with sub-items and an action does both, expanding first.
    LogVarString(DebugLogger(), "TBrelvo3ButtonBar.PerformItemAction#ItemIndex",
                 std::to_string(index), TraceLevel);
    if (index < 0 || index >= FItems->Count())
        return;
    TBrelvoButtonBarItem* item = FItems->GetItem(index);
    if (item->SubItems().Count() > 0)
        ExpandSubMenu(index);
    if (QAction* action = item->GetAction())
        action->trigger();
}

void TBrelvo3ButtonBar::PerformSubItemAction(int32_t index) {
    LogVarString(DebugLogger(), "TBrelvo3ButtonBar.PerformSubItemAction#ItemIndex",
                 std::to_string(index), TraceLevel);
    // The renderer holds the open sub-menu's items, null when none is open, so a sub-item index
    // refers to that list.
    const TBrelvoButtonBarItems* subItems = Renderer().SubMenuItems();
    if (!subItems || index < 0 || index >= subItems->Count())
        return;
    if (QAction* action = subItems->GetItem(index)->GetAction())
        action->trigger();
}

void TBrelvo3ButtonBar::DoPageViewClosed() {
    if (OnPageViewClosed)
        OnPageViewClosed(this);
}

void TBrelvo3ButtonBar::DoGetBackground(const TRect& rect, QImage& bitmap) {
    // Without a handler the bitmap is left untouched.
    if (OnGetBackground)
        OnGetBackground(rect, bitmap);
}

void TBrelvo3ButtonBar::PerformAction() {
    // In the page view with neither element focused, nothing happens.
    if (FState == bbsPageView) {
        // The keyboard leaves the page view by collapsing; only a click goes back. Without items
        // that would leave an empty bar, and expanding an empty panel.
        if (!HasMenu())
            return;
        if (FRuntime.CloseButtonFocused)
            Collapse();
        else if (FRuntime.JumperFocused)
            Expand();
        return;
    }
    // Main-row focus wins. Moving up to the sub-item row sets ItemIndexFocused to -1, which lets
    // the sub-item branch run.
    if (FRuntime.ItemIndexFocused >= 0)
        PerformItemAction(FRuntime.ItemIndexFocused);
    else if (FRuntime.SubItemIndexFocused >= 0)
        PerformSubItemAction(FRuntime.SubItemIndexFocused);
}

void TBrelvo3ButtonBar::DoGetFocusOrHover() {
    if (FState == bbsCollapsed) {
        // A bar without items has no menu to show.
        if (HasMenu())
            Expand();
    } else if (FState == bbsPageView) {
        // Existing focus marks are kept; only a bar entering with none gets one.
        if (!FRuntime.CloseButtonFocused && !FRuntime.JumperFocused) {
            // The focus goes where it can be seen: the jumper when it is drawn.
            if (JumperShown() || !FRuntime.CloseButtonAvailable)
                SetJumperFocused(true);
            else
                SetCloseButtonFocused(true);
        }
        update();
    }
}

void TBrelvo3ButtonBar::DoLooseFocusOrHover() {
    if (FState == bbsExpanded || FState == bbsSubMenu) {
        Collapse();
    } else if (FState == bbsPageView) {
        // Cleared without a repaint; the next paint drops the marks.
        FRuntime.CloseButtonFocused = false;
        FRuntime.JumperFocused = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

QPoint TBrelvo3ButtonBar::LayerPoint(const QPointF& position) {
    // Hit tests run on the layout of the bar as it is now, also between paints.
    const QSize layer = LayerSize();
    // The renderer is sized and filled with the runtime values here, because hit tests can run
    // before the next paint has laid the bar out.
    Renderer().SetDevicePixelRatio(DevicePixelRatio());
    Renderer().SetControl(layer.width(), layer.height());
    AssignRuntimeProperties();
    Renderer().CalculateJumperRectangle();
    return DevicePoint(position);
}

void TBrelvo3ButtonBar::ResizeMainForm(int32_t y) {
    // Does nothing when the bar is its own top-level window. Otherwise it adds the pointer's y
    // minus the press position to the main window's current height.
    QWidget* mainForm = MainForm(this);
    if (mainForm == this)
        return;
    mainForm->resize(mainForm->width(), mainForm->height() + y - FResizeStartY);
}

void TBrelvo3ButtonBar::mousePressEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mousePressEvent(event);
    // The bar handles every press, move and release; none reaches the window below.
    event->accept();
    if (FDestroying)
        return;
    const QPoint p = LayerPoint(event->position());
    // Resizing starts only on the grip. The start y is kept in widget coordinates, like the later
    // move positions.
    if (Renderer().CoordinateIsFormResizeBorder(p.x(), p.y())) {
        FResizing = true;
        FResizeStartY = static_cast<int32_t>(event->position().y());
    }
}

void TBrelvo3ButtonBar::mouseMoveEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseMoveEvent(event);
    event->accept();
    if (FDestroying)
        return;
    const QPoint p = LayerPoint(event->position());
    TBrelvo3ButtonBarBitmapCreator& renderer = Renderer();
    // FLastHitItem and FLastHitSubItem repaint only when the cell under the pointer changes. A
    // main-row hover clears the sub-item hover and the reverse, so at most one row shows one.
    if (FState >= bbsCollapsed && FState <= bbsSubMenu) {
        const int32_t item = renderer.ItemIndexAtMousePosition(p.x(), p.y());
        if (item != FLastHitItem) {
            FLastHitItem = item;
            FRuntime.ItemIndexHovered = item;
            if (item >= 0)
                FRuntime.SubItemIndexHovered = -1;
            update();
        }
        const int32_t subItem = renderer.SubItemIndexAtMousePosition(p.x(), p.y());
        if (subItem != FLastHitSubItem) {
            FLastHitSubItem = subItem;
            FRuntime.SubItemIndexHovered = subItem;
            if (subItem >= 0)
                FRuntime.ItemIndexHovered = -1;
            update();
        }
    }
    // The close-button hover follows the pointer only in the page view; the jumper hover is
    // updated in every state.
    if (FState == bbsPageView)
        SetCloseButtonHovered(renderer.CoordinateIsCloseButton(p.x(), p.y()));
    SetJumperHovered(renderer.CoordinateIsJumper(p.x(), p.y()));
    const bool onBorder = renderer.CoordinateIsFormResizeBorder(p.x(), p.y());
    // The cursor is changed only when the pointer crosses the grip's edge.
    if (onBorder != FResizeCursor) {
        FResizeCursor = onBorder;
        if (onBorder)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
    if (FResizing)
        ResizeMainForm(static_cast<int32_t>(event->position().y()));
}

void TBrelvo3ButtonBar::mouseReleaseEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseReleaseEvent(event);
    event->accept();
    if (FDestroying)
        return;
    const QPoint p = LayerPoint(event->position());
    TBrelvo3ButtonBarBitmapCreator& renderer = Renderer();
    const bool onJumper = renderer.CoordinateIsJumper(p.x(), p.y());
    const bool hasItems = FItems->Count() > 0;
    // Actions fire on release, also in the collapsed state. An item hit runs first; a release on
    // the jumper then collapses the bar, if it has items.
    if (FState >= bbsCollapsed && FState <= bbsSubMenu) {
        const int32_t item = renderer.ItemIndexAtMousePosition(p.x(), p.y());
        const int32_t subItem = renderer.SubItemIndexAtMousePosition(p.x(), p.y());
        LogVarString(DebugLogger(), "TBrelvo3ButtonBar.MouseDown#ItemIndex", std::to_string(item),
                     TraceLevel);
        LogVarString(DebugLogger(), "TBrelvo3ButtonBar.MouseDown#SubItemIndex",
                     std::to_string(subItem), TraceLevel);
        if (item >= 0)
            PerformItemAction(item);
        else if (subItem >= 0)
            PerformSubItemAction(subItem);
        if (onJumper && hasItems)
            Collapse();
    } else if (FState == bbsPageView) {
        // Fired even without a screen to go back to; the window then finds none.
        if (renderer.CoordinateIsCloseButton(p.x(), p.y()))
            DoPageViewClosed();
        // The jumper expands the page view only when the design shows it there.
        if (FDesignSettings.PageViewShowsJumper && onJumper && hasItems)
            Expand();
    }
    // The release applies a final resize and ends the drag.
    if (FResizing) {
        FResizing = false;
        ResizeMainForm(static_cast<int32_t>(event->position().y()));
    }
}

void TBrelvo3ButtonBar::leaveEvent(QEvent* event) {
    TCustomBrelvoBGRAControl::leaveEvent(event);
    if (FDestroying)
        return;
    // Leaving an opened bar collapses it. The hit caches are reset so the next entry repaints the
    // hover.
    if (FState == bbsExpanded || FState == bbsSubMenu)
        Collapse();
    if (FState >= bbsCollapsed && FState <= bbsSubMenu) {
        FRuntime.ItemIndexHovered = -1;
        FLastHitItem = -1;
        FLastHitSubItem = -1;
        update();
    } else if (FState == bbsPageView) {
        SetCloseButtonHovered(false);
    }
    SetJumperHovered(false);
}

void TBrelvo3ButtonBar::keyPressEvent(QKeyEvent* event) {
    if (FDestroying)
        return;
    const int key = event->key();
    if (FState == bbsPageView) {
        switch (key) {
        case Qt::Key_Escape:
            // The window answers Escape by going back; the screen it reaches sets the bar's
            // state, so collapsing here would hide that screen's caption.
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Two elements: either key moves the focus to the other one.
            const bool fromClose =
                key == Qt::Key_Left ? FRuntime.CloseButtonFocused : !FRuntime.JumperFocused;
            if (fromClose) {
                FRuntime.CloseButtonFocused = false;
                SetJumperFocused(true);
            } else {
                FRuntime.JumperFocused = false;
                SetCloseButtonFocused(true);
            }
            break;
        }
        default:
            LogVarString(DebugLogger(), "TBrelvo3ButtonBar.KeyDown#Key", std::to_string(key),
                         TraceLevel);
            TCustomBrelvoBGRAControl::keyPressEvent(event);
            return;
        }
        event->accept();
        update();
        return;
    }

    const int32_t count = FItems->Count();
    const int32_t opened = FRuntime.ItemIndexOpened;
    // The opened item's sub-item count, or 0 when no valid item is open.
    const int32_t subCount =
        opened >= 0 && opened < count ? FItems->GetItem(opened)->SubItems().Count() : 0;
    switch (key) {
    case Qt::Key_Escape:
        // Escape on a collapsed bar restarts the collapse animation.
        if (FState == bbsCollapsed)
            Collapse();
        else
            CloseMenu();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int32_t step = key == Qt::Key_Left ? -1 : 1;
        // Level 0 moves within the main row. Level 1 moves only when the open item has sub-items.
        if (FRuntime.FocusLevel == 0)
            StepRound(FRuntime.ItemIndexFocused, step, count);
        else if (subCount > 0)
            StepRound(FRuntime.SubItemIndexFocused, step, subCount);
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Outside a sub-menu the key is ignored and passed on to the parent widget.
        if (FState != bbsSubMenu) {
            event->ignore(); // nothing to move between outside a sub-menu
            return;
        }
        // Up enters the sub-item row at its first cell. Down returns to the opened item. Up at
        // level 1 or Down at level 0 changes nothing, but the key is still accepted.
        if (key == Qt::Key_Up && FRuntime.FocusLevel == 0) {
            FRuntime.FocusLevel = 1;
            FRuntime.ItemIndexFocused = -1;
            FRuntime.SubItemIndexFocused = 0;
        } else if (key == Qt::Key_Down && FRuntime.FocusLevel > 0) {
            FRuntime.FocusLevel -= 1;
            FRuntime.SubItemIndexFocused = -1;
            FRuntime.ItemIndexFocused = FRuntime.ItemIndexOpened;
        }
        break;
    default:
        LogVarString(DebugLogger(), "TBrelvo3ButtonBar.KeyDown#Key", std::to_string(key),
                     TraceLevel);
        TCustomBrelvoBGRAControl::keyPressEvent(event);
        return;
    }
    event->accept();
    update();
}
