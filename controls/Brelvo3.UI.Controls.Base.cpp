#include "Brelvo3.UI.Controls.Base.h"

#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.TextFit.h"
#include "Platform.StrUtils.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Debug outlines cycle through these; a reset makes the first one red.
constexpr std::array<TColor, 4> DebugRectColors = {clGreen, clRed, clYellow, clBlue};

constexpr int ScrollStepAt96 = 16;

// The bar works in logical pixels, the resolution is the device's.
int32_t ScrollStepPixels() {
    return DeviceToLogicalPixels(NearestInt(ScreenPixelsPerInchY() / 96.0 * ScrollStepAt96));
}

// The scroll bar stops above the standard style's button-bar shadow band.
int32_t ScrollBarBottomSpacingPixels() {
    return Brelvo3Style.ButtonBar.ShadowHeightPixels();
}

// `color` moved by `share` towards black on a light window, towards white on a dark one.
QColor TowardsContrast(const QColor& color, double share) {
    const int target = qGray(color.rgb()) < 128 ? 255 : 0;
    const auto mix = [&](int channel) { return NearestInt(channel + (target - channel) * share); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// The image's memory is released with the last image that shows it.
void ReleaseLayerStore(void* store) {
    delete static_cast<std::shared_ptr<void>*>(store);
}

// Each channel of premultiplied `x` times `a` / 255, rounded as the painter does.
inline QRgb ByteMul(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// Whether every pixel of a premultiplied layer is opaque.
bool IsOpaque(const QImage& image) {
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xffffffff;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

// The pixel QImage::fill gives a premultiplied layer for `color`.
QRgb FillPixel(const QColor& color) {
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(color);
    return pixel.pixel(0, 0);
}

// Draws `source` of `image` (device pixels) at the painter's origin, in bands of whole logical
// rows. One draw of a large layer is spread over Qt's worker threads, and on a busy machine
// handing the rows over costs more than copying them; bands below Qt's threshold (96 rows) are
// copied at once. Without a band that ends on a whole device row at this ratio it is one draw.
void DrawLayerInBands(QPainter& canvas, const QImage& image, const QRectF& source) {
    constexpr int MaxBandRows = 64;
    const double ratio = image.devicePixelRatio();
    int logicalRows = static_cast<int>(MaxBandRows / ratio);
    while (logicalRows > 0 && logicalRows * ratio != std::floor(logicalRows * ratio))
        --logicalRows;
    const double bandRows = logicalRows * ratio;
    if (logicalRows <= 0 || source.height() <= bandRows) {
        canvas.drawImage(QPointF(0, 0), image, source);
        return;
    }
    for (int band = 0; band * bandRows < source.height(); ++band) {
        const double top = band * bandRows;
        const double rows = std::min(bandRows, source.height() - top);
        canvas.drawImage(QPointF(0, band * logicalRows), image,
                         QRectF(source.x(), source.y() + top, source.width(), rows));
    }
}

TScrollCode ScrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return scLineDown;
    case QAbstractSlider::SliderSingleStepSub:
        return scLineUp;
    case QAbstractSlider::SliderPageStepAdd:
        return scPageDown;
    case QAbstractSlider::SliderPageStepSub:
        return scPageUp;
    case QAbstractSlider::SliderToMinimum:
        return scTop;
    case QAbstractSlider::SliderToMaximum:
        return scBottom;
    case QAbstractSlider::SliderMove:
        return scTrack;
    default:
        return scPosition;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKeptBlock

namespace {

// Smaller blocks come from the C library's own free lists, which keep their pages.
constexpr size_t KeptBlockMinimum = 64 * 1024;
constexpr size_t ReserveMaxBytes = 16 * 1024 * 1024;
constexpr size_t ReserveMaxBlocks = 8;

struct TBlockReserve {
    struct TBlock {
        uchar* Data;
        size_t Capacity;
    };
    std::mutex Lock;
    std::vector<TBlock> Blocks; // oldest first
    size_t Bytes = 0;
    // Once the program quits nothing is made again: blocks are freed at once.
    bool Closing = false;

    // Takes the blocks out under the lock; the caller frees them.
    std::vector<uchar*> TakeAll() {
        std::vector<uchar*> taken;
        for (const TBlock& block : Blocks)
            taken.push_back(block.Data);
        Blocks.clear();
        Bytes = 0;
        return taken;
    }
};

// Never destroyed: a layer may be freed by a static's destructor at exit.
TBlockReserve& BlockReserve() {
    static auto* reserve = [] {
        auto* made = new TBlockReserve;
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [made] {
                std::vector<uchar*> taken;
                {
                    const std::lock_guard lock(made->Lock);
                    made->Closing = true;
                    taken = made->TakeAll();
                }
                for (uchar* data : taken)
                    delete[] data;
            });
        return made;
    }();
    return *reserve;
}

} // namespace

TKeptBlock::TKeptBlock(size_t bytes) {
    if (bytes == 0)
        return;
    if (bytes >= KeptBlockMinimum) {
        TBlockReserve& reserve = BlockReserve();
        std::vector<uchar*> smaller;
        {
            const std::lock_guard lock(reserve.Lock);
            // The smallest that holds `bytes`, and not a block of a much larger kind.
            auto best = reserve.Blocks.end();
            for (auto it = reserve.Blocks.begin(); it != reserve.Blocks.end(); ++it)
                if (it->Capacity >= bytes && it->Capacity / 4 <= bytes &&
                    (best == reserve.Blocks.end() || it->Capacity < best->Capacity))
                    best = it;
            if (best != reserve.Blocks.end()) {
                FData = best->Data;
                FCapacity = best->Capacity;
                reserve.Bytes -= best->Capacity;
                reserve.Blocks.erase(best);
                return;
            }
            // Fresh memory is taken: blocks too small for it are let go first.
            std::erase_if(reserve.Blocks, [&](const TBlockReserve::TBlock& block) {
                if (block.Capacity >= bytes)
                    return false;
                smaller.push_back(block.Data);
                reserve.Bytes -= block.Capacity;
                return true;
            });
        }
        for (uchar* data : smaller)
            delete[] data;
    }
    FData = new uchar[bytes];
    FCapacity = bytes;
}

TKeptBlock::~TKeptBlock() {
    Reset();
}

TKeptBlock::TKeptBlock(TKeptBlock&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FCapacity(std::exchange(other.FCapacity, 0)) {}

TKeptBlock& TKeptBlock::operator=(TKeptBlock&& other) noexcept {
    if (this != &other) {
        Reset();
        FData = std::exchange(other.FData, nullptr);
        FCapacity = std::exchange(other.FCapacity, 0);
    }
    return *this;
}

void TKeptBlock::Reset() {
    uchar* data = std::exchange(FData, nullptr);
    const size_t capacity = std::exchange(FCapacity, 0);
    if (!data)
        return;
    if (capacity < KeptBlockMinimum || capacity > ReserveMaxBytes) {
        delete[] data;
        return;
    }
    std::vector<uchar*> dropped;
    {
        TBlockReserve& reserve = BlockReserve();
        const std::lock_guard lock(reserve.Lock);
        if (reserve.Closing) {
            delete[] data;
            return;
        }
        // The oldest go first.
        while (!reserve.Blocks.empty() && (reserve.Blocks.size() >= ReserveMaxBlocks ||
                                           reserve.Bytes + capacity > ReserveMaxBytes)) {
            dropped.push_back(reserve.Blocks.front().Data);
            reserve.Bytes -= reserve.Blocks.front().Capacity;
            reserve.Blocks.erase(reserve.Blocks.begin());
        }
        reserve.Blocks.push_back({data, capacity});
        reserve.Bytes += capacity;
    }
    for (uchar* block : dropped)
        delete[] block;
}

size_t TKeptBlock::ReserveBytes() {
    TBlockReserve& reserve = BlockReserve();
    const std::lock_guard lock(reserve.Lock);
    return reserve.Bytes;
}

// ---------------------------------------------------------------------------------------------
// TLayerBuffer

void TLayerBuffer::Resize(QImage& image, int32_t width, int32_t height) {
    // Dropped first: its memory is free for the new size unless a copy of it lives on.
    image = QImage();
    if (width <= 0 || height <= 0)
        return;
    const qsizetype stride = static_cast<qsizetype>(width) * sizeof(QRgb);
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (!FStore || FStore.use_count() > 1 || FStore->Capacity() < bytes) {
        // Let go first: a block too small for the new size is then freed, not kept aside.
        FStore.reset();
        FStore = std::make_shared<TKeptBlock>(bytes);
    }
    image = QImage(FStore->Data(), width, height, stride, QImage::Format_ARGB32_Premultiplied,
                   ReleaseLayerStore, new std::shared_ptr<void>(FStore));
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3ControlBitmapCreator

std::unique_ptr<TBrelvo3ControlBitmapCreator> TBrelvo3ControlBitmapCreatorClass::Create() const {
    throw EAbstractError("Cannot create an instance of the abstract " + ClassName());
}

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3ControlBitmapCreator::Class() {
    static const TBrelvo3ControlBitmapCreatorClass descriptor;
    return descriptor;
}

TBrelvo3ControlBitmapCreator::~TBrelvo3ControlBitmapCreator() {
    EndCanvases();
}

void TBrelvo3ControlBitmapCreator::SetControl(int32_t width, int32_t height) {
    if (width == FWidth && height == FHeight)
        return;
    FWidth = width;
    FHeight = height;
    DoSizeChanged();
}

void TBrelvo3ControlBitmapCreator::DoSizeChanged() {
    EndCanvases();
    FBitmapBuffer.Resize(FBitmap, FWidth, FHeight);
    if (!FBitmap.isNull())
        FBitmap.fill(Qt::transparent);
    if (UsesOverlay()) {
        FOverlayBuffer.Resize(FOverlayBitmap, FWidth, FHeight);
        if (!FOverlayBitmap.isNull())
            FOverlayBitmap.fill(Qt::transparent);
    } else {
        FOverlayBitmap = QImage();
    }
    // Sized when first needed: an opaque base is its own combined layer.
    FCombinedBitmap = QImage();
    FOverlayArea = QRect();
    FOverlayKnownKey = FOverlayBitmap.cacheKey();
    FCombinedBaseKey = 0;
    FBaseOpaqueKnown = false;
    FCombinedIsBase = false;
    FPatchArea = QRect();
    FPatchBackup = QImage();
    FCombinedValid = false;
    CalculateRectangles();
}

void TBrelvo3ControlBitmapCreator::Update(bool) {
    FDebugCounter = 0;
}

void TBrelvo3ControlBitmapCreator::NoteUntrackedOverlayWrites() {
    if (!FOverlayCanvas && FOverlayBitmap.cacheKey() != FOverlayKnownKey)
        FOverlayArea = FOverlayBitmap.rect();
}

QPainter& TBrelvo3ControlBitmapCreator::LayerCanvas(TBrelvo3Layer layer) {
    std::unique_ptr<QPainter>& canvas = layer == lyBase ? FBitmapCanvas : FOverlayCanvas;
    if (!canvas) {
        if (layer == lyOverlay) {
            NoteUntrackedOverlayWrites();
        } else {
            NoteUntrackedBaseWrites();
            RestoreBase();
        }
        canvas = std::make_unique<QPainter>();
        QImage& image = layer == lyBase ? FBitmap : FOverlayBitmap;
        if (!image.isNull()) {
            canvas->begin(&image);
            canvas->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
        }
    }
    return *canvas;
}

QPainter& TBrelvo3ControlBitmapCreator::Canvas(TBrelvo3Layer layer) {
    QPainter& canvas = LayerCanvas(layer);
    if (layer == lyBase && !FBaseStaysOpaque)
        FBaseOpaqueKnown = false;
    if (layer == lyOverlay)
        FOverlayArea = FOverlayBitmap.rect();
    return canvas;
}

void TBrelvo3ControlBitmapCreator::NoteUntrackedBaseWrites() {
    if (!FBitmapCanvas && FBitmap.cacheKey() != FBaseTrackedKey)
        FBaseOpaqueKnown = false;
}

void TBrelvo3ControlBitmapCreator::EndCanvases() {
    if (FBitmapCanvas) {
        FBitmapCanvas.reset();
        FBaseTrackedKey = FBitmap.cacheKey();
    }
    if (FOverlayCanvas) {
        FOverlayCanvas.reset();
        // What its painter drew lies in the overlay's area.
        FOverlayKnownKey = FOverlayBitmap.cacheKey();
    }
}

void TBrelvo3ControlBitmapCreator::ClearBitmap() {
    if (FBitmap.isNull())
        return;
    const QColor color = ColorToQColor(MainWindowColor());
    // An open painter keeps its clip and transform for the fill.
    const bool whole = !FBitmapCanvas;
    QPainter& canvas = LayerCanvas(lyBase);
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(FBitmap.rect(), color);
    canvas.restore();
    FBaseOpaqueKnown = color.alpha() == 255 && (whole || FBaseOpaqueKnown);
}

void TBrelvo3ControlBitmapCreator::ClearOverlayBitmap() {
    if (FOverlayBitmap.isNull())
        return;
    NoteUntrackedOverlayWrites();
    const QRect area = FOverlayArea.intersected(FOverlayBitmap.rect());
    FOverlayArea = QRect();
    if (area.isEmpty())
        return;
    // A plain fill: the painter's would be spread over its threads.
    const qsizetype stride = FOverlayBitmap.bytesPerLine();
    uchar* bits = FOverlayBitmap.bits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + area.left(), row + area.right() + 1, QRgb(0));
    }
    if (!FOverlayCanvas)
        FOverlayKnownKey = FOverlayBitmap.cacheKey();
}

void TBrelvo3ControlBitmapCreator::ComposeBase(const QRect& area, QRgb window) {
    // Source over, as the painter blends: pixel + window * (255 - alpha) / 255, looked up by
    // alpha; opaque pixels add nothing.
    std::array<QRgb, 256> under{};
    for (uint alpha = 0; alpha < 256; ++alpha)
        under[alpha] = ByteMul(window, 255 - alpha);
    const QRect base = area.intersected(FBitmap.rect());
    const qsizetype stride = FCombinedBitmap.bytesPerLine();
    uchar* bits = FCombinedBitmap.bits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        if (base.isEmpty() || y < base.top() || y > base.bottom()) {
            std::fill(row + area.left(), row + area.right() + 1, window);
            continue;
        }
        std::fill(row + area.left(), row + base.left(), window);
        std::fill(row + base.right() + 1, row + area.right() + 1, window);
        const auto* source = reinterpret_cast<const QRgb*>(FBitmap.constScanLine(y));
        int x = base.left();
        const int end = base.right() + 1;
        // Four at a time: runs of opaque pixels, the usual base, are copied.
        for (; x + 4 <= end; x += 4) {
            const QRgb p0 = source[x], p1 = source[x + 1], p2 = source[x + 2], p3 = source[x + 3];
            if ((p0 & p1 & p2 & p3) >= 0xff000000) {
                row[x] = p0;
                row[x + 1] = p1;
                row[x + 2] = p2;
                row[x + 3] = p3;
            } else {
                row[x] = p0 + under[p0 >> 24];
                row[x + 1] = p1 + under[p1 >> 24];
                row[x + 2] = p2 + under[p2 >> 24];
                row[x + 3] = p3 + under[p3 >> 24];
            }
        }
        for (; x < end; ++x)
            row[x] = source[x] + under[source[x] >> 24];
    }
}

void TBrelvo3ControlBitmapCreator::RestoreBase() {
    if (!FPatchArea.isEmpty() && FBitmap.cacheKey() == FCombinedBaseKey) {
        const qsizetype bytes = FPatchArea.width() * sizeof(QRgb);
        for (int y = 0; y < FPatchArea.height(); ++y)
            std::memcpy(FBitmap.scanLine(FPatchArea.top() + y) + FPatchArea.left() * sizeof(QRgb),
                        FPatchBackup.constScanLine(y), bytes);
        FCombinedBaseKey = FBitmap.cacheKey();
        FBaseTrackedKey = FCombinedBaseKey;
    }
    FPatchArea = QRect();
    FBitmap.setDevicePixelRatio(1.0);
}

void TBrelvo3ControlBitmapCreator::CombineIntoBase(const QRect& overlayArea, bool baseWritten) {
    const bool unchanged = !baseWritten && FCombinedIsBase && FPatchArea == overlayArea &&
                           FCombinedOverlayKey == FOverlayBitmap.cacheKey();
    FCombinedIsBase = true;
    FCombinedValid = false;
    if (unchanged)
        return;
    RestoreBase();
    if (overlayArea.isEmpty())
        return;
    // Into the buffer of the last time when it fits: a new one costs fresh pages.
    if (FPatchBackup.width() < overlayArea.width() || FPatchBackup.height() < overlayArea.height())
        FPatchBackup = QImage(overlayArea.size(), QImage::Format_ARGB32_Premultiplied);
    const qsizetype bytes = overlayArea.width() * sizeof(QRgb);
    for (int y = 0; y < overlayArea.height(); ++y)
        std::memcpy(FPatchBackup.scanLine(y),
                    FBitmap.constScanLine(overlayArea.top() + y) +
                        overlayArea.left() * sizeof(QRgb),
                    bytes);
    FPatchArea = overlayArea;
    QPainter canvas(&FBitmap);
    canvas.drawImage(overlayArea.topLeft(), FOverlayBitmap, overlayArea);
}

void TBrelvo3ControlBitmapCreator::CombineIntoOwnLayer(const QRect& overlayArea, bool baseWritten,
                                                       TColor windowColor) {
    if (FCombinedIsBase) {
        RestoreBase();
        FCombinedIsBase = false;
    }
    if (FCombinedBitmap.size() != FBitmap.size()) {
        SizeCombinedBitmap();
        FCombinedValid = false;
    }
    const bool baseKept = FCombinedValid && !baseWritten &&
                          FCombinedKey == FCombinedBitmap.cacheKey() &&
                          FCombinedWindowColor == windowColor;
    QRect redo = FCombinedBitmap.rect();
    if (baseKept) {
        // Only where the overlay was or is now; nothing at all when it was not drawn on.
        const bool overlayKept =
            FCombinedOverlayKey == FOverlayBitmap.cacheKey() && FCombinedOverlayArea == overlayArea;
        redo = overlayKept ? QRect() : FCombinedOverlayArea | overlayArea;
    }
    // Drawn unscaled: every layer is in device pixels.
    FCombinedBitmap.setDevicePixelRatio(1.0);
    if (!redo.isEmpty()) {
        ComposeBase(redo, FCombinedWindowPixel);
        if (!overlayArea.isEmpty()) {
            QPainter canvas(&FCombinedBitmap);
            canvas.drawImage(overlayArea.topLeft(), FOverlayBitmap, overlayArea);
        }
    }
    FCombinedValid = true;
    FCombinedKey = FCombinedBitmap.cacheKey();
    FCombinedOverlayArea = overlayArea;
}

void TBrelvo3ControlBitmapCreator::SizeCombinedBitmap() {
    FCombinedBuffer.Resize(FCombinedBitmap, FBitmap.width(), FBitmap.height());
}

void TBrelvo3ControlBitmapCreator::CombineBitmaps() {
    EndCanvases();
    NoteUntrackedOverlayWrites();
    if (FBitmap.isNull())
        return;
    const QRect overlayArea =
        FOverlayBitmap.isNull() ? QRect()
                                : FOverlayArea.intersected(FOverlayBitmap.rect()) & FBitmap.rect();
    const TColor windowColor = MainWindowColor();
    if (windowColor != FCombinedWindowColor || !FCombinedWindowKnown) {
        FCombinedWindowKnown = true;
        FCombinedWindowColor = windowColor;
        FCombinedWindowPixel = FillPixel(ColorToQColor(windowColor));
        FCombinedValid = false;
    }
    NoteUntrackedBaseWrites();
    const bool baseWritten = FBitmap.cacheKey() != FCombinedBaseKey;
    if (baseWritten) {
        // Drawn again (its old overlay pixels were put back first) or rewritten directly.
        FPatchArea = QRect();
        FBaseOpaque = FBaseOpaqueKnown || IsOpaque(FBitmap);
    }
    if (FBaseOpaque && qAlpha(FCombinedWindowPixel) == 255)
        CombineIntoBase(overlayArea, baseWritten);
    else
        CombineIntoOwnLayer(overlayArea, baseWritten, windowColor);
    FCombinedBaseKey = FBitmap.cacheKey();
    FBaseTrackedKey = FCombinedBaseKey;
    FCombinedOverlayKey = FOverlayBitmap.cacheKey();
    // Carries the ratio, so it is drawn 1:1 onto the screen's pixels.
    QImage& combined = FCombinedIsBase ? FBitmap : FCombinedBitmap;
    combined.setDevicePixelRatio(FDevicePixelRatio);
}

QFont TBrelvo3ControlBitmapCreator::MakeFont(const TBrelvoFontDesignSettings& font,
                                             int32_t styleBits) {
    QFont result(QString::fromStdString(font.FontName));
    result.setPixelSize(std::max(1, font.FontSizePixels()));
    result.setStyleStrategy(QFont::PreferAntialias);
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setBold((styleBits & fsBold) != 0);
    result.setItalic((styleBits & fsItalic) != 0);
    result.setUnderline((styleBits & fsUnderline) != 0);
    result.setStrikeOut((styleBits & fsStrikeOut) != 0);
    return result;
}

int32_t TBrelvo3ControlBitmapCreator::FontStyleBits(const QFont& font) {
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
           (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
}

void TBrelvo3ControlBitmapCreator::SetFontStyle(TBrelvo3Layer layer, int32_t styleBits) {
    if ((layer == lyBase ? FBitmap : FOverlayBitmap).isNull())
        return;
    QPainter& canvas = LayerCanvas(layer);
    QFont font = canvas.font();
    font.setBold((styleBits & fsBold) != 0);
    font.setItalic((styleBits & fsItalic) != 0);
    font.setUnderline((styleBits & fsUnderline) != 0);
    font.setStrikeOut((styleBits & fsStrikeOut) != 0);
    canvas.setFont(font);
}

int32_t TBrelvo3ControlBitmapCreator::FontStyle(TBrelvo3Layer layer) {
    if ((layer == lyBase ? FBitmap : FOverlayBitmap).isNull())
        return 0;
    return FontStyleBits(LayerCanvas(layer).font());
}

void TBrelvo3ControlBitmapCreator::DrawBrelvoTextRect(const TRect& rect, const std::string& text,
                                                      const TBrelvoFontDesignSettings& font,
                                                      TAlignment alignment, TTextLayout layout,
                                                      bool focused, bool hovered, bool forceOverlay,
                                                      bool endEllipsis) {
    const TBrelvo3Layer layer = (focused || hovered || forceOverlay) ? lyOverlay : lyBase;
    if ((layer == lyBase ? FBitmap : FOverlayBitmap).isNull())
        return;
    QPainter& canvas = LayerCanvas(layer);
    canvas.save();
    if (layer == lyOverlay) {
        // The text is clipped to its rectangle; the debug outline runs through its edge pixels.
        // A painter moved by the renderer may put them anywhere.
        const QRect area(
            QPoint(std::min(rect.Left, rect.Right) - 1, std::min(rect.Top, rect.Bottom) - 1),
            QPoint(std::max(rect.Left, rect.Right) + 1, std::max(rect.Top, rect.Bottom) + 1));
        FOverlayArea |= canvas.worldTransform().isIdentity()
                            ? area.intersected(FOverlayBitmap.rect())
                            : FOverlayBitmap.rect();
    }

    const TColor color =
        focused ? font.FontFocusedColor : (hovered ? font.FontHoveredColor : font.FontColor);
    const QColor textColor = OpaqueColor(color);

    if (FDebugRects) {
        ++FDebugCounter;
        canvas.setPen(
            QPen(ColorToQColor(DebugRectColors[FDebugCounter % DebugRectColors.size()]), 1.0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(
            QRectF(PixelCentre(rect.Left, rect.Top), PixelCentre(rect.Right, rect.Bottom)));
    }

    const QRect target = rect.ToQRect();
    // The font of the last text, if the same: a font made again looks its glyphs up again.
    const int32_t styleBits = FontStyleBits(canvas.font());
    if (styleBits != FTextFontStyle || font.FontSizePixels() != FTextFontPixels ||
        font.FontName != FTextFontName) {
        FTextFont = MakeFont(font, styleBits);
        FTextFontStyle = styleBits;
        FTextFontPixels = font.FontSizePixels();
        FTextFontName = font.FontName;
    }
    canvas.setFont(FTextFont);
    canvas.setPen(textColor);
    canvas.setClipRect(target);

    int flags = 0;
    switch (alignment) {
    case taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    switch (layout) {
    case tlTop:
        flags |= Qt::AlignTop;
        break;
    case tlCenter:
        flags |= Qt::AlignVCenter;
        break;
    case tlBottom:
        flags |= Qt::AlignBottom;
        break;
    }
    QString qtext = QString::fromStdString(ShowBidiControls(text));
    if (endEllipsis) {
        flags |= Qt::TextSingleLine;
        const QString shown =
            ElidedText(canvas.font(), canvas.fontMetrics(), qtext, target.width());
        FTextCut = FTextCut || shown != qtext;
        qtext = shown;
    } else {
        flags |= Qt::TextWordWrap;
        // A word wider than the rectangle ends with an ellipsis, not at the clip.
        const QString shown = ElideLongRuns(qtext, canvas.fontMetrics(), target.width());
        FTextCut =
            FTextCut || shown != qtext ||
            canvas.fontMetrics().boundingRect(target, flags, shown).height() > target.height();
        qtext = shown;
    }
    canvas.drawText(target, flags, qtext);
    canvas.restore();
    FLastDrawnText = qtext;
}

QString TBrelvo3ControlBitmapCreator::ElidedText(const QFont& font, const QFontMetrics& metrics,
                                                 const QString& text, int width) {
    constexpr size_t Kept = 64;
    const int dpi = metrics.fontDpi();
    for (const TElidedText& kept : FElidedTexts)
        if (kept.Width == width && kept.Dpi == dpi && kept.Text == text && kept.Font == font)
            return kept.Result;
    TElidedText entry{font, dpi, text, width, metrics.elidedText(text, Qt::ElideRight, width)};
    QString result = entry.Result;
    if (FElidedTexts.size() < Kept) {
        FElidedTexts.push_back(std::move(entry));
    } else {
        FElidedTexts[FElidedTextNext] = std::move(entry);
        FElidedTextNext = (FElidedTextNext + 1) % Kept;
    }
    return result;
}

void TBrelvo3ControlBitmapCreator::ColorizeIcon(QImage& bitmap, TColor color) {
    const QColor target = ColorToQColor(color).toHsl();
    const float hue = std::max(0.0f, target.hslHueF());
    const float saturation = target.hslSaturationF();
    if (bitmap.format() != QImage::Format_ARGB32_Premultiplied)
        bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb pixel = row[x];
            if (qAlpha(pixel) == 0)
                continue; // fully transparent stays so, whatever its colour channels
            const QColor hsl = QColor::fromRgba(qUnpremultiply(pixel)).toHsl();
            const QColor result =
                QColor::fromHslF(hue, saturation, hsl.lightnessF(), hsl.alphaF()).toRgb();
            row[x] = qPremultiply(result.rgba());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomBrelvoControl

// ---------------------------------------------------------------------------------------------
// Placement

namespace {

// Where a widget places itself; a child object of the widget, found by type.
class TControlPlacement : public QObject {
public:
    explicit TControlPlacement(QWidget& control) : QObject(&control), FControl(control) {
        control.installEventFilter(this);
        Rebase();
    }

    TAlign Align = alNone;
    TAnchors Anchors = DefaultAnchors;
    TControlBorderSpacing Spacing;
    // The parent's size when the anchors last placed the control (or it changed parent).
    QSize ParentSize;

    void Rebase();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& FControl;
};

// Watches a parent with placed children and places them when its size changes.
class TAlignManager : public QObject {
public:
    explicit TAlignManager(QWidget& parent) : QObject(&parent) { parent.installEventFilter(this); }

    bool Aligning = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A child that goes leaves its space to its siblings.
        if (watched == parent() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::ChildRemoved))
            AlignControls(*static_cast<QWidget*>(watched));
        return false;
    }
};

// Direct child objects of type T (findChild needs a meta-object these helpers do without).
template <class T> T* FindHelper(const QObject& owner) {
    for (QObject* child : owner.children())
        if (auto* helper = dynamic_cast<T*>(child))
            return helper;
    return nullptr;
}

TControlPlacement* FindPlacement(const QWidget& control) {
    return FindHelper<TControlPlacement>(control);
}

TControlPlacement& Placement(QWidget& control) {
    if (TControlPlacement* placement = FindPlacement(control))
        return *placement;
    return *new TControlPlacement(control);
}

TAlignManager* FindManager(const QWidget& parent) {
    return FindHelper<TAlignManager>(parent);
}

// Places the control's siblings again unless its parent is placing them right now.
void RequestAlign(QWidget& control) {
    QWidget* parent = control.parentWidget();
    if (!parent || control.isWindow())
        return;
    TAlignManager* manager = FindManager(*parent);
    if (!manager)
        manager = new TAlignManager(*parent);
    if (!manager->Aligning)
        AlignControls(*parent);
}

void TControlPlacement::Rebase() {
    const QWidget* parent = FControl.parentWidget();
    ParentSize = parent ? parent->size() : QSize();
}

bool TControlPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &FControl)
        return false;
    switch (event->type()) {
    case QEvent::ParentChange:
        Rebase();
        RequestAlign(FControl);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
        // An aligned control that appears, goes or changes its size moves its siblings.
        if (Align != alNone)
            RequestAlign(FControl);
        break;
    default:
        break;
    }
    return false;
}

// Hidden by hide() or setVisible(false); a child made after its parent was shown is hidden
// too until shown, but still takes its place.
bool IsHiddenOnPurpose(const QWidget& control) {
    return control.isHidden() && control.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void ApplyBounds(QWidget& control, const QRect& bounds) {
    if (auto* own = qobject_cast<TCustomBrelvoControl*>(&control))
        own->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    else if (control.geometry() != bounds)
        control.setGeometry(bounds);
}

// The new coordinate and length along one axis after the parent grew by `delta`.
void FollowAnchors(bool nearEdge, bool farEdge, int delta, int& position, int& length) {
    if (nearEdge && farEdge)
        length = std::max(0, length + delta);
    else if (farEdge)
        position += delta;
    else if (!nearEdge)
        position += delta / 2;
}

} // namespace

TAlign ControlAlign(const QWidget& control) {
    const TControlPlacement* placement = FindPlacement(control);
    return placement ? placement->Align : alNone;
}

void SetControlAlign(QWidget& control, TAlign align) {
    Placement(control).Align = align;
    RequestAlign(control);
}

TAnchors ControlAnchors(const QWidget& control) {
    const TControlPlacement* placement = FindPlacement(control);
    return placement ? placement->Anchors : DefaultAnchors;
}

void SetControlAnchors(QWidget& control, TAnchors anchors) {
    TControlPlacement& placement = Placement(control);
    placement.Anchors = anchors;
    placement.Rebase();
    RequestAlign(control);
}

TControlBorderSpacing ControlBorderSpacing(const QWidget& control) {
    const TControlPlacement* placement = FindPlacement(control);
    return placement ? placement->Spacing : TControlBorderSpacing{};
}

void SetControlBorderSpacing(QWidget& control, const TControlBorderSpacing& spacing) {
    Placement(control).Spacing = spacing;
    RequestAlign(control);
}

void AlignControls(QWidget& parent) {
    TAlignManager* manager = FindManager(parent);
    if (!manager)
        manager = new TAlignManager(parent);
    if (manager->Aligning)
        return;
    manager->Aligning = true;

    std::vector<std::pair<QWidget*, TControlPlacement*>> placed;
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (TControlPlacement* placement = FindPlacement(*widget))
            placed.emplace_back(widget, placement);
    }

    QRect area = parent.contentsRect();
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (auto [widget, placement] : placed) {
            if (placement->Align != pass || IsHiddenOnPurpose(*widget))
                continue;
            const TControlBorderSpacing& s = placement->Spacing;
            const int left = s.Left + s.Around, top = s.Top + s.Around;
            const int right = s.Right + s.Around, bottom = s.Bottom + s.Around;
            const int innerWidth = std::max(0, area.width() - left - right);
            const int innerHeight = std::max(0, area.height() - top - bottom);
            switch (pass) {
            case alTop:
                ApplyBounds(*widget,
                            QRect(area.x() + left, area.y() + top, innerWidth, widget->height()));
                area.setTop(
                    std::min(area.bottom() + 1, area.y() + top + widget->height() + bottom));
                break;
            case alBottom:
                ApplyBounds(*widget, QRect(area.x() + left,
                                           area.y() + area.height() - bottom - widget->height(),
                                           innerWidth, widget->height()));
                area.setHeight(std::max(0, area.height() - (top + widget->height() + bottom)));
                break;
            case alLeft:
                ApplyBounds(*widget,
                            QRect(area.x() + left, area.y() + top, widget->width(), innerHeight));
                area.setLeft(std::min(area.right() + 1, area.x() + left + widget->width() + right));
                break;
            case alRight:
                ApplyBounds(*widget, QRect(area.x() + area.width() - right - widget->width(),
                                           area.y() + top, widget->width(), innerHeight));
                area.setWidth(std::max(0, area.width() - (left + widget->width() + right)));
                break;
            case alClient:
                ApplyBounds(*widget,
                            QRect(area.x() + left, area.y() + top, innerWidth, innerHeight));
                break;
            case alNone:
                break;
            }
        }
    }

    // The others follow their anchors by as much as the parent's size changed since last time.
    for (auto [widget, placement] : placed) {
        if (placement->Align != alNone)
            continue;
        const QSize delta = parent.size() - placement->ParentSize;
        placement->ParentSize = parent.size();
        if (delta.isNull() || placement->Anchors == DefaultAnchors)
            continue;
        QRect bounds = widget->geometry();
        int x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
        const TAnchors a = placement->Anchors;
        FollowAnchors(a & akLeft, a & akRight, delta.width(), x, w);
        FollowAnchors(a & akTop, a & akBottom, delta.height(), y, h);
        ApplyBounds(*widget, QRect(x, y, w, h));
    }
    manager->Aligning = false;
}

// ---------------------------------------------------------------------------------------------
// TCustomBrelvoControl

TCustomBrelvoControl::TCustomBrelvoControl(QWidget* parent) : QWidget(parent) {
    // Hover marks and hit tests need moves without a pressed button.
    setMouseTracking(true);
}

TCustomBrelvoControl::~TCustomBrelvoControl() {
    FDestroying = true;
}

void TCustomBrelvoControl::SetBounds(int left, int top, int width, int height) {
    const QRect bounds(left, top, std::max(0, width), std::max(0, height));
    FInSetBounds = true;
    setGeometry(bounds);
    FInSetBounds = false;
    // A hidden control gets no resize event; its aligned siblings must move now all the same.
    if (Align() != alNone)
        RequestAlign(*this);
}

void TCustomBrelvoControl::KeepBoundsRule() {
    if (FInSetBounds || FDestroying)
        return;
    const QRect bounds = geometry();
    SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
}

void TCustomBrelvoControl::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepBoundsRule();
}

void TCustomBrelvoControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepBoundsRule();
}

