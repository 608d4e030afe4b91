/*
 * Draws the two-half on/off switch used in table cells and provides its two resource texts.
 * DrawBrelvo3CheckboxRect takes sizes and colours from Brelvo3Style.Checkbox and narrows the given
 * rectangle to the switch width by alignment. It centres the switch vertically, fills the body,
 * then lights one half and writes the text there, with the grip mark in the other half. The
 * painter state is saved and restored around the drawing, so the caller's pen and render hints
 * come back unchanged.
 */
#include "Brelvo3.UI.Controls.Checkbox.Graphics.h"

#include "Brelvo3.UI.Controls.Checkbox.Consts.h"
#include "Brelvo3.UI.Style.h"
#include "Kalvum.ResourceStrings.h"

// Function-local static: the string is looked up on the first call and the same reference is
// returned afterwards.
const TResourceString& rsCheckboxOn() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Controls.Checkbox.Graphics.rsCheckboxOn", "on");
    return s;
}

const TResourceString& rsCheckboxOff() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Controls.Checkbox.Graphics.rsCheckboxOff", "off");
    return s;
}

namespace {

constexpr const char* GripMark = "* * *";

// The pen colour set here stays on the canvas until the next call changes it; TextDontClip lets
// text wider than `rect` spill past it.
void DrawCentred(QPainter& canvas, const TRect& rect, const std::string& text, TColor color) {
    canvas.setPen(ColorToQColor(color));
    canvas.drawText(rect.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                    QString::fromStdString(text));
}

} // namespace

void DrawBrelvo3CheckboxRect(QPainter& canvas, const TRect& rect, bool on, TAlignment alignment,
                             const std::string& text) {
    const TBrelvoCheckboxDesignSettings& settings = Brelvo3Style.Checkbox;
    const int32_t w = settings.WidthPixels();
    const int32_t h = settings.HeightPixels();

    int32_t left = rect.Left;
    int32_t right = rect.Right;
    // Only a wider cell is narrowed; a narrower one keeps its full width. Example, taCenter: width
    // 300 and w 200 give d 50, so the switch spans 200. With an odd difference (301 - 200), d is
    // 50 and the switch spans 201.
    if (w < rect.Width()) {
        switch (alignment) {
        case taLeftJustify:
            right = left + w;
            break;
        case taRightJustify:
            left = right - w;
            break;
        case taCenter: {
            const int32_t d = (rect.Width() - w) / 2;
            left += d;
            right -= d;
            break;
        }
        }
    }
    // If h is larger than the cell height, top lies above rect.Top. Example: height 20 and h 14
    // give top = rect.Top + 3.
    const int32_t top = rect.Top + (rect.Height() - h) / 2;
    const TRect body = Rect(left, top, right, top + h);

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(body.ToQRect(), ColorToQColor(settings.Background.BackgroundColor));
    const int32_t middle = left + (right - left) / 2;
    // The halves are inset one pixel from the body's top, bottom and outer sides. Example: left 0
    // and right 200 give middle 100, a left half from 1 to 100 and a right half from 101 to 199.
    const TRect leftHalf = Rect(left + 1, top + 1, middle, top + h - 1);
    const TRect rightHalf = Rect(middle + 1, top + 1, right - 1, top + h - 1);
    // When on, the right half is lit and the grip sits on the left. When off, this is mirrored.
    if (on) {
        canvas.fillRect(rightHalf.ToQRect(), ColorToQColor(settings.EnabledState.BackgroundColor));
        DrawCentred(canvas, leftHalf, GripMark, settings.Background.FontColor);
        DrawCentred(canvas, rightHalf, text.empty() ? rsCheckboxOn().Text() : text,
                    settings.EnabledState.FontColor);
    } else {
        canvas.fillRect(leftHalf.ToQRect(), ColorToQColor(settings.DisabledState.BackgroundColor));
        DrawCentred(canvas, leftHalf, text.empty() ? rsCheckboxOff().Text() : text,
                    settings.DisabledState.FontColor);
        DrawCentred(canvas, rightHalf, GripMark, settings.Background.FontColor);
    }
    canvas.restore();
}
