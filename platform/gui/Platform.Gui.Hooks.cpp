#include "Platform.Gui.Hooks.h"

#include "Platform.MainThread.h"
#include "Platform.OpenURL.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

void InstallGuiHooks() {
    MarkMainThread();
    SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    SetRunOnMainThreadHook([](const std::function<void()>& work) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            work();
            return;
        }
        QMetaObject::invokeMethod(
            app, [&work] { work(); }, Qt::BlockingQueuedConnection);
    });
    SetOpenURLHook([](const std::string& url) {
        return QDesktopServices::openUrl(
            QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode));
    });
}

void RemoveGuiHooks() {
    SetProcessMessagesHook(nullptr);
    SetRunOnMainThreadHook(nullptr);
    SetOpenURLHook(nullptr);
}
