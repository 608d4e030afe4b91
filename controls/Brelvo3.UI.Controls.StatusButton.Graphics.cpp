/*
 * Renders the status button into two layers: the base layer holds the progress ring and the inner
 * symbol, and the overlay holds the title, subtitle and dotted focus or hover frame.
 * SetDesignSettings stores the record and lays out, and Update lays out again before drawing.
 * Update redraws the base layer only when told it is invalid, but redraws the overlay every time.
 * DrawCircle paints a full disc plus the progress sector, then cuts it with a mask image (hole and
 * ticks) and finally fills the inner disc for the wheel-background modes.
 */
#include "Brelvo3.UI.Controls.StatusButton.Graphics.h"

#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

// The outline drawn around a button with a coloured background.
constexpr TColor ColoredBackgroundOutline = 0xFF8D00;
// Height of the symbol text at 96 pixels per inch.
constexpr double SymbolTextHeight = 20;

// The centre goes through PixelCentre before the square of side 2 * radius is built around it, so
// every circle shares the same snapped centre.
QRectF CircleRect(const QPointF& centre, double radius) {
    const QPointF c = PixelCentre(centre.x(), centre.y());
    return QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
}

} // namespace

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3StatusButtonBitmapCreator::Class() {
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3StatusButtonBitmapCreator> descriptor;
    return descriptor;
}

double TBrelvo3StatusButtonBitmapCreator::Px(double length) const {
    return Scaled(length);
}

void TBrelvo3StatusButtonBitmapCreator::SetDesignSettings(
    const TBrelvoStatusButtonDesignSettings& settings) {
    FDesignSettings = settings;
    CalculateRectangles();
}

void TBrelvo3StatusButtonBitmapCreator::SetRuntimeSettings(
    const TBrelvoStatusButtonRuntimeSettings& settings) {
    FRuntimeSettings = settings;
}

void TBrelvo3StatusButtonBitmapCreator::CalculateRectangles() {
    const TBrelvoStatusButtonDesignSettings& s = FDesignSettings;
    const int32_t h = s.HeightPixels();
    const int32_t w = s.WidthPixels();
    // Integer division puts the ring in a square as tall as the button at its left edge; for h =
    // 45 the centre is (22, 22). The title starts past that square, at h + textLeft.
    FCentre = QPointF(h / 2, h / 2);
    // Both radii are clamped at 0: an outer radius of 20 with a wheel width of 25 gives an inner
    // radius of 0, and DrawCircle then cuts no hole.
    FOuterRadius = std::max(0, s.ProgressWidthPixels() / 2);
    FInnerRadius = std::max(0, FOuterRadius - s.WheelWidthPixels());

    const int32_t textLeft = s.TextLeftOffsetPixels();
    const int32_t textTop = s.TextTopOffsetPixels();
    FTitleRect = Rect(h + textLeft, textTop, w - textLeft, h - textTop - 1);
    FSubtitleRect = FTitleRect;
    // The subtitle rectangle is the title rectangle with its top moved to the title's vertical
    // middle, so it covers the lower half.
    FSubtitleRect.Top = FTitleRect.Top + FTitleRect.Height() / 2;
    const int32_t m = PixelLength((1 - s.ProgressWidth) * s.Height);
    FSymbolTextRect = Rect(m + NearestInt(Px(12)), m + NearestInt(Px(15)), 2 * FOuterRadius + m,
                           2 * FOuterRadius + m);
    FButtonRect = Rect(0, 0, w, h);

    // Symbol offsets are designed for a radius of 15 and scaled to the real one. With FOuterRadius
    // = 30, k(1) = 2, k(4) = 8, k(5) = 10 and k(6) = 12, so the check mark runs (-10,0), (-2,8),
    // (12,-6).
    const auto k = [this](int n) { return NearestInt(n * FOuterRadius / 15.0); };
    FCheckmark = {QPoint(-k(5), 0), QPoint(-k(1), k(4)), QPoint(k(6), -k(3))};
    FExclamationStroke = {QPoint(0, -k(6)), QPoint(0, k(2))};
    FExclamationDot = QPoint(0, k(6));
}

