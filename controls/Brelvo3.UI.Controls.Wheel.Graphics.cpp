#include "Brelvo3.UI.Controls.Wheel.Graphics.h"

#include "Brelvo3.UI.Style.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Text lines may become at most this share of the outer ring's opening.
constexpr double MaxTextShare = 0.85;
// Fitting never shrinks a line below this height.
constexpr int32_t MinFittedHeight = 2;

struct TRgb {
    int R, G, B;
};

TRgb RgbOf(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
}

QRgb OpaquePixel(const TRgb& c) {
    return qRgb(c.R, c.G, c.B);
}

// Start + round((End - Start) * t) per channel, opaque.
QRgb MixPixel(const TRgb& start, const TRgb& end, double t) {
    return qRgb(start.R + NearestInt((end.R - start.R) * t),
                start.G + NearestInt((end.G - start.G) * t),
                start.B + NearestInt((end.B - start.B) * t));
}

// A progress as a share to draw: NaN draws as nothing done, values outside 0..1 are limited.
double DrawnShare(double progress) {
    return std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

QRectF CircleRect(double cx, double cy, double radius) {
    const QPointF centre = PixelCentre(cx, cy);
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

void FillDisc(QPainter& canvas, double cx, double cy, double radius, const QColor& color) {
    if (radius <= 0)
        return;
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawEllipse(CircleRect(cx, cy, radius));
}

// The sector from 6 o'clock counter-clockwise over `share` of the circle, filled and outlined.
void FillIncompleteSector(QPainter& canvas, double cx, double cy, double radius, double share,
                          const QColor& color, double outlineWidth) {
    if (radius <= 0 || share <= 0)
        return;
    const QRectF rect = CircleRect(cx, cy, radius);
    QPainterPath path;
    path.moveTo(rect.center());
    path.arcTo(rect, -90, share * 360);
    path.closeSubpath();
    canvas.setPen(QPen(color, outlineWidth));
    canvas.setBrush(color);
    canvas.drawPath(path);
}

// The disc of `outer` less the one of `inner`, in one fill.
void FillRing(QPainter& canvas, double cx, double cy, double outer, double inner,
              const QColor& color) {
    if (outer <= 0)
        return;
    QPainterPath path; // odd-even: the inner circle is a hole
    path.addEllipse(CircleRect(cx, cy, outer));
    if (inner > 0)
        path.addEllipse(CircleRect(cx, cy, inner));
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawPath(path);
}

// A cut from (x1, y1) to (x2, y2), left out within `hole` of the centre (cx, cy): the mask is
// already clear there, and long strokes make the painter hand the work to its threads.
void DrawCut(QPainter& canvas, double x1, double y1, double x2, double y2, int32_t width,
             double cx = 0, double cy = 0, double hole = 0) {
    if (width <= 0)
        return;
    canvas.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    const QPointF p = PixelCentre(x1, y1), q = PixelCentre(x2, y2);
    // Flat ends inside the hole touch nothing outside it.
    const double r = hole - width / 2.0 - 1;
    const QPointF d = q - p, f = p - PixelCentre(cx, cy);
    const double a = QPointF::dotProduct(d, d), b = QPointF::dotProduct(f, d);
    const double disc = b * b - a * (QPointF::dotProduct(f, f) - r * r);
    if (r <= 0 || a <= 0 || disc <= 0) {
        canvas.drawLine(p, q);
        return;
    }
    const double t1 = (-b - std::sqrt(disc)) / a, t2 = (-b + std::sqrt(disc)) / a;
    if (t1 > 0)
        canvas.drawLine(p, p + d * std::min(t1, 1.0));
    if (t2 < 1)
        canvas.drawLine(p + d * std::max(t2, 0.0), q);
}

// atan2 within about 1e-5 radians (a polynomial on [0, 1] and the octant's symmetries): the
// table of a new wheel's angles needs tens of thousands of them, and libm's costs most of it.
// The first quadrant's part: atan2(ay, ax) for ax, ay >= 0.
float FastAtan2Quadrant(float ax, float ay) {
    if (ax == 0 && ay == 0)
        return 0;
    const float a = std::min(ax, ay) / std::max(ax, ay);
    const float s = a * a;
    float r = a * (0.9998660f +
                   s * (-0.3302995f + s * (0.1801410f + s * (-0.0851330f + s * 0.0208351f))));
    if (ay > ax)
        r = std::numbers::pi_v<float> / 2 - r;
    return r;
}

// atan2(y, x) from the first quadrant's part `r` of (|x|, |y|).
float FastAtan2FromQuadrant(float r, float y, float x) {
    if (x < 0)
        r = std::numbers::pi_v<float> - r;
    return y < 0 ? -r : r;
}

// Calls `visit(x0, x1)` for the columns of a row `dy` from the centre `cx` that may lie between
// `inner` and `outer` from it, inside [0, width): a superset, so callers still test the distance.
// Per-pixel passes over the ring then skip the wheel's middle and corners.
template <typename TVisit>
void ForEachAnnulusSpan(double cx, double dy, double inner, double outer, int32_t width,
                        TVisit visit) {
    const double outerSq = outer * outer - dy * dy;
    if (outerSq < 0)
        return;
    const double ow = std::sqrt(outerSq);
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(cx - ow)) - 1);
    const int32_t x1 = std::min(width - 1, static_cast<int32_t>(std::ceil(cx + ow)) + 1);
    const double innerSq = inner * inner - dy * dy;
    // Columns h0..h1 lie at least a pixel inside the inner circle.
    const int32_t h0 =
        innerSq > 0 ? static_cast<int32_t>(std::ceil(cx - std::sqrt(innerSq))) + 1 : 1;
    const int32_t h1 =
        innerSq > 0 ? static_cast<int32_t>(std::floor(cx + std::sqrt(innerSq))) - 1 : 0;
    if (h0 > h1) {
        if (x0 <= x1)
            visit(x0, x1);
        return;
    }
    if (x0 <= std::min(x1, h0 - 1))
        visit(x0, std::min(x1, h0 - 1));
    if (std::max(x0, h1 + 1) <= x1)
        visit(std::max(x0, h1 + 1), x1);
}

