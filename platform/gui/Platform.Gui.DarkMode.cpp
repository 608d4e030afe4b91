/*
 * Decides dark mode from three sources in priority order: the test override, the portal's colour
 * scheme, then a theme name. StartFollowingSystemDarkMode fills in the last two once, using
 * blocking D-Bus calls bounded by a timeout, and connects a listener object to the portal's
 * SettingChanged signal. The listener updates the portal answer and calls the stored callback only
 * when the combined answer flips. StopFollowingSystemDarkMode disconnects and deletes the listener
 * and clears everything except the override.
 */
#include "Platform.Gui.DarkMode.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr int PortalTimeoutMs = 100;
const char* const PortalService = "org.freedesktop.portal.Desktop";
const char* const PortalPath = "/org/freedesktop/portal/desktop";
const char* const PortalSettings = "org.freedesktop.portal.Settings";

// Set only by SetSystemDarkModeOverride; Stop leaves it as it is.
std::optional<bool> GOverride;
std::optional<bool> GPortalDark; // from the portal's colour scheme, when it told one
bool GThemeDark = false;         // from the theme name
std::function<void()> GOnChange;

// Receives the portal's SettingChanged signal.
class TPortalListener : public QObject {
    Q_OBJECT

public slots:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme"))
            return;
        // Sampled before the update, so the callback fires only when the combined answer actually
        // changes, and not when the override hides the change.
        const bool before = SystemIsInDarkMode();
        bool ok = false;
        const unsigned scheme = value.variant().toUInt(&ok);
        // A value that is not an unsigned number clears the portal answer, so the theme name
        // decides again.
        GPortalDark = ok ? std::optional<bool>(ColorSchemeIsDark(scheme)) : std::nullopt;
        if (SystemIsInDarkMode() != before && GOnChange)
            GOnChange();
    }
};

// A QPointer, so Stop's check sees null once the listener has been deleted.
QPointer<TPortalListener> GListener;

// The portal's answer to Read(group, key), unwrapped; invalid when there is none in time.
QVariant ReadPortalSetting(QDBusConnection& bus, const QString& group, const QString& key,
                           bool& timedOut) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings, "Read");
    message << group << key;
    const QDBusMessage reply = bus.call(message, QDBus::Block, PortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // A timeout or no-reply sets timedOut true; any other error sets it false. After a
        // timeout, the caller makes no further calls and does not subscribe.
        timedOut = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                   reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout");
        return {};
    }
    QVariant value = reply.arguments().first();
    // Read wraps the value in one variant more than the setting itself.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

bool ColorSchemeIsDark(unsigned scheme) {
    return scheme == 1;
}

bool ThemeNameIsDark(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("DARK") != std::string::npos;
}

bool SystemIsInDarkMode() {
    if (GOverride)
        return *GOverride;
    if (GPortalDark)
        return *GPortalDark;
    return GThemeDark;
}

void StartFollowingSystemDarkMode(std::function<void()> onChange) {
    // Stops first, so a second call keeps neither the old listener nor stale portal or theme
    // answers.
    StopFollowingSystemDarkMode();
    GOnChange = std::move(onChange);
    const char* gtkTheme = std::getenv("GTK_THEME");
    // The portal's scheme, when the call below gets a valid one, still takes priority over this in
    // SystemIsInDarkMode.
    GThemeDark = gtkTheme && ThemeNameIsDark(gtkTheme);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bool timedOut = false;
    const QVariant scheme =
        ReadPortalSetting(bus, "org.freedesktop.appearance", "color-scheme", timedOut);
    bool ok = false;
    const unsigned value = scheme.toUInt(&ok);
    if (scheme.isValid() && ok)
        GPortalDark = ColorSchemeIsDark(value);
    else if (!timedOut && !(gtkTheme && *gtkTheme)) {
        const QVariant theme =
            ReadPortalSetting(bus, "org.gnome.desktop.interface", "gtk-theme", timedOut);
        GThemeDark = theme.isValid() && ThemeNameIsDark(theme.toString().toStdString());
    }
    // After a timeout no listener is created, so later changes are not followed.
    if (timedOut)
        return;
    GListener = new TPortalListener;
    GListener->moveToThread(QCoreApplication::instance()->thread());
    bus.connect(PortalService, PortalPath, PortalSettings, "SettingChanged", GListener,
                SLOT(SettingChanged(QString, QString, QDBusVariant)));
}

void StopFollowingSystemDarkMode() {
    if (GListener) {
        QDBusConnection::sessionBus().disconnect(
            PortalService, PortalPath, PortalSettings, "SettingChanged", GListener,
            SLOT(SettingChanged(QString, QString, QDBusVariant)));
        delete GListener;
    }
    GPortalDark.reset();
    GThemeDark = false;
    GOnChange = nullptr;
}

void SetSystemDarkModeOverride(std::optional<bool> dark) {
    GOverride = dark;
}

#include "Platform.Gui.DarkMode.moc"