// Fixed thirds: 0.3 gives the critical colour, 0.5 the warning colour and 0.8 the good one.
// Negative values give critical; NaN fails both tests and falls to good.
TColor TBrelvo3StatusButtonBitmapCreator::LevelColor(double progress) const {
    if (progress <= 1.0 / 3)
        return FDesignSettings.CompleteColorCritical;
    if (progress <= 2.0 / 3)
        return FDesignSettings.CompleteColorWarning;
    return FDesignSettings.CompleteColorGood;
}

// NaN progress fails the comparison, so it shows the exclamation mark.
bool TBrelvo3StatusButtonBitmapCreator::ShowsCheckmark() const {
    return FRuntimeSettings.AllKnown &&
           FRuntimeSettings.Progress >= FDesignSettings.CheckmarkThreshold;
}

QPointF TBrelvo3StatusButtonBitmapCreator::SymbolPoint(int32_t dx, int32_t dy) const {
    return PixelCentre(FCentre.x() + dx, FCentre.y() + dy);
}

void TBrelvo3StatusButtonBitmapCreator::Update(bool baseBitmapInvalid) {
    // With no bitmap there is nothing to draw into, and layout is skipped too.
    if (FBitmap.isNull())
        return;
    FDebugCounter = 0;
    SetDebugRects(FDesignSettings.DebugRects);
    // The device pixel ratio arrives after the design settings.
    CalculateRectangles();
    if (baseBitmapInvalid) {
        ClearBitmap();
        DrawCircle();
        // Mode 1 and any unlisted mode leave the ring without a symbol.
        switch (FDesignSettings.InnerSymbolMode) {
        case 0:
            DrawInnerSymbolAsGraphic();
            break;
        case 2:
            DrawInnerSymbolAsLines();
            break;
        case 3:
            DrawInnerSymbolAsText();
            break;
        default:
            break;
        }
    }
    ClearOverlayBitmap();
    DrawText();
    DrawFocusHoverRectangles();
}

