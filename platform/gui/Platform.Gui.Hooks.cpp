#include "Platform.Gui.Hooks.h"

#include "Platform.MainThread.h"
#include "Platform.OpenURL.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMetaObject>
#include <QUrl>

void InstallGuiHooks() {
    MarkMainThread();
    // Paints, timers and posted messages go on while the core waits; clicks and keys stay
    // queued until the main loop runs again, so none can act in the middle of a look-up.
    SetProcessMessagesHook([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Without a wake-up the input held back may wait for the next unrelated event.
        if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
            dispatcher->wakeUp();
    });
    SetRunOnMainThreadHook([](const std::function<void()>& work) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            work();
            return;
        }
        QMetaObject::invokeMethod(
            app, [&work] { work(); }, Qt::BlockingQueuedConnection);
    });
    SetPostToMainThreadHook([](std::function<void()> work) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    });
    SetOpenURLHook([](const std::string& url) {
        return QDesktopServices::openUrl(
            QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode));
    });
}

void RemoveGuiHooks() {
    SetProcessMessagesHook(nullptr);
    SetRunOnMainThreadHook(nullptr);
    SetPostToMainThreadHook(nullptr);
    SetOpenURLHook(nullptr);
}
