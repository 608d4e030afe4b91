#include "Platform.Gui.GlobalMenu.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

bool GlobalMenuAvailable() {
    // Qt offers its menu bar to the desktop through this service on X11 and Wayland.
    const QString platform = QGuiApplication::platformName();
    if (platform != "xcb" && !platform.startsWith("wayland"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    return daemon && daemon->isServiceRegistered("com.canonical.AppMenu.Registrar").value();
}