void TCustomBrelvoControl::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (FDestroying || FHovered)
        return;
    FHovered = true;
    DoGetFocusOrHover();
    update();
}

void TCustomBrelvoControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (FDestroying || !FHovered)
        return;
    FHovered = false;
    update();
}

void TCustomBrelvoControl::focusInEvent(QFocusEvent*) {
    if (FDestroying)
        return;
    DoGetFocusOrHover();
    update();
}

void TCustomBrelvoControl::focusOutEvent(QFocusEvent*) {
    if (FDestroying)
        return;
    if (!FHovered)
        DoLooseFocusOrHover();
    update();
}

void TCustomBrelvoControl::keyPressEvent(QKeyEvent* event) {
    // The base handling leaves the key unconsumed, so the parent still sees it.
    QWidget::keyPressEvent(event);
    if (FDestroying)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        PerformAction();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomBrelvoBGRAControl

TCustomBrelvoBGRAControl::TCustomBrelvoBGRAControl(
    const TCustomBrelvoBGRAControlClass& controlClass, QWidget* parent)
    : TCustomBrelvoControl(parent), FClass(controlClass) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Every paint covers the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);

    FBitmapCreator = FClass.GetBitmapCreatorClass().Create();
    FBitmapCreator->SetMargins(&FMargins);

    if (FClass.IsScrolling()) {
        FScrollBar = new QScrollBar(Qt::Vertical, this);
        FScrollBar->hide();
        FScrollBar->setSingleStep(ScrollStepPixels());
        connect(FScrollBar, &QAbstractSlider::actionTriggered, this,
                &TCustomBrelvoBGRAControl::ScrollBarAction);
        // Positions set from code (clamped to a new range) show at once too.
        connect(FScrollBar, &QAbstractSlider::valueChanged, this,
                qOverload<>(&TCustomBrelvoBGRAControl::update));
        if (parentWidget())
            FScrollBarBottomSpacing = ScrollBarBottomSpacingPixels();
    }
}

