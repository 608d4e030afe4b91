#include "Brelvo3.UI.Controls.Wheel.Graphics.h"

#include "Brelvo3.UI.Style.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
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

// NearestInt for values far inside the int range, inline: adding and taking away 1.5 * 2^52
// leaves no fraction, rounded as the default mode rounds, halves to even. The per-pixel passes
// round hundreds of thousands of values, and libm's call cost more than the rest of their work.
inline int32_t RoundLevel(double value) {
    constexpr double shift = 6755399441055744.0;
    return static_cast<int32_t>((value + shift) - shift);
}

// Start + round((End - Start) * t) per channel, opaque.
QRgb MixPixel(const TRgb& start, const TRgb& end, double t) {
    return qRgb(start.R + RoundLevel((end.R - start.R) * t),
                start.G + RoundLevel((end.G - start.G) * t),
                start.B + RoundLevel((end.B - start.B) * t));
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

// The cut from pixel (x1, y1) to pixel (x2, y2) as lines in Qt's coordinates, left out within
// `hole` of the centre (cx, cy), where the mask is already clear.
void AddCut(std::vector<QLineF>& lines, double x1, double y1, double x2, double y2, int32_t width,
            double cx = 0, double cy = 0, double hole = 0) {
    const QPointF p = PixelCentre(x1, y1), q = PixelCentre(x2, y2);
    // Flat ends inside the hole touch nothing outside it.
    const double r = hole - width / 2.0 - 1;
    const QPointF d = q - p, f = p - PixelCentre(cx, cy);
    const double a = QPointF::dotProduct(d, d), b = QPointF::dotProduct(f, d);
    const double disc = b * b - a * (QPointF::dotProduct(f, f) - r * r);
    if (r <= 0 || a <= 0 || disc <= 0) {
        lines.emplace_back(p, q);
        return;
    }
    const double t1 = (-b - std::sqrt(disc)) / a, t2 = (-b + std::sqrt(disc)) / a;
    if (t1 > 0)
        lines.emplace_back(p, p + d * std::min(t1, 1.0));
    if (t2 < 1)
        lines.emplace_back(p + d * std::max(t2, 0.0), q);
}

// How a pixel (the unit square about its centre) is covered by the half-plane behind a straight
// edge with unit normal (nx, ny): exact for a straight edge, and at the wheel's radii a circle is
// straight across a pixel. The divisions are done once per edge.
class TEdgeShape {
public:
    TEdgeShape(double nx, double ny) {
        double a = std::fabs(nx), b = std::fabs(ny);
        if (a < b)
            std::swap(a, b);
        FReach = (a + b) / 2; // the square reaches this far along the normal
        FFlat = (a - b) / 2;  // within this, the edge crosses two opposite sides
        FPerA = 1 / a;
        FPerCorner = b > 0 ? 1 / (2 * a * b) : 0;
    }

    // The share inside for an edge `s` from the pixel's centre (positive: the centre is inside).
    double Coverage(double s) const {
        if (s >= FReach)
            return 1;
        if (s <= -FReach)
            return 0;
        const double distance = std::fabs(s);
        if (distance <= FFlat)
            return 0.5 + s * FPerA;
        const double u = FReach - distance; // a corner's triangle is cut off
        const double corner = u * u * FPerCorner;
        return s > 0 ? 1 - corner : corner;
    }

private:
    double FReach, FFlat, FPerA, FPerCorner;
};

// Half the diagonal of a pixel: farther from an edge, a pixel is wholly on one side.
constexpr double HalfDiagonal = 0.7072;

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

// A circle as the painter fills it: its path's four cubic arcs cut into straight edges as the
// painter's outline does (each arc halved until it lies near enough its chord, as
// QBezier::addToPolygon does), so that the mask's edges fall where the painter's fell.
class TPainterCircle {
public:
    // The circle about `centre` (Qt's coordinates); none for a radius of 0 or less.
    TPainterCircle(QPointF centre, double radius) {
        if (!(radius > 0))
            return;
        QPainterPath path;
        path.addEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
        std::vector<QPointF> vertices;
        QPointF last = path.elementAt(0);
        for (int i = 1; i + 2 < path.elementCount(); i += 3) {
            const QPointF end = path.elementAt(i + 2);
            Flatten({last, path.elementAt(i), path.elementAt(i + 1), end}, vertices);
            last = end;
        }
        // By direction from the centre, so a pixel's direction finds its edge.
        std::vector<std::pair<double, QPointF>> around;
        for (const QPointF v : vertices)
            around.emplace_back(std::atan2(v.y() - centre.y(), v.x() - centre.x()), v);
        std::sort(around.begin(), around.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < around.size(); ++i) {
            const QPointF a = around[(i + around.size() - 1) % around.size()].second;
            const QPointF b = around[i].second;
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (!(length > 1e-9))
                continue;
            // The inward normal: the centre lies inside.
            double nx = (a.y() - b.y()) / length, ny = (b.x() - a.x()) / length;
            if (nx * (centre.x() - a.x()) + ny * (centre.y() - a.y()) < 0) {
                nx = -nx;
                ny = -ny;
            }
            FEdges.push_back(
                {around[i].first, nx, ny, -(nx * a.x() + ny * a.y()), TEdgeShape(nx, ny)});
        }
        if (FEdges.empty())
            return;
        FCentre = centre;
        // Each bucket of directions starts at the first edge ending past its start (a hair
        // before it, for directions rounded into the bucket).
        size_t edge = 0;
        for (size_t i = 0; i < FBuckets.size(); ++i) {
            const double start = -std::numbers::pi + i * BucketWidth - 1e-6;
            while (edge < FEdges.size() && FEdges[edge].Angle <= start)
                ++edge;
            FBuckets[i] = static_cast<uint16_t>(edge);
        }
    }

    // The share of the pixel centred on (x, y) (Qt's coordinates) inside the circle.
    double Coverage(double x, double y) const {
        if (FEdges.empty())
            return 0;
        const float dx = static_cast<float>(x - FCentre.x()),
                    dy = static_cast<float>(y - FCentre.y());
        const double angle =
            FastAtan2FromQuadrant(FastAtan2Quadrant(std::fabs(dx), std::fabs(dy)), dy, dx);
        // The edge ending at the first vertex past the pixel's direction.
        const size_t bucket =
            std::min(FBuckets.size() - 1,
                     static_cast<size_t>(std::max(0.0, (angle + std::numbers::pi) * PerBucket)));
        size_t i = FBuckets[bucket];
        while (i < FEdges.size() && FEdges[i].Angle <= angle)
            ++i;
        const TEdge& edge = FEdges[i < FEdges.size() ? i : 0];
        return edge.Shape.Coverage(edge.Nx * x + edge.Ny * y + edge.Offset);
    }

private:
    struct TCubic {
        QPointF P1, P2, P3, P4;
    };
    struct TEdge {
        double Angle;          // of the vertex it ends at
        double Nx, Ny, Offset; // Nx x + Ny y + Offset: how far (x, y) lies inside
        TEdgeShape Shape;
    };

    static void Flatten(const TCubic& cubic, std::vector<QPointF>& vertices) {
        std::array<TCubic, 10> stack;
        std::array<int, 10> levels{};
        stack[0] = cubic;
        levels[0] = 9;
        int top = 0;
        while (top >= 0) {
            TCubic& b = stack[top];
            const QPointF span = b.P4 - b.P1;
            double l = std::fabs(span.x()) + std::fabs(span.y());
            double d;
            if (l > 1) {
                d = std::fabs(span.x() * (b.P1.y() - b.P2.y()) - span.y() * (b.P1.x() - b.P2.x())) +
                    std::fabs(span.x() * (b.P1.y() - b.P3.y()) - span.y() * (b.P1.x() - b.P3.x()));
            } else {
                d = std::fabs(b.P1.x() - b.P2.x()) + std::fabs(b.P1.y() - b.P2.y()) +
                    std::fabs(b.P1.x() - b.P3.x()) + std::fabs(b.P1.y() - b.P3.y());
                l = 1;
            }
            // The painter's outline flattens to a quarter pixel.
            if (d < 0.25 * l || levels[top] == 0) {
                vertices.push_back(b.P4);
                --top;
                continue;
            }
            // Halved: the first half on top of the stack.
            const TCubic whole = b;
            const QPointF c = (whole.P2 + whole.P3) * 0.5;
            TCubic& first = stack[top + 1];
            TCubic& second = stack[top];
            first.P1 = whole.P1;
            first.P2 = (whole.P1 + whole.P2) * 0.5;
            second.P4 = whole.P4;
            second.P3 = (whole.P3 + whole.P4) * 0.5;
            first.P3 = (first.P2 + c) * 0.5;
            second.P2 = (second.P3 + c) * 0.5;
            first.P4 = second.P1 = (first.P3 + second.P2) * 0.5;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }

    static constexpr double BucketWidth = 2 * std::numbers::pi / 1024;
    static constexpr double PerBucket = 1 / BucketWidth;

    QPointF FCentre;
    std::vector<TEdge> FEdges;
    std::array<uint16_t, 1024> FBuckets{};
};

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

// The silhouette's premultiplied colour at each level.
std::array<QRgb, 256> SilhouetteShades(TColor color) {
    const TRgb c = RgbOf(color);
    std::array<QRgb, 256> shades{};
    for (int alpha = 1; alpha < 256; ++alpha)
        shades[alpha] = qPremultiply(qRgba(c.R, c.G, c.B, alpha));
    return shades;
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
    // Mask and shadow are built at the first paint.
    FMask.Clear();
    FShadow.Clear();
    FMaskInvalid = true;
    FShadowInvalid = true;

    FAngles.Clear();
    FRingRows.clear();
    FAnglesInner = FAnglesOuter = -1;
}

void TBrelvo3WheelBitmapCreator::PrepareRingAngles(double inner, double outer) {
    if (!FAngles.Empty() && inner == FAnglesInner && outer == FAnglesOuter)
        return;
    FAnglesInner = inner;
    FAnglesOuter = outer;
    // The angle of each pixel: 0 at 6 o'clock, 0.25 at 9, 0.5 at 12, 0.75 at 3. Only the spans
    // of each row that reach the band are held: a whole-wheel table cost a new wheel more in
    // fresh memory than in arithmetic.
    const double cx = (FWidth - 1) * 0.5;
    const double cy = (FHeight - 1) * 0.5;
    FRingRows.assign(static_cast<size_t>(std::max(0, FHeight)), TRingRow{});
    size_t total = 0;
    for (int32_t y = 0; y < FHeight; ++y) {
        TRingRow& row = FRingRows[y];
        row.Start = total;
        ForEachAnnulusSpan(cx, y - cy, inner, outer, FWidth, [&](int32_t x0, int32_t x1) {
            row.X0[row.Count] = x0;
            row.X1[row.Count] = x1;
            ++row.Count;
            total += static_cast<size_t>(x1 - x0 + 1);
        });
    }
    // Entries off the band are never read, so they are left unset.
    FAngles.Resize(std::max<size_t>(total, 1));
    // Every pixel of the band lies in its row's spans.
    const auto slot = [&](int32_t x, int32_t y) -> float& {
        const TRingRow& row = FRingRows[y];
        if (row.Count > 1 && x >= row.X0[1])
            return FAngles[row.Start + (row.X1[0] - row.X0[0] + 1) + (x - row.X0[1])];
        return FAngles[row.Start + (x - row.X0[0])];
    };
    // The wheel is symmetric about its centre lines: one arctangent serves four pixels, those of
    // a square wheel's diagonals eight. `q` is the turn from 9 o'clock up to pixel (x, y) of the
    // upper left quarter; the pixels on the centre lines are written last as their own.
    const auto store = [&](int32_t x, int32_t y, double q) {
        const int32_t mx = FWidth - 1 - x, my = FHeight - 1 - y;
        slot(mx, my) = static_cast<float>(q + 0.75);
        slot(x, my) = static_cast<float>(0.25 - q);
        slot(mx, y) = static_cast<float>(0.75 - q);
        slot(x, y) = static_cast<float>(q + 0.25);
    };
    const bool square = FWidth == FHeight;
    for (int32_t y = 0; y <= cy; ++y)
        ForEachAnnulusSpan(cx, y - cy, inner, outer, FWidth, [&](int32_t x0, int32_t x1) {
            // A square wheel's other octant is its mirror image about the diagonal.
            const int32_t last = square ? std::min(x1, y) : x1;
            for (int32_t x = x0; x <= last && x <= cx; ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 < inner * inner || d2 > outer * outer)
                    continue;
                // A product, not divisions: the table has one entry per ring pixel.
                const double q = FastAtan2Quadrant(static_cast<float>(std::fabs(cx - x)),
                                                   static_cast<float>(std::fabs(cy - y))) *
                                 (0.5 / std::numbers::pi);
                if (square && x != y)
                    store(y, x, 0.25 - q);
                store(x, y, q);
            }
        });
}

void TBrelvo3WheelBitmapCreator::Update(bool) {
    if (FWidth <= 0 || FHeight <= 0 || FBitmap.isNull())
        return;
    FDebugCounter = 0;
    // The base layer is written directly below, so no painter may hold it yet.
    EndCanvases();
    ClearOverlayBitmap();
    FCX = (FWidth - 1) * 0.5;
    FCY = (FHeight - 1) * 0.5;

    // The wheel before it is masked is drawn in the combined layer: the base is rewritten below,
    // so CombineBitmaps makes that layer afresh (or, the base being opaque, does not use it).
    if (FCombinedBitmap.size() != FBitmap.size())
        SizeCombinedBitmap();
    QImage& image = FCombinedBitmap;
    image.setDevicePixelRatio(1.0); // drawn in device pixels
    image.fill(Qt::transparent);
    if (FRuntimeSettings.TickMode == tmContinuous)
        FillOuterWheelContinuousBackgroundImage(image);
    else
        FillOuterWheelBackgroundImage(image);
    if (FDesignSettings.OuterShadow != wsmNone)
        ApplyOuterWheelShadow(image);
    if (FRuntimeSettings.ShowInnerWheel)
        FillInnerWheelBackgroundImage(image);
    UpdateMaskImage();
    // The base layer is the window's colour with the masked wheel over it, composed by hand
    // in one pass: the painter would hand each whole-layer pass to its threads, and only the
    // ring's columns need blending.
    const QRgb window = qPremultiply(ColorToQColor(MainWindowColor()).rgba());
    for (int32_t y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
        const auto* wheel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const uint8_t* mask = FMask.Data() + static_cast<size_t>(y) * FWidth;
        std::fill(row, row + FWidth, window);
        ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x) {
                // The cuts and edges aside, the mask keeps all or nothing.
                if (mask[x] == 255)
                    row[x] = SourceOverPixel(window, wheel[x]);
                else if (mask[x] != 0)
                    row[x] = SourceOverPixel(window, ByteMul(wheel[x], mask[x]));
            }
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
        const TRingRow& span = FRingRows[y];
        const float* angles = FAngles.Data() + span.Start;
        const double dy = y - FCY;
        for (int32_t k = 0; k < span.Count; ++k) {
            for (int32_t x = span.X0[k]; x <= span.X1[k]; ++x) {
                const double dx = x - FCX;
                const double d2 = dx * dx + dy * dy;
                if (d2 >= inner * inner && d2 <= outer * outer)
                    paint(row[x], angles[x - span.X0[k]]);
            }
            angles += span.X1[k] - span.X0[k] + 1;
        }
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
    // The mask keeps nothing inside the inner ring nor outside the outer one, nor in a clear gap
    // between them, so the shadow is only worked out on the rings.
    const double innerLow = std::max(0.0, FR3 - 2.0), innerHigh = FR2 + 2.0;
    const double outerLow = FR1 - 2.0, outerHigh = FR + 2.0;
    if (innerHigh < outerLow) {
        ForEachAnnulusSpan(FCX, y - FCY, innerLow, innerHigh, FWidth, visit);
        ForEachAnnulusSpan(FCX, y - FCY, outerLow, outerHigh, FWidth, visit);
    } else {
        ForEachAnnulusSpan(FCX, y - FCY, innerLow, outerHigh, FWidth, visit);
    }
}

void TBrelvo3WheelBitmapCreator::RebuildShadowImage(QImage& image) {
    FShadow.Assign(static_cast<size_t>(FWidth) * FHeight, 0);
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
        const std::array<QRgb, 256> shades = SilhouetteShades(s.OuterShadowColor);
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* row = FShadow.Data() + static_cast<size_t>(y) * FWidth;
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
            ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x) {
                    // Squares first and sqrt, not hypot: hypot's care against overflow made the
                    // shadow the dearest part of a new wheel's first frame.
                    const double d2 = (x - FCX) * (x - FCX) + (y - FCY) * (y - FCY);
                    const double e2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                    int alpha = 0;
                    if (e2 > radius * radius && d2 < radius * radius)
                        alpha =
                            std::clamp(RoundLevel(a0 * (std::sqrt(e2) - radius) / offset), 0, 255);
                    else if (e2 < limit * limit)
                        alpha =
                            std::clamp(RoundLevel(a0 * (limit - std::sqrt(e2)) / offset), 0, 255);
                    row[x] = static_cast<uint8_t>(alpha);
                    pixels[x] = SourceOverPixel(pixels[x], shades[alpha]);
                }
            });
        }
        break;
    }
    case wsmFrostyAll:
    case wsmFrostyWheel: {
        const double k = s.OuterShadow == wsmFrostyWheel ? FR1 - 1.0 : -1.0;
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* row = FShadow.Data() + static_cast<size_t>(y) * FWidth;
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
            ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
                for (int32_t x = x0; x <= x1; ++x) {
                    const double d = std::sqrt((x - FCX) * (x - FCX) + (y - FCY) * (y - FCY));
                    if (d > k && d < radius)
                        row[x] = static_cast<uint8_t>(
                            std::clamp(RoundLevel(255 * (1 - (d - std::max(0.0, k)) /
                                                                 (radius - std::max(0.0, k)))),
                                       0, 255));
                    pixels[x] = ByteMul(pixels[x], row[x]);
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
        // Built and applied in one pass.
        RebuildShadowImage(image);
        FShadowInvalid = false;
        return;
    }
    if (FShadow.Empty())
        return;
    // The silhouette darkens (source over, its colour at each level); the frosty modes fade the
    // fill by the level (destination in). Only the columns the mask keeps are worked.
    const bool silhouette = FDesignSettings.OuterShadow == wsmSilhouette;
    const std::array<QRgb, 256> shade =
        silhouette ? SilhouetteShades(FDesignSettings.OuterShadowColor) : std::array<QRgb, 256>{};
    for (int32_t y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* shadow = FShadow.Data() + static_cast<size_t>(y) * FWidth;
        ForEachShadowSpan(y, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x)
                row[x] = silhouette ? SourceOverPixel(row[x], shade[shadow[x]])
                                    : ByteMul(row[x], shadow[x]);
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
        // Both temporaries come from the kept reserve, so a frame maps no fresh pages for them.
        TLayerBuffer layerBuffer, discBuffer;
        QImage layer, disc;
        layerBuffer.Resize(layer, FWidth, FHeight);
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
        discBuffer.Resize(disc, FWidth, FHeight);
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

void TBrelvo3WheelBitmapCreator::MaskRing(double outer, double inner, bool innerRemoves) {
    if (outer <= 0)
        return;
    inner = std::max(0.0, inner);
    const QPointF centre = PixelCentre(FCX, FCY);
    const TPainterCircle outerCircle(centre, outer), innerCircle(centre, inner);
    // Pixels beyond these distances lie wholly on one side of an edge. The painter's edges lie
    // within a fifth of a pixel inside a circle and bulge out of it by up to 0.03 % of its radius.
    const auto within = [](double radius) { return radius - HalfDiagonal - 0.2; };
    const auto beyond = [](double radius) { return radius * 1.0003 + HalfDiagonal + 0.01; };
    const double lo = std::max(0.0, within(inner)), hi = beyond(outer);
    const double innerClear = beyond(inner), outerFull = within(outer);
    // The circles, as the painter cuts them, are symmetric about the centre lines and a square
    // wheel's diagonals: a pixel of the upper left quarter (of its lower octant on a square wheel)
    // stands for its mirror images, so only its coverage is worked out.
    const bool square = FWidth == FHeight;
    uint8_t* mask = FMask.Data();
    const auto compose = [&](uint8_t& level, double covOuter, double covInner) {
        const double m = level * (1 / 255.0);
        double result;
        if (innerRemoves) {
            result = (covOuter + m * (1 - covOuter)) * (1 - covInner);
        } else {
            const double c = std::max(0.0, covOuter - covInner);
            result = c + m * (1 - c);
        }
        level = static_cast<uint8_t>(std::clamp(RoundLevel(result * 255), 0, 255));
    };
    // Calls `visit` once for each mirror image of (x, y) about the centre lines.
    const auto forEachMirror = [&](int32_t x, int32_t y, auto visit) {
        const int32_t mx = FWidth - 1 - x, my = FHeight - 1 - y;
        uint8_t* top = mask + static_cast<size_t>(y) * FWidth;
        visit(top[x]);
        if (mx != x)
            visit(top[mx]);
        if (my != y) {
            uint8_t* bottom = mask + static_cast<size_t>(my) * FWidth;
            visit(bottom[x]);
            if (mx != x)
                visit(bottom[mx]);
        }
    };
    for (int32_t y = 0; y <= FCY; ++y) {
        const double dy = y - FCY;
        ForEachAnnulusSpan(FCX, dy, lo, hi, FWidth, [&](int32_t x0, int32_t x1) {
            const int32_t last = square ? std::min(x1, y) : x1;
            for (int32_t x = x0; x <= last && x <= FCX; ++x) {
                const double dx = x - FCX;
                const double d2 = dx * dx + dy * dy;
                if (d2 >= hi * hi)
                    continue; // nothing drawn here
                const bool edgeOuter = !(outerFull > 0 && d2 <= outerFull * outerFull);
                const bool edgeInner = inner > 0 && d2 < innerClear * innerClear;
                const auto paint = [&](auto visit) {
                    forEachMirror(x, y, visit);
                    if (square && x != y)
                        forEachMirror(y, x, visit);
                };
                if (!edgeOuter && !edgeInner) {
                    // Wholly covered, in either way of composing.
                    paint([](uint8_t& level) { level = 255; });
                    continue;
                }
                const QPointF p = PixelCentre(x, y);
                const double covOuter = edgeOuter ? outerCircle.Coverage(p.x(), p.y()) : 1.0;
                const double covInner = edgeInner ? innerCircle.Coverage(p.x(), p.y()) : 0.0;
                paint([&](uint8_t& level) { compose(level, covOuter, covInner); });
            }
        });
    }
}

void TBrelvo3WheelBitmapCreator::CutMask(const std::vector<QLineF>& lines, int32_t width) {
    if (width <= 0)
        return;
    const double half = width / 2.0;
    // Columns of row y where `at + slope * x` lies within [low, high], limited to [x0, x1].
    const auto narrow = [](double at, double slope, double low, double high, int32_t& x0,
                           int32_t& x1) {
        if (std::fabs(slope) < 1e-9) {
            if (at < low || at > high)
                x1 = x0 - 1;
            return;
        }
        double a = (low - at) / slope, b = (high - at) / slope;
        if (a > b)
            std::swap(a, b);
        x0 = std::max(x0, static_cast<int32_t>(std::floor(a)));
        x1 = std::min(x1, static_cast<int32_t>(std::ceil(b)));
    };
    for (const QLineF& line : lines) {
        const double length = line.length();
        if (!(length > 0))
            continue;
        // Along the stroke and across it.
        const double ux = line.dx() / length, uy = line.dy() / length;
        const double nx = -uy, ny = ux;
        // The sides and the ends share their slant.
        const TEdgeShape shape(nx, ny);
        const QPointF p = line.p1(), q = line.p2();
        const double ex = std::fabs(nx) * half, ey = std::fabs(ny) * half;
        const int32_t left =
            std::max(0, static_cast<int32_t>(std::floor(std::min(p.x(), q.x()) - ex)));
        const int32_t right =
            std::min(FWidth - 1, static_cast<int32_t>(std::ceil(std::max(p.x(), q.x()) + ex)) - 1);
        const int32_t top =
            std::max(0, static_cast<int32_t>(std::floor(std::min(p.y(), q.y()) - ey)));
        const int32_t bottom =
            std::min(FHeight - 1, static_cast<int32_t>(std::ceil(std::max(p.y(), q.y()) + ey)) - 1);
        for (int32_t y = top; y <= bottom; ++y) {
            uint8_t* row = FMask.Data() + static_cast<size_t>(y) * FWidth;
            // Pixel x's centre is (x + 0.5, y + 0.5) in Qt's coordinates.
            const double ry = y + 0.5 - p.y(), rx = 0.5 - p.x();
            int32_t x0 = left, x1 = right;
            narrow(nx * rx + ny * ry, nx, -half - HalfDiagonal, half + HalfDiagonal, x0, x1);
            narrow(ux * rx + uy * ry, ux, -HalfDiagonal, length + HalfDiagonal, x0, x1);
            for (int32_t x = x0; x <= x1; ++x) {
                if (row[x] == 0)
                    continue;
                const double across = nx * (x + rx) + ny * ry, along = ux * (x + rx) + uy * ry;
                // Most pixels of a cut lie wholly inside it.
                const double a =
                    std::fabs(across) <= half - HalfDiagonal
                        ? 1.0
                        : shape.Coverage(half - across) + shape.Coverage(half + across) - 1;
                const double b = along >= HalfDiagonal && along <= length - HalfDiagonal
                                     ? 1.0
                                     : shape.Coverage(along) + shape.Coverage(length - along) - 1;
                if (a <= 0 || b <= 0)
                    continue;
                row[x] = static_cast<uint8_t>(std::clamp(RoundLevel(row[x] * (1 - a * b)), 0, 255));
            }
        }
    }
}

void TBrelvo3WheelBitmapCreator::UpdateMaskImage() {
    if (!FMaskInvalid)
        return;
    FMaskInvalid = false;
    const TBrelvoWheelDesignSettings& s = FDesignSettings;
    // The mask's level per pixel, worked out as the painter would compose the shapes: the outer
    // ring, its cuts taken out, the inner ring over it, its cut taken out. The painter's
    // rasteriser cost most of a new wheel's first frame.
    FMask.Assign(static_cast<size_t>(FWidth) * FHeight, 0);
    MaskRing(FR, FR1, false);
    // Inside the outer ring's opening the mask is clear, which cuts may skip.
    const double hole = FR1 - 1.0;

    const double reach = FR + 1;
    std::vector<QLineF> cuts;
    switch (FRuntimeSettings.TickMode) {
    case tmStatus: {
        const int32_t count = s.StatusTickCount;
        for (int32_t i = 0; i < count; ++i) {
            const double theta = (-90.0 + i * 360.0 / count) * std::numbers::pi / 180;
            AddCut(cuts, NearestInt(FCX + reach * std::cos(theta)),
                   NearestInt(FCY - reach * std::sin(theta)), NearestInt(FCX), NearestInt(FCY),
                   s.StatusTickWidthPixels(), FCX, FCY, hole);
        }
        CutMask(cuts, s.StatusTickWidthPixels());
        break;
    }
    case tmProgress:
    case tmContinuous: {
        const int32_t count = s.TickCount;
        for (int32_t i = 0; i < count / 2; ++i) {
            const double theta = i * 360.0 / count * std::numbers::pi / 180;
            const int32_t px = NearestInt(FCX + reach * std::cos(theta));
            const int32_t py = NearestInt(FCY - reach * std::sin(theta));
            AddCut(cuts, px, py, FWidth - px, FHeight - py, s.TickWidthPixels(), FCX, FCY, hole);
        }
        CutMask(cuts, s.TickWidthPixels());
        break;
    }
    case tmNone:
        break;
    }

    if (FRuntimeSettings.ShowInnerWheel) {
        // With a clear gap between the rings the inner one is a ring of its own; otherwise its
        // disc goes over the outer ring's edge and its opening is taken out of both.
        const bool gap = FR2 + 2 <= FR1;
        MaskRing(FR2, FR3, !gap);
        const int32_t v = s.StatusTickWidthPixels();
        const int32_t x = NearestInt(FCX) - v / 2;
        cuts.clear();
        AddCut(cuts, x, NearestInt(FCY), x, NearestInt(FCY + FR2), v, FCX, FCY,
               gap ? FR3 - 1.0 : 0.0);
        CutMask(cuts, v);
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
    if (FOverlayBitmap.isNull()) {
        // Made once debug lines are asked for (see UsesOverlay).
        FOverlayBitmap = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
        FOverlayBitmap.fill(Qt::transparent);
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
