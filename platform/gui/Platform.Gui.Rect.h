#pragma once
// A rectangle by its edges, as the control kit's geometry is written: Right and Bottom lie just
// outside, so Width() is Right - Left (unlike QRect::right()).

#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cstdint>
#include <limits>

// A 64-bit result brought back into 32 bits, saturating at the limits.
inline int32_t SaturatedInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Qt's rectangles and painters compute in int and fixed point: edges handed to them stay within
// this, which is beyond any image or screen.
constexpr int32_t QtCoordinateLimit = 1 << 24;

// Sizes and sums saturate instead of wrapping: lengths from a style file may be wild.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return SaturatedInt32(int64_t{Right} - Left); }
    int32_t Height() const { return SaturatedInt32(int64_t{Bottom} - Top); }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Edges far outside any picture are moved to QtCoordinateLimit; what shows stays the same.
    QRect ToQRect() const {
        const auto edge = [](int32_t v) {
            return std::clamp(v, -QtCoordinateLimit, QtCoordinateLimit);
        };
        return QRect(QPoint(edge(Left), edge(Top)), QPoint(edge(Right) - 1, edge(Bottom) - 1));
    }
    QRectF ToQRectF() const { return QRectF(ToQRect()); }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}

inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TRect{left, top, SaturatedInt32(int64_t{left} + width),
                 SaturatedInt32(int64_t{top} + height)};
}
