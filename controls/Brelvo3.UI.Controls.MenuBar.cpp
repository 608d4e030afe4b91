/*
 * Implements the menu bar widget. It owns the items and the design and runtime settings, hands
 * them to its renderer, and turns Qt mouse and key events into item actions, minimizing, closing
 * and moving the main window. Each mouse press or move first lays the renderer out again for the
 * current size and items through HitCode, then acts on the returned hit code. A drag records the
 * pointer and window origins in StartDragging and ends on release or focus loss. While the window
 * manager is not moving the window itself, each move event shifts the main window by the pointer's
 * offset.
 */
#include "Brelvo3.UI.Controls.MenuBar.h"

#include "Kalvum.Debug.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

constexpr TDebugLevel TraceLevel = 1;

// The application's main window; a bar outside the program's window acts on its own window.
QWidget* MainForm(QWidget* control) {
    // When ApplicationMainForm returns null, the bar acts on its own top-level window.
    QWidget* mainForm = ApplicationMainForm();
    return mainForm ? mainForm : control->window();
}

} // namespace

const TCustomBrelvoBGRAControlClass& TBrelvo3MenuBar::Class() {
    // Built once, on the first call. It names TBrelvo3MenuBarBitmapCreator as the renderer type,
    // which the static_cast in Renderer relies on.
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3MenuBarBitmapCreator> descriptor;
    return descriptor;
}

TBrelvo3MenuBar::TBrelvo3MenuBar(QWidget* owner) : TCustomBrelvoBGRAControl(Class(), owner) {
    // The renderer keeps a pointer to FItems, not a copy, so items added later show up at its next
    // layout.
    Renderer().SetItems(&FItems);
    Renderer().SetDesignSettings(FDesignSettings);
    // RealignSize does nothing while there is no parent; changeEvent calls it again once a parent
    // is set.
    SetAlign(alTop);
    RealignSize();
    // Its items run by a click only, so the keyboard has nothing to do here: no Tab stop.
    setFocusPolicy(Qt::NoFocus);
}

TBrelvo3MenuBar::TBrelvo3MenuBar(QWidget* owner, const TBrelvo3MenuBarActions& actions,
                                 const TBrelvoMenuBarDesignSettings& designSettings)
    : TBrelvo3MenuBar(owner) {
    SetDesignSettings(designSettings);
    SetBrelvoIcon(siBrelvoQuarvelFreeOnelinerBlue);
    // Items are added after the design settings; AssignRuntimeProperties lays them out before the
    // next paint or hit test.
    for (QAction* action : actions)
        FItems.Add(action);
}

TBrelvo3MenuBar::~TBrelvo3MenuBar() {
    FDestroying = true;
    // The base that owns the renderer is destroyed after FItems, so the borrowed pointer is
    // cleared first. FDestroying makes later event handlers return early.
    Renderer().SetItems(nullptr);
}

TBrelvo3MenuBarBitmapCreator& TBrelvo3MenuBar::Renderer() const {
    return *static_cast<TBrelvo3MenuBarBitmapCreator*>(BitmapCreator());
}

void TBrelvo3MenuBar::SetDesignSettings(const TBrelvoMenuBarDesignSettings& value) {
    FDesignSettings = value;
    Renderer().SetDesignSettings(FDesignSettings);
    RealignSize();
    update();
}

void TBrelvo3MenuBar::RealignSize() {
    if (!parentWidget())
        return;
    InvalidateBaseBitmap();
    // The design height is in device pixels and is converted to logical pixels; x, y and width
    // stay unchanged.
    SetBounds(x(), y(), width(), DeviceToLogicalPixels(FDesignSettings.HeightPixels()));
}

void TBrelvo3MenuBar::SetBrelvoIcon(TBrelvo3Icon icon) {
    FBrelvoIcon = icon;
    Renderer().SetBrelvoIcon(icon);
}

void TBrelvo3MenuBar::SetBrelvoIconNegative(TBrelvo3Icon icon) {
    FBrelvoIconNegative = icon;
    Renderer().SetBrelvoIconNegative(icon);
}

void TBrelvo3MenuBar::AssignRuntimeProperties() {
    // Lays out again, so items added since the last paint take their places.
    Renderer().SetDesignSettings(FDesignSettings);
    Renderer().SetRuntimeSettings(FRuntime);
}

void TBrelvo3MenuBar::PerformItemAction(int32_t index) {
    LogVarString(DebugLogger(), "TBrelvo3MenuBar.PerformItemAction#ItemIndex",
                 std::to_string(index), TraceLevel);
    // This also rejects the negative hit codes of the logo and the glyphs.
    if (index < 0 || index >= FItems.Count())
        return;
    // An item whose GetAction returns null is skipped.
    if (QAction* action = FItems.GetItem(index)->GetAction())
        action->trigger();
}

void TBrelvo3MenuBar::AppTitleClicked(QObject*) {}

