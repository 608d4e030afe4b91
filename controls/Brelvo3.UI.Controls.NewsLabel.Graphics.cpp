/*
 * Implements the news label's renderer in two layers. The base layer holds the header and body
 * texts in their plain colours and is redrawn only when it has been invalidated. The overlay is
 * cleared and redrawn on every update and shows the focus or hover look. Rectangles are
 * recalculated on each update from the current size and scale.
 */
#include "Brelvo3.UI.Controls.NewsLabel.Graphics.h"

namespace {

constexpr int32_t HeaderHeight = 20;
constexpr int32_t FrameInset = 4;

enum TNewsLabelMode : int32_t { nlmNothing = 0, nlmDottedFrame = 1, nlmHeaderColor = 2 };

} // namespace

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3NewsLabelBitmapCreator::Class() {
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3NewsLabelBitmapCreator> descriptor;
    return descriptor;
}

int32_t TBrelvo3NewsLabelBitmapCreator::Px(int32_t length) const {
    // Scales a design length and rounds it to whole device pixels; if Scaled multiplies by 1.5,
    // Px(20) gives 30.
    return NearestInt(Scaled(length));
}

void TBrelvo3NewsLabelBitmapCreator::SetDesignSettings(
    const TBrelvoNewsLabelDesignSettings& settings) {
    FDesignSettings = settings;
    CalculateRectangles();
}

void TBrelvo3NewsLabelBitmapCreator::SetRuntimeSettings(
    const TBrelvoNewsLabelRuntimeSettings& settings) {
    FRuntimeSettings = settings;
}

void TBrelvo3NewsLabelBitmapCreator::CalculateRectangles() {
    const int32_t header = Px(HeaderHeight);
    const int32_t inset = Px(FrameInset);
    // The header band spans the full width at the top, Px(20) high; the body starts at that
    // height.
    FHeaderRect = Rect(0, 0, FWidth, header);
    FBodyRect = Rect(0, header, FWidth, FHeight);
    FFrameRect = Rect(inset, 0, FWidth - 2 * inset, FHeight - inset);
}

void TBrelvo3NewsLabelBitmapCreator::Update(bool baseBitmapInvalid) {
    // Without a bitmap there is nothing to draw into, and the layout is not updated either.
    if (FBitmap.isNull())
        return;
    FDebugCounter = 0;
    // The device pixel ratio arrives after the design settings.
    CalculateRectangles();
    if (baseBitmapInvalid) {
        ClearBitmap();
        // The base layer outlives focus and hover, so its texts are drawn in their plain colours;
        // the overlay shows the focused or hovered look.
        DrawHeader(false, false);
        DrawBody();
    }
    // The overlay is redrawn every time, so a focus or hover change alone needs no base redraw.
    ClearOverlayBitmap();
    DrawFocusFrame();
}

void TBrelvo3NewsLabelBitmapCreator::DrawHeader(bool focused, bool hovered) {
    DrawBrelvoTextRect(FHeaderRect, FRuntimeSettings.HeaderText, FDesignSettings.HeaderFont,
                       taCenter, tlBottom, focused, hovered, false, false);
}

void TBrelvo3NewsLabelBitmapCreator::DrawBody() {
    DrawBrelvoTextRect(FBodyRect, FRuntimeSettings.BodyText, FDesignSettings.TextFont, taCenter,
                       tlTop, false, false, false, false);
}

void TBrelvo3NewsLabelBitmapCreator::DrawFocusFrame() {
    // Hover decides over focus.
    int32_t mode = nlmNothing;
    // Neither hovered nor focused leaves the overlay empty.
    if (Hovered())
        mode = FDesignSettings.HoverMode;
    else if (Focused())
        mode = FDesignSettings.FocusMode;
    else
        return;
    const bool hovered = Hovered();
    switch (mode) {
    case nlmDottedFrame: {
        const TBrelvoFontDesignSettings& font = FDesignSettings.TextFont;
        const QColor color = OpaqueColor(hovered ? font.FontHoveredColor : font.FontFocusedColor);
        QPainter& canvas = Canvas(lyOverlay);
        canvas.save();
        // The pen is one scaled pixel wide. PixelCentre puts the line on pixel centres, so it does
        // not blur across two pixels.
        canvas.setPen(QPen(color, Scaled(1), Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(PixelCentre(FFrameRect.Left, FFrameRect.Top),
                               PixelCentre(FFrameRect.Right, FFrameRect.Bottom)));
        canvas.restore();
        break;
    }
    case nlmHeaderColor: {
        // The header in the base layer is covered, so no fringe of its plain colour shows.
        QPainter& canvas = Canvas(lyOverlay);
        canvas.fillRect(FHeaderRect.ToQRect(), ColorToQColor(MainWindowColor()));
        // When hovered, the header gets the hover colour; otherwise it is only focused and gets
        // the focus colour.
        DrawHeader(!hovered, hovered);
        break;
    }
    default:
        break;
    }
}
