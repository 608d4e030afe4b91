#pragma once
// The pictures of the control kit: SVG documents embedded as resources of type "SVGICONS",
// parsed once on first use and drawn stretched into the renderers' layers.

#include "Platform.Exceptions.h"
#include "Platform.Gui.Rect.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <cstdint>
#include <memory>

enum TBrelvo3Icon : int32_t {
    siNone = 0,
    siIndividual = 1, // a picture the caller supplies itself
    siDragAndDropFileScan = 2,
    siDrivePickerdrive = 3,
    siDrivePickerLeft = 4,
    siDrivePickerRight = 5,
    siBrelvoFreeOnelinerBlue = 6,
    siBrelvoFreeOnelinerLightblue = 7,
    siBrelvoQuarvelAVOnelinerBlueNegative = 8,
    siBrelvoQuarvelAVOnelinerBlue = 9,
    siBrelvoQuarvelAVOnelinerLightblueNegative = 10,
    siBrelvoQuarvelAVOnelinerLightblue = 11,
    siBrelvoQuarvelFreeOnelinerBlueNegative = 12,
    siBrelvoQuarvelFreeOnelinerBlue = 13,
    siBrelvoQuarvelFreeOnelinerLightblueNegative = 14,
    siBrelvoQuarvelFreeOnelinerLightblue = 15,
    siBrelvoOmbrelNegative = 16,
    siBrelvoOmbrel = 17,
    siBrelvoHelmvaneNegative = 18,
    siBrelvoHelmvane = 19,
    siBrelvoTessmarNegative = 20,
    siBrelvoTessmar = 21,
    siStatusWheel1 = 22,
    siActionCreatePDF = 23,
    siActionDelete = 24,
    siActionFix = 25,
    // 26 and 32 to 60 belong to tools this program does not have.
    siActionStart = 27,
    siStatusCheckmark = 28,
    siTableArrowDown = 29,
    siTableArrowUp = 30,
    siTablerowDelete = 31,
};

constexpr int32_t Brelvo3IconCount = 61;

BRELVO_DECLARE_EXCEPTION(EInvalidGraphic, Exception, "Brelvo3.UI.Icons");

// A parsed SVG document with its own size in CSS pixels (96 per inch).
struct TBrelvo3SvgDocument {
    QSvgRenderer Renderer;
    QSizeF CssSize;
};

// An SVG length in CSS pixels (96 per inch); negative when it has no absolute size
// (percentages, em) or is not a length.
double CssLengthToPixels(const QString& text);

// Resource name of each icon; empty where the icon has no resource.
extern const std::array<const char*, Brelvo3IconCount> SBrelvo3IconResourceNames;

class TBrelvo3IconCache {
public:
    TBrelvo3IconCache();
    virtual ~TBrelvo3IconCache();
    TBrelvo3IconCache(const TBrelvo3IconCache&) = delete;
    TBrelvo3IconCache& operator=(const TBrelvo3IconCache&) = delete;

    // The parsed document, loaded on first use. Raises EResNotFound for an icon without
    // resource and EInvalidGraphic for an unreadable one; the slot then stays empty.
    TBrelvo3SvgDocument& GetIcon(TBrelvo3Icon icon);
    // The icon rendered at the screen's resolution when first used; null when that failed.
    const QImage* GetBitmap(TBrelvo3Icon icon);
    // Draws the icon stretched into `rect`; nothing for siNone or a rectangle of zero height.
    void Draw(TBrelvo3Icon icon, QPainter& canvas, const TRect& rect);
    void Draw(TBrelvo3Icon icon, QImage& target, const TRect& rect);
    // The same without the zero-height test.
    void DrawStretched(TBrelvo3Icon icon, QPainter& canvas, const TRect& rect);
    void DrawStretched(TBrelvo3Icon icon, QImage& target, const TRect& rect);

    // The two steps of first use.
    virtual std::unique_ptr<TBrelvo3SvgDocument> LoadIcon(TBrelvo3Icon icon);
    virtual std::unique_ptr<QImage> CreateBitmap(TBrelvo3Icon icon);

private:
    std::array<std::unique_ptr<TBrelvo3SvgDocument>, Brelvo3IconCount> FIcons;
    std::array<std::unique_ptr<QImage>, Brelvo3IconCount> FBitmaps;
};

// The process-wide cache, created on first call and freed by the unit's finalisation.
TBrelvo3IconCache& Brelvo3IconCache();

// The square mark at the left of a one-line logo (a square as high as the logo), drawn afresh at
// whatever size is asked for: the window's icon. A null icon when the logo cannot be read.
QIcon Brelvo3LogoMarkIcon(TBrelvo3Icon logo);

void InitializeBrelvo3UIIcons();
void FinalizeBrelvo3UIIcons();
