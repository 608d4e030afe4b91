#pragma once
// TestSupport.GuiRender: RenderControlImage, TScreenResolutionScope and SaveShot draw any
// control offscreen at a chosen resolution and device pixel ratio, for tests and screenshots.
//
//   TScreenResolutionScope screen(96, 2.0);      // device ppi 96 x 2 = 192, ratio 2
//   TMyControl control;                          // create and size it inside the scope
//   control.SetBounds(0, 0, 160, 48);            // logical pixels
//   QImage image = RenderControlImage(control);  // 320 x 192 device pixels
//   SaveShot(image, "my-control-192.png");       // into $BRELVO_SHOTS_DIR, when set
//
// The scope fixes what ScreenPixelsPerInchX/Y and ScreenDevicePixelRatio return and puts the
// previous values back at its end. Getters of the design records then answer in device pixels.

#include <QImage>
#include <string>

class QWidget;

class TScreenResolutionScope {
public:
    // `logicalPpi` is the screen's logical resolution; the device resolution the controls scale
    // by is logicalPpi x ratio.
    TScreenResolutionScope(int logicalPpi, double ratio);
    ~TScreenResolutionScope();
    TScreenResolutionScope(const TScreenResolutionScope&) = delete;
    TScreenResolutionScope& operator=(const TScreenResolutionScope&) = delete;

private:
    int FOldX, FOldY;
    double FOldRatio;
};

// The widget (and its children) painted as the screen would show it: its logical size times the
// current device pixel ratio, in device pixels (the image's own ratio is 1), Format_ARGB32.
QImage RenderControlImage(QWidget& widget);
// Writes the image as a PNG into $BRELVO_SHOTS_DIR under `fileName`; returns the path written,
// or an empty text when the variable is not set or writing failed.
std::string SaveShot(const QImage& image, const std::string& fileName);
