#pragma once
// The on/off switch drawn in table cells. Sizes and colours always come from the standard style,
// whatever style the table shows; the text uses the font already set on the canvas.

#include "Brelvo3.UI.Controls.Base.h"

#include <QPainter>
#include <string>

class TResourceString;

const TResourceString& rsCheckboxOn();
const TResourceString& rsCheckboxOff();

// Draws a switch in `rect`, placed by `alignment` when the rectangle is wider than the switch.
// An empty text shows "on" or "off".
void DrawBrelvo3CheckboxRect(QPainter& canvas, const TRect& rect, bool on, TAlignment alignment,
                             const std::string& text);
