#include "Platform.Gui.Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

int GOverrideX = 0;
int GOverrideY = 0;

QScreen* PrimaryScreen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

// Logical resolution: Qt already scales widget coordinates by the device pixel ratio.
int Resolution(qreal (QScreen::*dotsPerInch)() const) {
    QScreen* screen = PrimaryScreen();
    if (!screen)
        return 96;
    const int value = static_cast<int>(std::lround((screen->*dotsPerInch)()));
    return value > 0 ? value : 96;
}

} // namespace

int ScreenPixelsPerInchX() {
    return GOverrideX > 0 ? GOverrideX : Resolution(&QScreen::logicalDotsPerInchX);
}

int ScreenPixelsPerInchY() {
    return GOverrideY > 0 ? GOverrideY : Resolution(&QScreen::logicalDotsPerInchY);
}

void SetScreenPixelsPerInchOverride(int x, int y) {
    GOverrideX = x;
    GOverrideY = y;
}
