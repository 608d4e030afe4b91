#pragma once
// Qt queues the window system's input and hands it out in its event loop; tests queue a key press
// the same way. Qt exports this entry point but installs no public header for it.

#include <QEvent>
#include <QString>
#include <QWindow>

class QWindowSystemInterface {
public:
    class AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                               Qt::KeyboardModifiers modifiers, const QString& text = QString(),
                               bool autorepeat = false, ushort count = 1);
};
