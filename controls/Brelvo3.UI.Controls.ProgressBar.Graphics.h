#pragma once
// The progress bar drawn in table cells for the mark-up "{progress:...}". Sizes and colours
// always come from the standard style; the progress is coloured with the wheel's gradient.
//
// Mark-up inside the braces: "-" (track only, captioned "-"); "value|caption"; "a/b" (a of b,
// captioned "a / b"); or a plain value in percent (captioned with the rounded percentage).

#include "Platform.Gui.Rect.h"

#include <QPainter>
#include <string>

// True when `text` is a progress mark-up; `value` and `caption` are then its parts. Only a text
// without the prefix or without the closing brace is not one.
bool IsBrelvo3ProgressText(const std::string& text, double& value, std::string& caption);

// Draws a bar for `value` (limited to 0..100) in `rect` with the canvas's current font.
void DrawBrelvo3ProgressBarRect(double value, QPainter& canvas, const TRect& rect,
                                const std::string& caption);