TCustomBrelvoBGRAControl::~TCustomBrelvoBGRAControl() {
    FDestroying = true;
    FBitmapCreator->SetMargins(nullptr);
    FBitmapCreator.reset();
}

void TCustomBrelvoBGRAControl::InvalidateBaseBitmap() {
    FBaseBitmapInvalid = true;
    UpdateScrollbar();
}

double TCustomBrelvoBGRAControl::DevicePixelRatio() const {
    return ScreenDevicePixelRatio();
}

void TCustomBrelvoBGRAControl::ColorScrollBar() {
    const TColor windowColor = MainWindowColor();
    if (!FScrollBar || windowColor == FScrollBarWindowColor)
        return;
    FScrollBarWindowColor = windowColor;
    // The track is the window itself; the thumb stands out from it by the same measure on a
    // light and on a dark window. Lengths are logical pixels, so the bar scales with the screen.
    const QColor window = ColorToQColor(windowColor);
    const QString style =
        QStringLiteral(
            "QScrollBar:vertical { background: %1; width: 12px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: %2; min-height: 24px; margin: 2px;"
            " border-radius: 4px; }"
            "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed"
            " { background: %3; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
            " { height: 0; border: none; background: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(window.name(), TowardsContrast(window, 0.3).name(),
                 TowardsContrast(window, 0.45).name());
    FScrollBar->setStyleSheet(style);
}

