/*
 * Reports the primary screen's resolution and pixel ratio and converts lengths between logical and
 * device pixels. Test overrides held in file state win whenever they are positive. Resolution
 * multiplies the logical DPI by ScreenDevicePixelRatio, so overriding only the ratio also changes
 * the reported DPI.
 */
#include "Platform.Gui.Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// Zero or below means no override, and the getters then ask the screen.
int GOverrideX = 0;
int GOverrideY = 0;
double GOverrideRatio = 0;

// Null without a QGuiApplication, so callers fall back to 96 DPI and ratio 1.
QScreen* PrimaryScreen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

// Logical resolution times the ratio: Qt scales widget coordinates by the ratio, the renderers
// do not.
int Resolution(qreal (QScreen::*dotsPerInch)() const) {
    QScreen* screen = PrimaryScreen();
    if (!screen)
        return 96;
    // For example, 96 logical DPI at ratio 1.5 gives 144.
    const int value =
        static_cast<int>(std::lround((screen->*dotsPerInch)() * ScreenDevicePixelRatio()));
    return value > 0 ? value : 96;
}

} // namespace

int ScreenPixelsPerInchX() {
    return GOverrideX > 0 ? GOverrideX : Resolution(&QScreen::logicalDotsPerInchX);
}

int ScreenPixelsPerInchY() {
    return GOverrideY > 0 ? GOverrideY : Resolution(&QScreen::logicalDotsPerInchY);
}

double ScreenDevicePixelRatio() {
    if (GOverrideRatio > 0)
        return GOverrideRatio;
    QScreen* screen = PrimaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

void SetScreenPixelsPerInchOverride(int x, int y) {
    GOverrideX = x;
    GOverrideY = y;
}

void SetScreenDevicePixelRatioOverride(double ratio) {
    GOverrideRatio = ratio;
}

// For example, 10.3 logical pixels at ratio 2 give 21.
int LogicalToDevicePixels(double logical) {
    return static_cast<int>(std::lround(logical * ScreenDevicePixelRatio()));
}

int DeviceToLogicalPixels(double device) {
    return static_cast<int>(std::lround(device / ScreenDevicePixelRatio()));
}