// Each channel of premultiplied `x` times `a` / 255, rounded as the painter does.
QRgb ByteMul(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// Premultiplied `source` over `dest`, as the painter composes them.
QRgb SourceOverPixel(QRgb dest, QRgb source) {
    if (source >= 0xff000000)
        return source;
    return source == 0 ? dest : source + ByteMul(dest, qAlpha(~source));
}

// Sets a pixel of a grey mask: white with `level` as its opacity.
QRgb MaskPixel(int level) {
    level = std::clamp(level, 0, 255);
    return qRgba(level, level, level, level);
}

} // namespace

void GetStandardWheelGradientColors(double progress, TColor& startColor, TColor& endColor) {
    // The live standard style: the style file may have changed it.
    Brelvo3Style.Wheel.GetGradientColors(progress, startColor, endColor);
}

// ---------------------------------------------------------------------------------------------

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3WheelBitmapCreator::Class() {
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3WheelBitmapCreator> descriptor;
    return descriptor;
}

TBrelvo3WheelBitmapCreator::TBrelvo3WheelBitmapCreator() = default;

void TBrelvo3WheelBitmapCreator::SetDesignSettings(const TBrelvoWheelDesignSettings& settings) {
    FDesignSettings = settings;
    for (auto& cache : FHeightCaches)
        cache.clear();
    FMaskInvalid = true;
    FShadowInvalid = true;
    CalculateRectangles();
}

void TBrelvo3WheelBitmapCreator::SetRuntimeSettings(const TBrelvoWheelRuntimeSettings& settings) {
    const bool scaleChanged = settings.Scale != FRuntimeSettings.Scale;
    FRuntimeSettings = settings;
    if (settings.TickMode != FLastTickMode) {
        FMaskInvalid = true;
        FLastTickMode = settings.TickMode;
    }
    if (settings.ShowInnerWheel != FLastShowInnerWheel) {
        FMaskInvalid = true;
        FLastShowInnerWheel = settings.ShowInnerWheel;
    }
    if (FDesignSettings.OuterShadowParallax &&
        (settings.ParallaxX != FLastParallaxX || settings.ParallaxY != FLastParallaxY)) {
        FShadowInvalid = true;
        FLastParallaxX = settings.ParallaxX;
        FLastParallaxY = settings.ParallaxY;
    }
    if (scaleChanged) {
        FMaskInvalid = true;
        FShadowInvalid = true;
        CalculateRectangles();
    }
}

