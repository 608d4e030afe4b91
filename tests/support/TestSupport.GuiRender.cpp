/*
 * Draws a widget offscreen at the current device pixel ratio, and lets tests override the screen's
 * pixels per inch and device pixel ratio for a stretch of code. Scopes nest: each saves the
 * globals the enclosing scope set, installs its own and hands them to the screen overrides, and
 * its destructor puts the saved ones back. Scopes must therefore end in the reverse order they
 * began.
 */
#include "TestSupport.GuiRender.h"

#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"

#include <QWidget>
#include <cmath>
#include <cstdlib>

namespace {

// The overrides of the innermost scope; 0 when none.
int GScopeX = 0, GScopeY = 0;
double GScopeRatio = 0;

} // namespace

TScreenResolutionScope::TScreenResolutionScope(int logicalPpi, double ratio)
    : FOldX(GScopeX), FOldY(GScopeY), FOldRatio(GScopeRatio) {
    // Both axes get the device resolution, rounded to nearest: 96 at 1.25 gives 120.
    GScopeX = GScopeY = static_cast<int>(std::lround(logicalPpi * ratio));
    GScopeRatio = ratio;
    SetScreenPixelsPerInchOverride(GScopeX, GScopeY);
    SetScreenDevicePixelRatioOverride(GScopeRatio);
}

// After the outermost scope ends, the overrides go back to 0.
TScreenResolutionScope::~TScreenResolutionScope() {
    GScopeX = FOldX;
    GScopeY = FOldY;
    GScopeRatio = FOldRatio;
    SetScreenPixelsPerInchOverride(GScopeX, GScopeY);
    SetScreenDevicePixelRatioOverride(GScopeRatio);
}

QImage RenderControlImage(QWidget& widget) {
    const double ratio = ScreenDevicePixelRatio();
    // Subtracting 1e-9 keeps a product that lands a hair above a whole number, such as
    // 176.0000000001, at 176 instead of 177.
    QImage image(static_cast<int>(std::ceil(widget.width() * ratio - 1e-9)),
                 static_cast<int>(std::ceil(widget.height() * ratio - 1e-9)),
                 QImage::Format_ARGB32);
    // With the ratio set, the widget paints in logical coordinates scaled to fill the device
    // pixels. Resetting it afterwards makes the image's size read in device pixels.
    image.setDevicePixelRatio(ratio);
    // Pixels the widget leaves unpainted stay at alpha 0.
    image.fill(Qt::transparent);
    widget.render(&image);
    image.setDevicePixelRatio(1.0);
    return image;
}

std::string SaveShot(const QImage& image, const std::string& fileName) {
    const char* folder = std::getenv("BRELVO_SHOTS_DIR");
    if (!folder || !*folder)
        return {};
    const std::string path = std::string(folder) + "/" + fileName;
    return SaveImagePng(image, path) ? path : std::string();
}