void TBrelvo3StatusButtonBitmapCreator::DrawCircle() {
    const TBrelvoStatusButtonDesignSettings& s = FDesignSettings;
    const double progress = FRuntimeSettings.Progress;
    // NaN draws as nothing done; values outside 0..1 as their limits.
    const double share = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // The colour is chosen from the raw progress, not the clamped share; with NaN it is never
    // painted, because share is 0.
    const QColor levelColor = OpaqueColor(LevelColor(progress));
    const double r = FOuterRadius;
    QPainter& canvas = Canvas(lyBase);
    canvas.save();

    bool coloredBackground = false;
    const auto colorBackground = [&](TColor color) {
        canvas.fillRect(FButtonRect.ToQRect(), OpaqueColor(color));
        canvas.setPen(QPen(OpaqueColor(ColoredBackgroundOutline), Px(1)));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(
            QRectF(PixelCentre(0, 0), PixelCentre(FButtonRect.Right - 1, FButtonRect.Bottom - 1)));
        coloredBackground = true;
    };
    // Hover wins over focus here, so at most one background is painted.
    if (Hovered() && s.HoverMode == sbfhmColoredBackground)
        colorBackground(s.HoverColor);
    else if (Focused() && s.FocusMode == sbfhmColoredBackground)
        colorBackground(s.FocusColor);

    if (r > 0) {
        const QColor incomplete = OpaqueColor(s.IncompleteColor);
        canvas.setPen(QPen(incomplete, Px(1)));
        canvas.setBrush(incomplete);
        canvas.drawEllipse(CircleRect(FCentre, r));
        if (share > 0) {
            canvas.setPen(QPen(levelColor, Px(1)));
            canvas.setBrush(levelColor);
            // A full share draws a whole disc rather than a closed 360-degree arc path.
            if (share >= 1) {
                canvas.drawEllipse(CircleRect(FCentre, r));
            } else {
                // Clockwise from 6 o'clock.
                const QRectF rect = CircleRect(FCentre, r);
                QPainterPath path;
                path.moveTo(rect.center());
                // Qt angles are in degrees, counter-clockwise positive; -90 is 6 o'clock and a
                // negative sweep runs clockwise. A share of 0.25 fills from 6 to 9 o'clock.
                path.arcTo(rect, -90, -share * 360);
                path.closeSubpath();
                canvas.drawPath(path);
            }
        }
    }

    // White keeps, black removes; a coloured background keeps the whole button at the window
    // colour's grey level, else only the ring is kept.
    FMask = QImage(FBitmap.size(), QImage::Format_ARGB32_Premultiplied);
    FMask.fill(Qt::transparent);
    {
        QPainter mask(&FMask);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setPen(Qt::NoPen);
        if (coloredBackground) {
            const int grey = qGray(ColorToQColor(MainWindowColor()).rgb());
            // The alpha equals the grey level, so after DestinationIn the whole button keeps
            // grey/255 of its opacity.
            mask.fillRect(FMask.rect(), QColor(grey, grey, grey, grey));
        } else if (r > 0) {
            mask.setBrush(Qt::white);
            mask.drawEllipse(CircleRect(FCentre, r));
        }
        // From here, black strokes erase mask alpha: the hole and the ticks become gaps in the
        // ring.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        mask.setBrush(Qt::black);
        if (FInnerRadius > 0)
            mask.drawEllipse(CircleRect(FCentre, FInnerRadius));
        const int32_t count = s.StatusTickCount;
        if (s.StatusTickWidth > 0)
            for (int32_t i = 0; i < count; ++i) {
                // Tick i sits at -90 + i * 360 / count degrees; with y = centre - r * sin, the
                // first tick is at 6 o'clock. For a count of 4 the ticks go 6, 3, 12, 9 o'clock.
                const double theta = (-90.0 + i * 360.0 / count) * std::numbers::pi / 180;
                mask.setPen(QPen(Qt::black, Px(s.StatusTickWidth), Qt::SolidLine, Qt::FlatCap));
                // Each tick runs from one pixel beyond the outer edge to the centre, so it cuts
                // through the whole ring.
                mask.drawLine(PixelCentre(NearestInt(FCentre.x() + (r + 1) * std::cos(theta)),
                                          NearestInt(FCentre.y() - (r + 1) * std::sin(theta))),
                              PixelCentre(NearestInt(FCentre.x()), NearestInt(FCentre.y())));
            }
    }
    // DestinationIn keeps base pixels only in proportion to the mask's alpha, removing everything
    // painted outside the kept area.
    canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    canvas.drawImage(0, 0, FMask);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const auto fillInner = [&](TColor color) {
        // The inner disc is inset by 2 design pixels from the hole, leaving a gap; it is skipped
        // when that leaves no radius.
        if (FInnerRadius - Px(2) <= 0)
            return;
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(OpaqueColor(color));
        canvas.drawEllipse(CircleRect(FCentre, FInnerRadius - Px(2)));
    };
    if (Focused() && s.FocusMode == sbfhmWheelBackground)
        fillInner(s.FocusColor);
    // When both apply, the hover fill is drawn last and covers the focus fill.
    if (Hovered() && s.HoverMode == sbfhmWheelBackground)
        fillInner(s.HoverColor);

    if (DebugRects()) {
        canvas.setPen(QPen(OpaqueColor(clRed), Px(1)));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(PixelCentre(FCentre.x() - r, FCentre.y() - r),
                               PixelCentre(FCentre.x() + r, FCentre.y() + r)));
    }
    canvas.restore();
}

void TBrelvo3StatusButtonBitmapCreator::DrawInnerSymbolAsGraphic() {
    // A drawn graphic symbol is not defined; nothing is drawn.
}