void TBrelvo3WheelBitmapCreator::CalculateRectangles() {
    const double scale = FRuntimeSettings.Scale;
    // Rings that do not fit a small wheel shrink to nothing rather than turn inside out.
    FR = std::max(0, FWidth / 2);
    FR1 = std::max(0, FR - NearestInt(FDesignSettings.OuterProgressWidthPixels() * scale));
    FR2 = std::max(0, FR1 - FDesignSettings.ProgressDistancePixels());
    FR3 = std::max(0, FR2 - NearestInt(FDesignSettings.InnerProgressWidthPixels() * scale));
    FCX = (FWidth - 1) * 0.5;
    FCY = (FHeight - 1) * 0.5;

    const int32_t left = (FWidth - 2 * FR1) / 2;
    FTextArea = Rect(left, 0, left + 2 * FR1, FHeight);
    FUpperRects.fill(TRect{});
    FLowerRects.fill(TRect{});
    for (TBrelvo3WheelTextMode mode : {txmTwoLines, txmProgress, txmLevel}) {
        FUpperRects[mode] =
            Rect(FTextArea.Left, 0, FTextArea.Right, TextFont(mode, true)->FontBottomLinePixels());
        FLowerRects[mode] = Rect(FTextArea.Left, TextFont(mode, false)->FontBottomLinePixels(),
                                 FTextArea.Right, FHeight);
    }
}

void TBrelvo3WheelBitmapCreator::DoSizeChanged() {
    TBrelvo3ControlBitmapCreator::DoSizeChanged();
    FImage = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    FMaskImage = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    FShadowImage = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    for (QImage* image : {&FImage, &FMaskImage, &FShadowImage})
        if (!image->isNull())
            image->fill(Qt::transparent);
    FMaskInvalid = true;
    FShadowInvalid = true;

    FAngles.clear();
    FAnglesInner = FAnglesOuter = -1;
}

void TBrelvo3WheelBitmapCreator::PrepareRingAngles(double inner, double outer) {
    if (!FAngles.empty() && inner == FAnglesInner && outer == FAnglesOuter)
        return;
    FAnglesInner = inner;
    FAnglesOuter = outer;
    // The angle of each pixel: 0 at 6 o'clock, 0.25 at 9, 0.5 at 12, 0.75 at 3.
    FAngles.assign(static_cast<size_t>(std::max(0, FWidth)) * std::max(0, FHeight), 0.0f);
    const double cx = (FWidth - 1) * 0.5;
    const double cy = (FHeight - 1) * 0.5;
    const auto store = [&](int32_t x, int32_t y, float r) {
        // A product, not divisions: the table has one entry per ring pixel.
        double a =
            FastAtan2FromQuadrant(r, static_cast<float>(cy - y), static_cast<float>(cx - x)) *
                (0.5 / std::numbers::pi) +
            0.25;
        if (a < 0)
            a += 1;
        FAngles[static_cast<size_t>(y) * FWidth + x] = static_cast<float>(a);
    };
    // The wheel is symmetric about its centre lines: one arctangent serves four pixels.
    for (int32_t y = 0; y <= cy; ++y)
        ForEachAnnulusSpan(cx, y - cy, inner, outer, FWidth, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1 && x <= cx; ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 < inner * inner || d2 > outer * outer)
                    continue;
                const float r = FastAtan2Quadrant(static_cast<float>(std::fabs(cx - x)),
                                                  static_cast<float>(std::fabs(cy - y)));
                const int32_t mx = FWidth - 1 - x, my = FHeight - 1 - y;
                store(x, y, r);
                store(mx, y, r);
                store(x, my, r);
                store(mx, my, r);
            }
        });
}

