#include "Kalvum.Windows.UI.XP.h"

#include "Kalvum.Debug.h"

#include <QEvent>
#include <QTimer>

const TWindowsXPForm::TClass& TWindowsXPForm::Class() {
    static const TClass descriptor;
    return descriptor;
}

TWindowsXPForm::TWindowsXPForm(QWidget* parent) : QWidget(parent) {}

void TWindowsXPForm::TestDoAfterShown(bool force) {
    if (!FAfterShownPending || !(isVisible() || force))
        return;
    FAfterShownPending = false;
    try {
        DoAfterShown();
    } catch (const std::exception& e) {
        LogException(DebugLogger(), e, "TSimpleBrelvoForm.WndProc", 5);
    }
}

void TWindowsXPForm::DoAfterShown() {
    LogEnterMethod(DebugLogger(), "TWindowsXPForm.DoAfterShown", 8);
    FAfterShownPending = false;
    // Hiding the task-bar button of the application form has no meaning on this platform.
    LogLeaveMethod(DebugLogger(), "TWindowsXPForm.DoAfterShown", 8);
}

bool TWindowsXPForm::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // A window covered by its children gets no paint event of its own; the flush of its
    // backing store (UpdateRequest) tells that it was painted.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::WindowActivate:
        TestDoAfterShown(false);
        break;
    default:
        break;
    }
    return result;
}

void TWindowsXPForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Platforms without a paint of their own (offscreen) still get DoAfterShown once shown.
    if (FAfterShownPending)
        QTimer::singleShot(0, this, [this] { TestDoAfterShown(false); });
}

void InitializeKalvumWindowsUIXP() {
    LogEnterUnitInitialization(DebugLogger(), "Kalvum.Windows.UI.XP");
    RegisterClass(TWindowsXPForm::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Kalvum.Windows.UI.XP");
}

void FinalizeKalvumWindowsUIXP() {}