void TCustomBrelvoBGRAControl::UpdateScrollbar() {
    if (!FScrollBar || !FClass.IsScrolling())
        return;
    ColorScrollBar();
    // The last row scrolls up to stand whole above the button bar's band, as the bar does.
    const int viewHeight = ScrollViewHeight();
    const int contentHeight =
        static_cast<int>(std::ceil(FContentHeight / DevicePixelRatio() - 1e-9));
    const bool show = Align() == alClient && viewHeight < contentHeight;
    if (show) {
        // Unlike a bar that keeps its first range, content that grows or shrinks while the bar
        // is shown stays reachable to its last row; the position is clamped into the new range.
        const int maximum = contentHeight - viewHeight;
        if (FScrollBar->maximum() != maximum || FScrollBar->isHidden()) {
            FScrollBar->setRange(0, maximum);
            // Qt's page step is both the page jump and the thumb's share of the track.
            FScrollBar->setPageStep(std::max(1, viewHeight - ScrollStepPixels()));
        }
    } else if (FScrollBar->value() != 0) {
        // A hidden bar scrolls nothing: the whole content fits.
        FScrollBar->setValue(0);
    }
    if (show != FScrollBar->isVisibleTo(this))
        FScrollBar->setVisible(show);
}

int TCustomBrelvoBGRAControl::ScrollViewHeight() const {
    return std::max(1, height() - DeviceToLogicalPixels(FScrollBarBottomSpacing));
}