void TBrelvo3WheelBitmapCreator::Update(bool) {
    if (FWidth <= 0 || FHeight <= 0 || FImage.isNull())
        return;
    FDebugCounter = 0;
    // The base layer is written directly below, so no painter may hold it yet.
    EndCanvases();
    ClearOverlayBitmap();
    FCX = (FWidth - 1) * 0.5;
    FCY = (FHeight - 1) * 0.5;

    FImage.fill(Qt::transparent);
    if (FRuntimeSettings.TickMode == tmContinuous)
        FillOuterWheelContinuousBackgroundImage(FImage);
    else
        FillOuterWheelBackgroundImage(FImage);
    if (FDesignSettings.OuterShadow != wsmNone)
        ApplyOuterWheelShadow(FImage);
    if (FRuntimeSettings.ShowInnerWheel)
        FillInnerWheelBackgroundImage(FImage);
    UpdateMaskImage();
    // The base layer is the window's colour with the masked wheel over it, composed by hand
    // in one pass: the painter would hand each whole-layer pass to its threads, and only the
    // ring's columns need blending.
    const QRgb window = qPremultiply(ColorToQColor(MainWindowColor()).rgba());
    for (int32_t y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
        const auto* wheel = reinterpret_cast<const QRgb*>(FImage.constScanLine(y));
        const auto* mask = reinterpret_cast<const QRgb*>(FMaskImage.constScanLine(y));
        std::fill(row, row + FWidth, window);
        ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x)
                row[x] = SourceOverPixel(window, ByteMul(wheel[x], qAlpha(mask[x])));
        });
    }

    QPainter& base = Canvas(lyBase);
    const double discRadius = FR3 - Scaled(2);
    if (Focused() && FDesignSettings.FocusMode == fhmWheelBackground)
        FillDisc(base, FCX, FCY, discRadius, OpaqueColor(FDesignSettings.FocusColor));
    if (Hovered() && FDesignSettings.HoverMode == fhmWheelBackground)
        FillDisc(base, FCX, FCY, discRadius, OpaqueColor(FDesignSettings.HoverColor));

    DrawTexts();
    DrawIcon();
    DrawDebugLines();
}

template <typename TPaint>
void TBrelvo3WheelBitmapCreator::ForEachOuterRingPixel(QImage& image, TPaint paint) {
    // Pixels well inside or outside the ring are skipped.
    const double inner = std::max(0.0, FR1 - 2.0);
    const double outer = FR + 2.0;
    PrepareRingAngles(inner, outer);
    for (int32_t y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* angles = FAngles.data() + static_cast<size_t>(y) * FWidth;
        const double dy = y - FCY;
        ForEachAnnulusSpan(FCX, dy, inner, outer, FWidth, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x) {
                const double dx = x - FCX;
                const double d2 = dx * dx + dy * dy;
                if (d2 >= inner * inner && d2 <= outer * outer)
                    paint(row[x], angles[x]);
            }
        });
    }
}

void TBrelvo3WheelBitmapCreator::FillOuterWheelBackgroundImage(QImage& image) {
    const double progress = FRuntimeSettings.OuterProgress;
    const double share = DrawnShare(progress);
    // The colour follows the value being drawn, so an animation passes through the levels.
    const TBrelvo3WheelColorMode level = FDesignSettings.CustomProtectionLevel(progress);

    switch (FDesignSettings.OuterGradientMode) {
    case wgmPlain: {
        const TColor start = level == wcmCritical ? FDesignSettings.OuterCompleteColorCriticalStart
                             : level == wcmWarning
                                 ? FDesignSettings.OuterCompleteColorWarningStart
                                 : FDesignSettings.OuterCompleteColorProtectedStart;
        image.fill(OpaquePixel(RgbOf(start)));
        break;
    }
    case wgmCircular: {
        TColor startColor = 0, endColor = 0;
        FDesignSettings.GetGradientColors(progress, startColor, endColor);
        const TRgb start = RgbOf(startColor);
        const TRgb end = RgbOf(endColor);
        ForEachOuterRingPixel(image, [&](QRgb& pixel, float angle) {
            const double t = share > 0 ? angle / share : 0.0;
            if (t <= 1)
                pixel = MixPixel(start, end, t);
        });
        break;
    }
    case wgmLinear:
        break;
    }

    if (share >= 1)
        return;
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    const QColor incomplete = OpaqueColor(FDesignSettings.OuterIncompleteColor);
    if (share <= 0)
        FillDisc(canvas, FCX, FCY, FR, incomplete);
    else
        FillIncompleteSector(canvas, FCX, FCY, FR, 1 - share, incomplete, Scaled(1));
}

void TBrelvo3WheelBitmapCreator::FillOuterWheelContinuousBackgroundImage(QImage& image) {
    const TRgb a = RgbOf(FDesignSettings.OuterIncompleteColor);
    const TRgb b = RgbOf(FDesignSettings.ContinuousColor);
    image.fill(OpaquePixel(a));
    const double length = FDesignSettings.ContinuousLength;
    if (!(length > 0))
        return;
    const double position = FRuntimeSettings.ContinuousPosition;
    ForEachOuterRingPixel(image, [&](QRgb& pixel, float angle) {
        double t = angle + position;
        if (t > 1)
            t -= 1;
        if (t <= length)
            pixel = MixPixel(a, b, t / length);
    });
}