int32_t TBrelvo3MenuBar::HitCode(const QPointF& position) {
    // Hit tests run on the layout of what is on screen now, also before the first paint.
    const QSize layer = LayerSize();
    // The renderer lays out in device pixels, so it gets the ratio and layer size first. The point
    // is converted the same way before the lookup.
    Renderer().SetDevicePixelRatio(DevicePixelRatio());
    Renderer().SetControl(layer.width(), layer.height());
    AssignRuntimeProperties();
    const QPoint point = DevicePoint(position);
    return Renderer().ItemIndexAtMousePosition(point.x(), point.y());
}

void TBrelvo3MenuBar::StartDragging(Qt::MouseButton button, const QPoint& globalPos) {
    QWidget* mainForm = MainForm(this);
    FDragging = true;
    FDragOriginPointer = globalPos;
    // Both origins are recorded even when a system move starts. If startSystemMove returns false,
    // or the press was not with the left button, mouseMoveEvent moves the window by hand.
    FDragOriginWindow = mainForm->pos();
    FSystemMove = false;
    // The window manager moves a frameless window best itself (and some ignore a client's
    // own moves of a top-level window); the manual move is the fallback.
    if (button == Qt::LeftButton)
        if (QWindow* handle = mainForm->windowHandle())
            FSystemMove = handle->startSystemMove();
}

void TBrelvo3MenuBar::mousePressEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mousePressEvent(event);
    // The bar handles every press, move and release; none reaches the window below.
    event->accept();
    if (FDestroying)
        return;
    const int32_t code = HitCode(event->position());
    LogVarString(DebugLogger(), "TBrelvo3MenuBar.MouseDown#ItemIndex", std::to_string(code),
                 TraceLevel);
    // Items are the codes >= 0 and are tested first, so the switch sees only the negative codes.
    if (code >= 0) {
        PerformItemAction(code);
        return;
    }
    switch (code) {
    case mbhLogo:
        AppTitleClicked(nullptr);
        StartDragging(event->button(), event->globalPosition().toPoint());
        break;
    case mbhMinimize:
        MainForm(this)->showMinimized();
        break;
    case mbhClose:
        MainForm(this)->close();
        break;
    case mbhEmpty:
        if (event->button() == Qt::LeftButton && FDesignSettings.ReplacesSystemWindowTitleBar)
            StartDragging(event->button(), event->globalPosition().toPoint());
        break;
    default:
        break;
    }
}

void TBrelvo3MenuBar::mouseMoveEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseMoveEvent(event);
    event->accept();
    if (FDestroying)
        return;
    const int32_t code = HitCode(event->position());
    // Repaints only when the pointer crosses into another item, glyph or area, not on every move.
    if (code != FLastHitCode) {
        FLastHitCode = code;
        FRuntime.ItemIndexHovered = code;
        update();
    }
    if (FDragging && !FSystemMove) {
        QWidget* mainForm = MainForm(this);
        // For example, a window at (100,50) grabbed at (300,20) with the pointer now at (310,25)
        // moves to (110,55).
        mainForm->move(event->globalPosition().toPoint() - FDragOriginPointer + FDragOriginWindow);
    }
}

void TBrelvo3MenuBar::mouseReleaseEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseReleaseEvent(event);
    event->accept();
    // A release ends both kinds of drag.
    FDragging = false;
    FSystemMove = false;
}

void TBrelvo3MenuBar::leaveEvent(QEvent* event) {
    TCustomBrelvoBGRAControl::leaveEvent(event);
    if (FDestroying)
        return;
    // -1 is mbhEmpty. Resetting FLastHitCode as well makes the next move inside the bar repaint.
    FRuntime.ItemIndexHovered = -1;
    FLastHitCode = -1;
    update();
}

void TBrelvo3MenuBar::focusOutEvent(QFocusEvent* event) {
    TCustomBrelvoBGRAControl::focusOutEvent(event);
    // The window manager may swallow the release that ends a drag.
    FDragging = false;
    FSystemMove = false;
}

void TBrelvo3MenuBar::keyPressEvent(QKeyEvent* event) {
    if (FDestroying)
        return;
    const int32_t count = FItems.Count();
    switch (event->key()) {
    case Qt::Key_Left: {
        int32_t focused = FRuntime.ItemIndexFocused - 1;
        // The focus wraps around. With 3 items, Left from 0 goes to 2 and Right from 2 goes to 0.
        // With no focus (-1), Left goes to the last item and Right to the first.
        if (focused < 0)
            focused = count - 1;
        FRuntime.ItemIndexFocused = focused;
        event->accept();
        update();
        return;
    }
    case Qt::Key_Right: {
        int32_t focused = FRuntime.ItemIndexFocused + 1;
        if (focused > count - 1)
            focused = 0;
        FRuntime.ItemIndexFocused = focused;
        event->accept();
        update();
        return;
    }
    default:
        // Return and Space reach the base's action, which the bar leaves empty.
        TCustomBrelvoBGRAControl::keyPressEvent(event);
        return;
    }
}

void TBrelvo3MenuBar::changeEvent(QEvent* event) {
    TCustomBrelvoBGRAControl::changeEvent(event);
    // Applies the design height as soon as the bar gets a parent.
    if (event->type() == QEvent::ParentChange && !FDestroying)
        RealignSize();
}