void TCustomBrelvoBGRAControl::SetBounds(int left, int top, int width, int height) {
    InvalidateBaseBitmap();
    if (top > 65535)
        top = 0;
    TCustomBrelvoControl::SetBounds(left, top, width, height);
    // A hidden widget gets its resize event only when shown; the bar must fit the new size now.
    PlaceScrollBar();
    UpdateScrollbar();
}

QSize TCustomBrelvoBGRAControl::LayerSize() const {
    const double ratio = DevicePixelRatio();
    // Rounded up, so the layer covers every device pixel of the client area. A control sized by
    // a wild style length may be far larger than any screen: its layers stop at MaxLayerExtent.
    const auto device = [ratio](int logical) {
        return static_cast<int>(
            std::min<double>(std::ceil(logical * ratio - 1e-9), MaxLayerExtent));
    };
    if (FClass.IsScrolling())
        return QSize(device(width()), FContentHeight);
    return QSize(device(width()), device(height()));
}

int32_t TCustomBrelvoBGRAControl::LayerScrollOffset() const {
    if (!FScrollBar || FScrollBar->isHidden())
        return 0;
    return NearestInt(FScrollBar->value() * DevicePixelRatio());
}

QPoint TCustomBrelvoBGRAControl::DevicePoint(const QPointF& position) const {
    const double ratio = DevicePixelRatio();
    return QPoint(static_cast<int>(std::floor(position.x() * ratio)),
                  static_cast<int>(std::floor(position.y() * ratio)) + LayerScrollOffset());
}