void TBrelvo3StatusButtonBitmapCreator::DrawInnerSymbolAsLines() {
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    const QColor color = OpaqueColor(FDesignSettings.Font.FontColor);
    canvas.setPen(QPen(color, Px(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.setBrush(Qt::NoBrush);
    if (ShowsCheckmark()) {
        const QPointF points[] = {SymbolPoint(FCheckmark[0].x(), FCheckmark[0].y()),
                                  SymbolPoint(FCheckmark[1].x(), FCheckmark[1].y()),
                                  SymbolPoint(FCheckmark[2].x(), FCheckmark[2].y())};
        canvas.drawPolyline(points, 3);
    } else {
        canvas.drawLine(SymbolPoint(FExclamationStroke[0].x(), FExclamationStroke[0].y()),
                        SymbolPoint(FExclamationStroke[1].x(), FExclamationStroke[1].y()));
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(color);
        const double dot = Px(1.5);
        canvas.drawEllipse(SymbolPoint(FExclamationDot.x(), FExclamationDot.y()), dot, dot);
    }
    canvas.restore();
}

void TBrelvo3StatusButtonBitmapCreator::DrawInnerSymbolAsText() {
    const TBrelvoStatusButtonDesignSettings& s = FDesignSettings;
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    QFont font = MakeFont(s.Font);
    // The pixel size is kept at 1 or more, so a tiny scale never yields a zero font size.
    font.setPixelSize(std::max(1, NearestInt(Px(SymbolTextHeight))));
    canvas.setFont(font);
    TColor color = s.Font.FontColor;
    // Unlike the background in DrawCircle, focus wins over hover for the symbol's colour.
    if (Focused() && s.FocusMode == sbfhmWheelBackground)
        color = s.Font.FontFocusedColor;
    else if (Hovered() && s.HoverMode == sbfhmWheelBackground)
        color = s.Font.FontHoveredColor;
    canvas.setPen(OpaqueColor(color));
    canvas.drawText(FSymbolTextRect.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine,
                    ShowsCheckmark() ? QStringLiteral("\u2713") : QStringLiteral("!"));
    canvas.restore();
}

void TBrelvo3StatusButtonBitmapCreator::DrawText() {
    const TBrelvoStatusButtonDesignSettings& s = FDesignSettings;
    // The cut state is reset before drawing, so TextCut, which the button's tooltip reads,
    // reflects only this paint.
    ResetTextCut();
    // Without a subtitle only the title is drawn, with the last flag false; with one, both texts
    // are drawn with it true.
    if (FRuntimeSettings.Subtitle.empty()) {
        DrawBrelvoTextRect(FTitleRect, FRuntimeSettings.StatusTitle, s.Font, taLeftJustify, tlTop,
                           Focused(), Hovered(), true, false);
        return;
    }
    DrawBrelvoTextRect(FTitleRect, FRuntimeSettings.StatusTitle, s.Font, taLeftJustify, tlTop,
                       Focused(), Hovered(), true, true);
    DrawBrelvoTextRect(FSubtitleRect, FRuntimeSettings.Subtitle, s.Font, taLeftJustify, tlTop,
                       Focused(), Hovered(), true, true);
}

void TBrelvo3StatusButtonBitmapCreator::DrawFocusHoverRectangles() {
    const TBrelvoStatusButtonDesignSettings& s = FDesignSettings;
    const auto frame = [&](TColor color) {
        QPainter& canvas = Canvas(lyOverlay);
        canvas.save();
        const double pen = Px(1);
        canvas.setPen(QPen(OpaqueColor(color), pen, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        // The whole pen inside the button (and its layer) at every resolution: centred on the
        // edge, a wider pen would lose its outer half.
        const double right = std::min(FButtonRect.Right, FWidth);
        const double bottom = std::min(FButtonRect.Bottom, FHeight);
        canvas.drawRect(
            QRectF(QPointF(pen / 2, pen / 2), QPointF(right - pen / 2, bottom - pen / 2)));
        canvas.restore();
    };
    // Focus and hover frames may both be drawn; the hover frame comes last.
    if (Focused() && s.FocusMode == sbfhmTextFocusFrame)
        frame(s.FocusColor);
    if (Hovered() && s.HoverMode == sbfhmTextFocusFrame)
        frame(s.HoverColor);
}
