#include "Brelvo3.UI.Controls.StatusButton.h"

#include "Platform.Gui.Screen.h"
#include "Platform.Gui.TextFit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {

// Widget geometry from the records' device pixels.
int Logical(int32_t devicePixels) {
    return DeviceToLogicalPixels(devicePixels);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TBrelvo3StatusButton

const TCustomBrelvoBGRAControlClass& TBrelvo3StatusButton::Class() {
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3StatusButtonBitmapCreator, false,
                                                 TBrelvo3StatusButton>
        descriptor;
    return descriptor;
}

TBrelvo3StatusButton::TBrelvo3StatusButton(QWidget* owner,
                                           const TBrelvoStatusButtonDesignSettings& settings)
    : TCustomBrelvoBGRAControl(Class(), owner) {
    setMouseTracking(true);
    // Outside a panel's stack the button keeps its distance to the right edge.
    SetAnchors(akTop | akRight);
    SetDesignSettings(settings);
    // No key presses it, so Tab passes it by; a click still focuses it.
    setFocusPolicy(Qt::ClickFocus);
}

TBrelvo3StatusButtonBitmapCreator& TBrelvo3StatusButton::Renderer() const {
    return *static_cast<TBrelvo3StatusButtonBitmapCreator*>(BitmapCreator());
}

void TBrelvo3StatusButton::Changed() {
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3StatusButton::SetDesignSettings(const TBrelvoStatusButtonDesignSettings& value) {
    FDesignSettings = value;
    Renderer().SetDesignSettings(FDesignSettings);
    RealignSize();
    Changed();
}

void TBrelvo3StatusButton::SetProgress(double value) {
    // NaN never equals itself; it is stored once and drawn as no progress.
    if (value == FRuntimeSettings.Progress ||
        (std::isnan(value) && std::isnan(FRuntimeSettings.Progress)))
        return;
    FRuntimeSettings.Progress = value;
    Changed();
}

void TBrelvo3StatusButton::SetStatusTitle(const std::string& value) {
    if (value == FRuntimeSettings.StatusTitle)
        return;
    FRuntimeSettings.StatusTitle = value;
    Changed();
}

void TBrelvo3StatusButton::SetSubtitle(const std::string& value) {
    if (value == FRuntimeSettings.Subtitle)
        return;
    FRuntimeSettings.Subtitle = value;
    Changed();
}

void TBrelvo3StatusButton::SetAllKnown(bool value) {
    if (value == FRuntimeSettings.AllKnown)
        return;
    FRuntimeSettings.AllKnown = value;
    Changed();
}

void TBrelvo3StatusButton::RealignSize() {
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int width = Logical(FDesignSettings.WidthPixels());
    const int height = Logical(FDesignSettings.HeightPixels());
    SetBounds(parent->contentsRect().width() - width - Logical(FDesignSettings.RightOffsetPixels()),
              y(), width, height);
    // In a panel the stack decides the final position.
    if (auto* panel = qobject_cast<TBrelvo3StatusButtonPanel*>(parentWidget()))
        panel->Realign();
}

void TBrelvo3StatusButton::AssignRuntimeProperties() {
    Renderer().SetRuntimeSettings(FRuntimeSettings);
    Renderer().SetDesignSettings(FDesignSettings);
}

bool TBrelvo3StatusButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && Renderer().TextCut()) {
        std::string text = FRuntimeSettings.StatusTitle;
        if (!FRuntimeSettings.Subtitle.empty())
            text += "\n" + FRuntimeSettings.Subtitle;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToolTipText(text), this);
        return true;
    }
    return TCustomBrelvoBGRAControl::event(event);
}

void TBrelvo3StatusButton::mousePressEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mousePressEvent(event);
    FPressed = event->button() == Qt::LeftButton;
}

void TBrelvo3StatusButton::mouseReleaseEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseReleaseEvent(event);
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && OnClick)
        OnClick(this);
}

// Coloured backgrounds and the disc inside the ring are part of the base layer, so a change of
// hover or focus redraws it.
void TBrelvo3StatusButton::enterEvent(QEnterEvent* event) {
    InvalidateBaseBitmap();
    TCustomBrelvoBGRAControl::enterEvent(event);
}

void TBrelvo3StatusButton::leaveEvent(QEvent* event) {
    InvalidateBaseBitmap();
    TCustomBrelvoBGRAControl::leaveEvent(event);
}

void TBrelvo3StatusButton::focusInEvent(QFocusEvent* event) {
    InvalidateBaseBitmap();
    TCustomBrelvoBGRAControl::focusInEvent(event);
}

void TBrelvo3StatusButton::focusOutEvent(QFocusEvent* event) {
    InvalidateBaseBitmap();
    TCustomBrelvoBGRAControl::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3StatusButtonPanel

std::unique_ptr<TBrelvo3StatusButtonPanel> TBrelvo3StatusButtonPanel::CreateWithDesignSettings(
    QWidget* owner, const TBrelvoStatusButtonDesignSettings& settings) {
    return std::unique_ptr<TBrelvo3StatusButtonPanel>(
        new TBrelvo3StatusButtonPanel(owner, settings));
}

TBrelvo3StatusButtonPanel::TBrelvo3StatusButtonPanel(
    QWidget* owner, const TBrelvoStatusButtonDesignSettings& settings)
    : QWidget(owner), FDesignSettings(settings) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Place();
}

TBrelvo3StatusButtonPanel::~TBrelvo3StatusButtonPanel() = default;

TBrelvo3StatusButton* TBrelvo3StatusButtonPanel::AddButton(const std::string& title) {
    auto* button = new TBrelvo3StatusButton(this, FDesignSettings);
    // Top-aligned children stack in creation order, so the new one lands below the others.
    button->SetAlign(alTop);
    button->SetStatusTitle(title);
    FButtons.emplace_back(button);
    const int width = Logical(FDesignSettings.WidthPixels());
    const int children =
        static_cast<int>(findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
    resize(width, children * button->height());
    FTabOrder = children - 1;
    Place();
    button->show();
    Realign();
    return button;
}

// Painted in the main window's colour (which follows the style), not in its parent's.
void TBrelvo3StatusButtonPanel::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    canvas.fillRect(rect(), ColorToQColor(MainWindowColor()));
}

void TBrelvo3StatusButtonPanel::Realign() {
    AlignControls(*this);
}

void TBrelvo3StatusButtonPanel::Place() {
    const QWidget* parent = parentWidget();
    const int width = Logical(FDesignSettings.WidthPixels());
    move(parent ? parent->width() - width : 0, Logical(FDesignSettings.TopOffsetPixels()));
    // Anchored top and right: it stays flush with the right edge of a resized parent.
    SetControlAnchors(*this, akTop | akRight);
}
