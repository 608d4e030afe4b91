#pragma once
// The custom-drawn strip glued to the bottom edge of the main window, in four states:
//   collapsed  - a low strip with the item captions in a row of equal cells;
//   expanded   - taller, with each item's icon above its caption;
//   sub-menu   - expanded plus the opened item's sub-items in rows above it;
//   page view  - a low strip with the current screen's caption, a close button that asks the
//                window to go back, and optionally a jumper (a grip of lines) that expands it.
// A state change takes effect at once; the height follows in an animation driven by a timer
// whose ticks post a message to the bar. After the animation the timer keeps ticking once a
// second, so a settled bar repaints once a second until the next change. The bottom eight rows
// are a grip that resizes the main window's height.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.ButtonBar.Consts.h"
#include "Brelvo3.UI.Controls.ButtonBar.Data.h"
#include "Brelvo3.UI.Controls.ButtonBar.Graphics.h"
#include "Platform.DateUtils.h"

#include <QEvent>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

// The message a timer tick posts to the bar; it runs one animation step.
constexpr int LMButtonBarAnimation = 1098;

class TBrelvo3ButtonBar : public TCustomBrelvoBGRAControl {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    // A collapsed bar with the standard design settings, glued to the bottom of `owner`.
    explicit TBrelvo3ButtonBar(QWidget* owner = nullptr);
    // The bar as the window builds it.
    TBrelvo3ButtonBar(QWidget* owner, const TBrelvoButtonBarDesignSettings& designSettings);
    ~TBrelvo3ButtonBar() override;

    TBrelvoButtonBarItems& Items() { return *FItems; }
    const TBrelvoButtonBarDesignSettings& DesignSettings() const { return FDesignSettings; }
    // Stores the copy, takes the height of the current state and repaints.
    void SetDesignSettings(const TBrelvoButtonBarDesignSettings& value);

    void SetBounds(int left, int top, int width, int height) override;
    // Sets the height (device pixels, as the design settings give it) and keeps the bar's
    // bottom on its parent's bottom edge.
    void SetNewHeight(int32_t height);
    // The bar's height in device pixels.
    int32_t CurrentHeight() const;
    void InvalidateBaseBitmap() override;

    // State changes; each starts an animation of the height.
    void Collapse();
    void Expand();
    void ExpandSubMenu(int32_t index);
    void ShowPageView(const std::string& text);
    // Closes an opened bar back to what it showed before it opened: the page view with its
    // caption, or the collapsed row.
    void CloseMenu();
    int32_t State() const { return FState; }
    // Whether the bar has items, so that it can open.
    bool HasMenu() const;
    const std::string& PageViewText() const { return FPageViewText; }

    // The height of the current state, and of `state` with item `index` opened, in device
    // pixels.
    int32_t GetIntendedHeight() const { return GetIntendedHeight(FState, -1); }
    int32_t GetIntendedHeight(int32_t state, int32_t index) const;

    // Plain stores without repaint.
    int32_t GetItemIndexFocused() const { return FRuntime.ItemIndexFocused; }
    void SetItemIndexFocused(int32_t value) { FRuntime.ItemIndexFocused = value; }
    int32_t ItemIndexHovered() const { return FRuntime.ItemIndexHovered; }
    void SetItemIndexHovered(int32_t value) { FRuntime.ItemIndexHovered = value; }
    int32_t GetSubItemIndexFocused() const { return FRuntime.SubItemIndexFocused; }
    void SetSubItemIndexFocused(int32_t value) { FRuntime.SubItemIndexFocused = value; }
    int32_t SubItemIndexHovered() const { return FRuntime.SubItemIndexHovered; }
    void SetSubItemIndexHovered(int32_t value) { FRuntime.SubItemIndexHovered = value; }
    int32_t GetFocusLevel() const { return FRuntime.FocusLevel; }
    void SetFocusLevel(int32_t value) { FRuntime.FocusLevel = value; }
    // A new value >= 0 opens that item's sub-menu.
    int32_t GetItemIndexOpened() const { return FRuntime.ItemIndexOpened; }
    void SetItemIndexOpened(int32_t value);
    // These repaint when the value changes.
    bool GetCloseButtonFocused() const { return FRuntime.CloseButtonFocused; }
    void SetCloseButtonFocused(bool value);
    bool CloseButtonHovered() const { return FRuntime.CloseButtonHovered; }
    void SetCloseButtonHovered(bool value);
    bool GetJumperFocused() const { return FRuntime.JumperFocused; }
    void SetJumperFocused(bool value);
    bool JumperHovered() const { return FRuntime.JumperHovered; }
    void SetJumperHovered(bool value);
    // Plain store; the window sets it when there is a screen to go back to.
    bool CloseButtonAvailable() const { return FRuntime.CloseButtonAvailable; }
    void SetCloseButtonAvailable(bool value) { FRuntime.CloseButtonAvailable = value; }
    int32_t AnimationOffset() const { return FRuntime.AnimationOffset; }
    int32_t TargetHeight() const { return FTargetHeight; }

    // Opens the item's sub-menu when it has one, then executes its action. Nothing for an
    // index beyond the items. An exception of the action reaches the caller.
    void PerformItemAction(int32_t index);
    void PerformSubItemAction(int32_t index);
    void PerformAction() override;
    void DoGetFocusOrHover() override;
    void DoLooseFocusOrHover() override;

    // The page view's close button was clicked.
    std::function<void(QObject* sender)> OnPageViewClosed;
    // A request to paint the background of a rectangle into a bitmap; nothing raises it.
    TBrelvoGetBackgroundEvent OnGetBackground;

    // One animation step, as a timer tick runs it.
    void AnimateButtonBar();
    QTimer& Timer() const { return *FTimer; }
    TBrelvo3ButtonBarBitmapCreator& Renderer() const;

protected:
    virtual void DoPageViewClosed();
    void DoGetBackground(const TRect& rect, QImage& bitmap);
    void TimerAction();
    // The wall-clock time that drives the animation.
    virtual TDateTime Now() const;

    void AssignRuntimeProperties() override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartStateChange(int32_t state, int32_t index);
    // A Tab stop only with items: without them no key can do anything here.
    void UpdateFocusPolicy();
    bool JumperShown() const;
    void GlueToParent();
    // A point of the widget in layer pixels, with the layout brought up to date.
    QPoint LayerPoint(const QPointF& position);
    void ResizeMainForm(int32_t y);

    std::unique_ptr<QTimer> FTimer;
    std::unique_ptr<TBrelvoButtonBarItems> FItems;
    TBrelvoButtonBarDesignSettings FDesignSettings;
    TBrelvoButtonBarRuntimeSettings FRuntime;
    int32_t FState = bbsCollapsed;
    // The collapsed row or the page view, whichever the bar showed before it was opened.
    int32_t FStateBeforeOpening = bbsCollapsed;
    std::string FPageViewText;
    TDateTime FAnimationStart = 0;
    TDateTime FAnimationEnd = 0;
    int32_t FStartHeight = 0;
    int32_t FTargetHeight = 0;
    int32_t FHeightDelta = 0;
    // Ticks of an earlier animation still queued are dropped.
    uint32_t FAnimationId = 0;
    int32_t FLastHitItem = -1;
    int32_t FLastHitSubItem = -1;
    bool FResizing = false;
    int32_t FResizeStartY = 0;
    bool FResizeCursor = false;
};