template <typename TVisit>
void TBrelvo3WheelBitmapCreator::ForEachShadowSpan(int32_t y, TVisit visit) const {
    // The mask keeps nothing inside the inner ring nor outside the outer one, so the shadow is
    // only worked out between them.
    ForEachAnnulusSpan(FCX, y - FCY, std::max(0.0, FR3 - 2.0), FR + 2.0, FWidth, visit);
}

void TBrelvo3WheelBitmapCreator::RebuildShadowImage() {
    FShadowImage.fill(Qt::transparent);
    const TBrelvoWheelDesignSettings& s = FDesignSettings;
    const double diameter = s.DiameterPixels();
    const double radius = FR;
    switch (s.OuterShadow) {
    case wsmSilhouette: {
        const int32_t a0 = NearestInt(255 * s.OuterShadowOpacity);
        const int32_t offset = NearestInt(diameter * s.OuterShadowOffset);
        // The fade is divided by the offset; without one there is no silhouette to draw.
        if (offset == 0)
            return;
        double sx = FCX + offset, sy = FCY + offset;
        if (s.OuterShadowParallax) {
            sx = FCX + NearestInt(diameter * s.OuterShadowOffset * FRuntimeSettings.ParallaxX);
            sy = FCY + NearestInt(diameter * s.OuterShadowOffset * FRuntimeSettings.ParallaxY);
        }
        const double limit = FR2 + diameter * s.OuterShadowSpread + 4;
        const TRgb c = RgbOf(s.OuterShadowColor);
        for (int32_t y = 0; y < FHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(FShadowImage.scanLine(y));
            ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x) {
                    // Squares first and sqrt, not hypot: hypot's care against overflow made the
                    // shadow the dearest part of a new wheel's first frame.
                    const double d2 = (x - FCX) * (x - FCX) + (y - FCY) * (y - FCY);
                    const double e2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                    int alpha = 0;
                    if (e2 > radius * radius && d2 < radius * radius)
                        alpha =
                            std::clamp(NearestInt(a0 * (std::sqrt(e2) - radius) / offset), 0, 255);
                    else if (e2 < limit * limit)
                        alpha =
                            std::clamp(NearestInt(a0 * (limit - std::sqrt(e2)) / offset), 0, 255);
                    if (alpha > 0)
                        row[x] = qPremultiply(qRgba(c.R, c.G, c.B, alpha));
                }
            });
        }
        break;
    }
    case wsmFrostyAll:
    case wsmFrostyWheel: {
        const double k = s.OuterShadow == wsmFrostyWheel ? FR1 - 1.0 : -1.0;
        for (int32_t y = 0; y < FHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(FShadowImage.scanLine(y));
            ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x) {
                    const double d = std::sqrt((x - FCX) * (x - FCX) + (y - FCY) * (y - FCY));
                    if (d > k && d < radius)
                        row[x] = MaskPixel(NearestInt(
                            255 * (1 - (d - std::max(0.0, k)) / (radius - std::max(0.0, k)))));
                }
            });
        }
        break;
    }
    case wsmNone:
        break;
    }
}

void TBrelvo3WheelBitmapCreator::ApplyOuterWheelShadow(QImage& image) {
    if (FShadowInvalid) {
        RebuildShadowImage();
        FShadowInvalid = false;
    }
    // The silhouette darkens (source over); the frosty modes fade the fill by the grey level
    // (destination in). Only the columns the mask keeps are worked.
    const bool silhouette = FDesignSettings.OuterShadow == wsmSilhouette;
    for (int32_t y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* shadow = reinterpret_cast<const QRgb*>(FShadowImage.constScanLine(y));
        ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x)
                row[x] = silhouette ? SourceOverPixel(row[x], shadow[x])
                                    : ByteMul(row[x], qAlpha(shadow[x]));
        });
    }
}

bool TBrelvo3WheelBitmapCreator::InnerCircleHighlighted() const {
    return (Focused() && FDesignSettings.FocusMode == fhmInnerCircleColor) ||
           (Hovered() && FDesignSettings.HoverMode == fhmInnerCircleColor);
}

