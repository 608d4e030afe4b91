#include "Platform.Gui.Hooks.h"

#include "Platform.MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

void InstallGuiHooks() {
    MarkMainThread();
    SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    SetRunOnMainThreadHook([](const std::function<void()>& work) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            work();
            return;
        }
        QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
    });
}

void RemoveGuiHooks() {
    SetProcessMessagesHook(nullptr);
    SetRunOnMainThreadHook(nullptr);
}
