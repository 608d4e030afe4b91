#pragma once
// The custom-drawn strip across the top of the frameless main window: the logo at the left,
// text items bound to the window's actions at the right, then a minimize and a close glyph.
//
// A mouse press acts at once, whatever the button: on an item it executes the item's action, on
// a glyph it minimizes or closes the main window, on the logo it starts moving the main window.
// A left press on empty bar space moves the window too when the style says the bar replaces the
// system title bar. Left and Right move a keyboard focus along the items; they never execute.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.MenuBar.Consts.h"
#include "Brelvo3.UI.Controls.MenuBar.Data.h"
#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"
#include "Brelvo3.UI.Icons.h"

#include <QPoint>

class TBrelvo3MenuBar : public TCustomBrelvoBGRAControl {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    // An empty bar with the standard design settings; aligned to the top of `owner`.
    explicit TBrelvo3MenuBar(QWidget* owner = nullptr);
    // The bar as the window builds it: parented to `owner`, styled, one item per action.
    TBrelvo3MenuBar(QWidget* owner, const TBrelvo3MenuBarActions& actions,
                    const TBrelvoMenuBarDesignSettings& designSettings);
    ~TBrelvo3MenuBar() override;

    TBrelvoMenuBarItems& Items() { return FItems; }
    const TBrelvoMenuBarDesignSettings& DesignSettings() const { return FDesignSettings; }
    // Stores the copy, hands it to the renderer, takes the new height and repaints.
    void SetDesignSettings(const TBrelvoMenuBarDesignSettings& value);
    // Takes the height of the design settings (when parented).
    void RealignSize();

    // Neither repaints.
    void SetBrelvoIcon(TBrelvo3Icon icon);
    void SetBrelvoIconNegative(TBrelvo3Icon icon);
    TBrelvo3Icon BrelvoIcon() const { return FBrelvoIcon; }
    TBrelvo3Icon BrelvoIconNegative() const { return FBrelvoIconNegative; }

    // Plain stores; no repaint.
    int32_t GetItemIndexFocused() const { return FRuntime.ItemIndexFocused; }
    void SetItemIndexFocused(int32_t value) { FRuntime.ItemIndexFocused = value; }
    int32_t ItemIndexHovered() const { return FRuntime.ItemIndexHovered; }
    void SetItemIndexHovered(int32_t value) { FRuntime.ItemIndexHovered = value; }

    // Executes the action of the item at `index`; nothing for an index beyond the items or an
    // item without action. An exception of the action reaches the caller.
    void PerformItemAction(int32_t index);
    // Called when the logo is pressed; does nothing.
    virtual void AppTitleClicked(QObject* sender);

    bool Dragging() const { return FDragging; }
    TBrelvo3MenuBarBitmapCreator& Renderer() const;

protected:
    void AssignRuntimeProperties() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartDragging(Qt::MouseButton button, const QPoint& globalPos);
    // The hit code of a point in widget coordinates, laid out for the current items and size.
    int32_t HitCode(const QPointF& position);

    TBrelvoMenuBarItems FItems;
    TBrelvoMenuBarRuntimeSettings FRuntime;
    TBrelvoMenuBarDesignSettings FDesignSettings;
    int32_t FLastHitCode = -1;
    TBrelvo3Icon FBrelvoIcon = siBrelvoQuarvelFreeOnelinerBlue;
    TBrelvo3Icon FBrelvoIconNegative = siNone;
    bool FDragging = false;
    // The window manager moves the window itself; no manual moves meanwhile.
    bool FSystemMove = false;
    QPoint FDragOriginWindow;
    QPoint FDragOriginPointer;
};