void TCustomBrelvoBGRAControl::DoScroll(TScrollCode, int&) {
    update();
}

void TCustomBrelvoBGRAControl::ScrollBarAction(int action) {
    int position = FScrollBar->sliderPosition();
    DoScroll(ScrollCodeOf(action), position);
    if (position != FScrollBar->sliderPosition())
        FScrollBar->setSliderPosition(position);
}

void TCustomBrelvoBGRAControl::ScrollBy(int pixels) {
    int position =
        std::clamp(FScrollBar->value() + pixels, FScrollBar->minimum(), FScrollBar->maximum());
    if (position == FScrollBar->value())
        return;
    DoScroll(scPosition, position);
    FScrollBar->setValue(position);
}

void TCustomBrelvoBGRAControl::wheelEvent(QWheelEvent* event) {
    if (!FScrollBar || FScrollBar->isHidden() || FDestroying) {
        event->ignore(); // a scroll box around the control may scroll instead
        return;
    }
    double pixels = 0;
    if (!event->pixelDelta().isNull()) {
        // Touchpads report the distance itself.
        pixels = -event->pixelDelta().y();
    } else {
        // One notch (120) moves as many lines as the desktop asks for.
        pixels = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() *
                 FScrollBar->singleStep();
    }
    pixels += FWheelRemainder;
    const int whole = static_cast<int>(std::trunc(pixels));
    FWheelRemainder = pixels - whole;
    ScrollBy(whole);
    event->accept();
}