void TBrelvo3WheelBitmapCreator::FillInnerWheelBackgroundImage(QImage& image) {
    const TBrelvoWheelDesignSettings& s = FDesignSettings;
    const double share = DrawnShare(FRuntimeSettings.InnerProgress);
    const bool highlighted = InnerCircleHighlighted();
    const QColor incomplete = OpaqueColor(s.InnerIncompleteColor);
    switch (s.InnerGradientMode) {
    case wgmPlain: {
        QPainter canvas(&image);
        canvas.setRenderHint(QPainter::Antialiasing);
        const QColor color =
            OpaqueColor(highlighted ? s.OneLineTextFont.FontColor : s.InnerCompleteColorStart);
        if (share > 0)
            FillDisc(canvas, FCX, FCY, FR2, color);
        if (share < 1)
            FillIncompleteSector(canvas, FCX, FCY, FR2, 1 - share, incomplete, Scaled(5));
        break;
    }
    case wgmLinear: {
        QImage layer(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
        if (highlighted) {
            layer.fill(OpaqueColor(s.OneLineTextFont.FontColor));
        } else {
            // Mixed in linear light between two fixed points, so the middle does not go muddy.
            const double from = Scaled(50), span = Scaled(300);
            const TRgb a = RgbOf(s.InnerCompleteColorStart);
            const TRgb b = RgbOf(s.InnerCompleteColorEnd);
            const auto expand = [](int v) { return std::pow(v / 255.0, 2.2); };
            const auto compress = [](double v) {
                return std::clamp(NearestInt(std::pow(v, 1 / 2.2) * 255), 0, 255);
            };
            const double ar = expand(a.R), ag = expand(a.G), ab = expand(a.B);
            const double br = expand(b.R), bg = expand(b.G), bb = expand(b.B);
            for (int32_t y = 0; y < FHeight; ++y) {
                auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
                for (int32_t x = 0; x < FWidth; ++x) {
                    const double t = std::clamp(((x - from) + (y - from)) / span, 0.0, 1.0);
                    row[x] = qRgb(compress(ar + (br - ar) * t), compress(ag + (bg - ag) * t),
                                  compress(ab + (bb - ab) * t));
                }
            }
            if (share < 1) {
                QPainter canvas(&layer);
                canvas.setRenderHint(QPainter::Antialiasing);
                FillIncompleteSector(canvas, FCX, FCY, FR2, 1 - share, incomplete, Scaled(5));
            }
        }
        QPainter canvas(&layer);
        canvas.setRenderHint(QPainter::Antialiasing);
        QImage disc(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        {
            QPainter discCanvas(&disc);
            discCanvas.setRenderHint(QPainter::Antialiasing);
            FillDisc(discCanvas, FCX, FCY, FR2 + 1, Qt::white);
        }
        canvas.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        canvas.drawImage(0, 0, disc);
        canvas.end();
        QPainter target(&image);
        target.drawImage(0, 0, layer);
        break;
    }
    case wgmCircular:
        break;
    }
}

void TBrelvo3WheelBitmapCreator::UpdateMaskImage() {
    if (!FMaskInvalid)
        return;
    FMaskInvalid = false;
    const TBrelvoWheelDesignSettings& s = FDesignSettings;
    FMaskImage.fill(Qt::transparent);
    QPainter canvas(&FMaskImage);
    canvas.setRenderHint(QPainter::Antialiasing);
    // White keeps, black removes: black shapes are cut out of the opacity.
    const auto white = [&canvas] {
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    const auto black = [&canvas] {
        canvas.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    };
    white();
    FillRing(canvas, FCX, FCY, FR, FR1, Qt::white);
    black();
    // Inside the outer ring's opening the mask is clear, which cuts may skip.
    const double hole = FR1 - 1.0;

    const double reach = FR + 1;
    switch (FRuntimeSettings.TickMode) {
    case tmStatus: {
        const int32_t count = s.StatusTickCount;
        for (int32_t i = 0; i < count; ++i) {
            const double theta = (-90.0 + i * 360.0 / count) * std::numbers::pi / 180;
            DrawCut(canvas, NearestInt(FCX + reach * std::cos(theta)),
                    NearestInt(FCY - reach * std::sin(theta)), NearestInt(FCX), NearestInt(FCY),
                    s.StatusTickWidthPixels(), FCX, FCY, hole);
        }
        break;
    }
    case tmProgress:
    case tmContinuous: {
        const int32_t count = s.TickCount;
        for (int32_t i = 0; i < count / 2; ++i) {
            const double theta = i * 360.0 / count * std::numbers::pi / 180;
            const int32_t px = NearestInt(FCX + reach * std::cos(theta));
            const int32_t py = NearestInt(FCY - reach * std::sin(theta));
            DrawCut(canvas, px, py, FWidth - px, FHeight - py, s.TickWidthPixels(), FCX, FCY, hole);
        }
        break;
    }
    case tmNone:
        break;
    }

    if (FRuntimeSettings.ShowInnerWheel) {
        white();
        // With a clear gap between the rings the inner one goes on in one fill too.
        const bool gap = FR2 + 2 <= FR1;
        if (gap) {
            FillRing(canvas, FCX, FCY, FR2, FR3, Qt::white);
        } else {
            FillDisc(canvas, FCX, FCY, FR2, Qt::white);
            black();
            FillDisc(canvas, FCX, FCY, FR3, Qt::black);
        }
        black();
        const int32_t v = s.StatusTickWidthPixels();
        const int32_t x = NearestInt(FCX) - v / 2;
        DrawCut(canvas, x, NearestInt(FCY), x, NearestInt(FCY + FR2), v, FCX, FCY,
                gap ? FR3 - 1.0 : 0.0);
    }
}

const TBrelvoWheelFontDesignSettings*
TBrelvo3WheelBitmapCreator::TextFont(TBrelvo3WheelTextMode mode, bool upper) const {
    const TBrelvoWheelDesignTextSettings* text = nullptr;
    switch (mode) {
    case txmTwoLines:
        text = &FDesignSettings.StandardText;
        break;
    case txmProgress:
        text = &FDesignSettings.ProgressText;
        break;
    case txmLevel:
        text = &FDesignSettings.LevelText;
        break;
    default:
        return nullptr;
    }
    return upper ? &text->Upper : &text->Lower;
}

TColor TBrelvo3WheelBitmapCreator::TextColor(TColor ownColor) const {
    if (Hovered() && FDesignSettings.HoverMode == fhmWheelBackground)
        return FDesignSettings.HoverTextColor;
    if (Focused() && FDesignSettings.FocusMode == fhmWheelBackground)
        return FDesignSettings.FocusTextColor;
    return ownColor;
}

TColor TBrelvo3WheelBitmapCreator::GetOneLineTextColor() const {
    return TextColor(FDesignSettings.OneLineTextFont.FontColor);
}

TColor TBrelvo3WheelBitmapCreator::GetTwoLineUpperTextColor() const {
    const TBrelvoWheelFontDesignSettings* font = TextFont(FRuntimeSettings.TextMode, true);
    return TextColor(font ? font->FontColor : FDesignSettings.OneLineTextFont.FontColor);
}

TColor TBrelvo3WheelBitmapCreator::GetTwoLineLowerTextColor() const {
    const TBrelvoWheelFontDesignSettings* font = TextFont(FRuntimeSettings.TextMode, false);
    return TextColor(font ? font->FontColor : FDesignSettings.OneLineTextFont.FontColor);
}

namespace {

QFont WheelFont(const std::string& name, int32_t pixelHeight) {
    TBrelvoFontDesignSettings record;
    record.FontName = name;
    QFont font = TBrelvo3ControlBitmapCreator::MakeFont(record);
    font.setPixelSize(std::max(1, pixelHeight));
    return font;
}

double TextWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

int32_t TBrelvo3WheelBitmapCreator::FitFontHeight(const QFont& baseFont, const std::string& text,
                                                  int32_t height, TBrelvo3WheelTextSizeMode mode,
                                                  int32_t maxWidth) const {
    if (mode == tsmFixed || text.empty())
        return height;
    QFont font = baseFont;
    const QString qtext = QString::fromStdString(text);
    const auto widthAt = [&](int32_t h) {
        font.setPixelSize(std::max(1, h));
        return TextWidth(font, qtext);
    };
    if (widthAt(height) > maxWidth) {
        while (height > MinFittedHeight && widthAt(height) > maxWidth)
            height -= 2;
        return height;
    }
    if (mode != tsmBoth)
        return height;
    // Growing stops at the wheel's height, so a text that never reaches the width ends.
    bool grown = false;
    while (height < std::max(FHeight, MinFittedHeight) && widthAt(height) < maxWidth) {
        height += 2;
        grown = true;
    }
    return grown ? height - 2 : height;
}

int32_t TBrelvo3WheelBitmapCreator::FittedFontHeight(TBrelvo3WheelTextMode mode, bool upper,
                                                     const std::string& text) {
    std::string name;
    int32_t height = 0;
    TBrelvo3WheelTextSizeMode sizeMode = tsmFixed;
    size_t cacheIndex = 0;
    if (const TBrelvoWheelFontDesignSettings* font = TextFont(mode, upper)) {
        name = font->FontName;
        height = font->FontSizePixels();
        sizeMode = font->TextSizeMode;
        cacheIndex = 1 + 2 * static_cast<size_t>(mode) + (upper ? 0 : 1);
    } else {
        name = FDesignSettings.OneLineTextFont.FontName;
        height = FDesignSettings.OneLineTextFont.FontSizePixels();
        sizeMode = FDesignSettings.LineOneAutoSize;
    }
    auto& cache = FHeightCaches[std::min(cacheIndex, FHeightCaches.size() - 1)];
    if (const auto found = cache.find(text); found != cache.end())
        return found->second;
    const int32_t maxWidth = NearestInt(2 * FR1 * MaxTextShare);
    const int32_t fitted = FitFontHeight(WheelFont(name, height), text, height, sizeMode, maxWidth);
    cache[text] = fitted;
    return fitted;
}

void TBrelvo3WheelBitmapCreator::DrawTexts() {
    const TBrelvo3WheelTextMode mode = FRuntimeSettings.TextMode;
    if (mode == txmNone)
        return;
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    if (mode == txmOneLine) {
        const std::string& title = FRuntimeSettings.Title;
        const QFont font = WheelFont(FDesignSettings.OneLineTextFont.FontName,
                                     FittedFontHeight(mode, true, title));
        canvas.setFont(font);
        canvas.setPen(OpaqueColor(GetOneLineTextColor()));
        canvas.drawText(FTextArea.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine,
                        QString::fromStdString(title));
        canvas.restore();
        return;
    }
    const auto drawLine = [&](bool upper, const std::string& text, TColor color) {
        if (text.empty())
            return;
        const TBrelvoWheelFontDesignSettings* record = TextFont(mode, upper);
        const QFont font = WheelFont(record->FontName, FittedFontHeight(mode, upper, text));
        const QString qtext = QString::fromStdString(text);
        const int32_t width = NearestInt(TextWidth(font, qtext));
        canvas.setFont(font);
        canvas.setPen(OpaqueColor(color));
        canvas.drawText(QPointF((FWidth - width) / 2, record->FontBottomLinePixels()), qtext);
    };
    drawLine(true, FRuntimeSettings.Title, GetTwoLineUpperTextColor());
    drawLine(false, FRuntimeSettings.Subtitle, GetTwoLineLowerTextColor());
    canvas.restore();
}

void TBrelvo3WheelBitmapCreator::DrawIcon() {
    if (FRuntimeSettings.Icon == siNone)
        return;
    const QImage* icon = nullptr;
    try {
        icon = Brelvo3IconCache().GetBitmap(FRuntimeSettings.Icon);
    } catch (const std::exception&) {
        return; // an icon without a picture is left out
    }
    if (!icon || icon->isNull())
        return;
    const TBrelvo3WheelTextMode mode = FRuntimeSettings.TextMode;
    const int32_t top = (mode == txmNone || mode == txmOneLine) ? 0 : FLowerRects[mode].Top;
    const int32_t x = (FWidth - icon->width()) / 2;
    const int32_t y = top + (FHeight - top - icon->height() - FR + FR3) / 2;
    Canvas(lyBase).drawImage(x, y, *icon);
}

void TBrelvo3WheelBitmapCreator::DrawDebugLines() {
    if (!FDesignSettings.ShowDebugLines)
        return;
    std::array<int, 4> rows{};
    switch (FRuntimeSettings.TextMode) {
    case txmTwoLines:
        rows = {122, 160, 146, 169};
        break;
    case txmProgress:
        rows = {111, 160, 146, 169};
        break;
    case txmLevel:
        rows = {85, 139, 122, 162};
        break;
    default:
        return;
    }
    QPainter& canvas = Canvas(lyOverlay);
    canvas.save();
    for (size_t i = 0; i < rows.size(); ++i) {
        const double row = NearestInt(Scaled(rows[i]));
        canvas.setPen(QPen(ColorToQColor(i < 2 ? clGreen : clRed), Scaled(1)));
        canvas.drawLine(PixelCentre(0, row), PixelCentre(FWidth - 1, row));
    }
    canvas.restore();
}
