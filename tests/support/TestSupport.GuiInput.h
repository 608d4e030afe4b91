#pragma once
// Mouse input sent straight to a widget, as the window system would deliver it.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A press, release or move at `at` (logical pixels in the widget); a press holds `button` down.
inline void SendMouse(QWidget& widget, QEvent::Type type, QPointF at,
                      Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), changed, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press and a release at the same place.
inline void SendClick(QWidget& widget, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonPress, at, button);
    SendMouse(widget, QEvent::MouseButtonRelease, at, button);
}