void TCustomBrelvoBGRAControl::Paint(QPainter& canvas) {
    if (width() == 0 || height() == 0 || FDestroying)
        return;
    // A new style reaches the window's colour after the controls' design records.
    ColorScrollBar();
    AssignRuntimeProperties();
    const QSize layerSize = LayerSize();
    FBitmapCreator->SetDevicePixelRatio(DevicePixelRatio());
    FBitmapCreator->SetControl(layerSize.width(), layerSize.height());
    FBitmapCreator->SetFocused(hasFocus());
    FBitmapCreator->SetHovered(Hovered());
    FBitmapCreator->Update(FBaseBitmapInvalid);
    const QRect client = rect();
    FBitmapCreator->CombineBitmaps();
    // The combined layer carries the ratio: its device pixels land 1:1 on the screen's.
    const QImage& combined = FBitmapCreator->CombinedBitmap();
    const double ratio = combined.devicePixelRatio();
    const QRectF source(0, LayerScrollOffset(), client.width() * ratio, client.height() * ratio);
    const QColor window = ColorToQColor(MainWindowColor());
    canvas.save();
    if (window.alpha() == 255 && QRectF(combined.rect()).contains(source)) {
        // The combined layer is opaque (it starts from the window's colour) and covers the
        // client area: a plain copy shows the same as filling first and blending over it.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        canvas.fillRect(client, window);
    }
    DrawLayerInBands(canvas, combined, source);
    canvas.restore();
    FBaseBitmapInvalid = false;
}

void TCustomBrelvoBGRAControl::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    Paint(canvas);
}

void TCustomBrelvoBGRAControl::resizeEvent(QResizeEvent* event) {
    TCustomBrelvoControl::resizeEvent(event);
    PlaceScrollBar();
}

void TCustomBrelvoBGRAControl::showEvent(QShowEvent* event) {
    TCustomBrelvoControl::showEvent(event);
    PlaceScrollBar();
    UpdateScrollbar();
}

void TCustomBrelvoBGRAControl::changeEvent(QEvent* event) {
    TCustomBrelvoControl::changeEvent(event);
    if (event->type() != QEvent::ParentChange || FDestroying || !parentWidget() || !FScrollBar)
        return;
    FScrollBarBottomSpacing = ScrollBarBottomSpacingPixels();
    PlaceScrollBar();
    UpdateScrollbar();
}

void TCustomBrelvoBGRAControl::PlaceScrollBar() {
    if (!FScrollBar)
        return;
    const int barWidth = FScrollBar->sizeHint().width();
    const int bottomSpacing = DeviceToLogicalPixels(FScrollBarBottomSpacing);
    FScrollBar->setGeometry(width() - barWidth, 0, barWidth, std::max(0, height() - bottomSpacing));
}
