/*
 * Maps icon numbers to SVG resources and draws them. A process-wide TBrelvo3IconCache is made on
 * the first Brelvo3IconCache call and freed by FinalizeBrelvo3UIIcons. On the first request for an
 * icon it loads the document and renders it once into a bitmap, sized from the root element's CSS
 * width and height at the screen's resolution. CssLengthToPixels and CssSize read that size,
 * falling back to the view box. Brelvo3LogoMarkIcon wraps a resource in an icon engine that draws
 * the square left part of its view box at any requested size.
 */
#include "Brelvo3.UI.Icons.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Platform.Gui.Resources.h"
#include "Platform.Gui.Screen.h"

#include <QIconEngine>
#include <QPaintEngine>
#include <QPixmap>
#include <QXmlStreamReader>

namespace {

// The icons that have a resource, by number from 0.
constexpr const char* IconResourceNamesWithResources[] = {
    "",                                                  // siNone
    "",                                                  // siIndividual
    "DNDFILESCAN",                                       // siDragAndDropFileScan
    "ICON-DRIVEPICKERDRIVE",                             // siDrivePickerdrive
    "ICON-DRIVEPICKERLEFT",                              // siDrivePickerLeft
    "ICON-DRIVEPICKERRIGHT",                             // siDrivePickerRight
    "ICON-BRELVO-FREE-ONELINER-BLUE",                    // siBrelvoFreeOnelinerBlue
    "ICON-BRELVO-FREE-ONELINER-LIGHTBLUE",               // siBrelvoFreeOnelinerLightblue
    "ICON-BRELVOQUARVEL-AV-ONELINER-BLUE-NEGATIVE",      // siBrelvoQuarvelAVOnelinerBlueNegative
    "ICON-BRELVOQUARVEL-AV-ONELINER-BLUE",               // siBrelvoQuarvelAVOnelinerBlue
    "ICON-BRELVOQUARVEL-AV-ONELINER-LIGHTBLUE-NEGATIVE", // siBrelvoQuarvelAVOnelinerLightblueNeg.
    "ICON-BRELVOQUARVEL-AV-ONELINER-LIGHTBLUE",          // siBrelvoQuarvelAVOnelinerLightblue
    "ICON-BRELVOQUARVEL-FREE-ONELINER-BLUE-NEGATIVE",    // siBrelvoQuarvelFreeOnelinerBlueNegative
    "ICON-BRELVOQUARVEL-FREE-ONELINER-BLUE",             // siBrelvoQuarvelFreeOnelinerBlue
    "ICON-BRELVOQUARVEL-FREE-ONELINER-LIGHTBLUE-NEGATIVE", // siBrelvoQuarvelFreeOnelinerLightblueN.
    "ICON-BRELVOQUARVEL-FREE-ONELINER-LIGHTBLUE",          // siBrelvoQuarvelFreeOnelinerLightblue
    "ICON-BRELVO-OMBREL-NEGATIVE",                         // siBrelvoOmbrelNegative
    "ICON-BRELVO-OMBREL",                                  // siBrelvoOmbrel
    "ICON-BRELVO-HELMVANE-NEGATIVE",                       // siBrelvoHelmvaneNegative
    "ICON-BRELVO-HELMVANE",                                // siBrelvoHelmvane
    "ICON-BRELVO-TESSMAR-NEGATIVE",                        // siBrelvoTessmarNegative
    "ICON-BRELVO-TESSMAR",                                 // siBrelvoTessmar
    "ICON-STATUSWHEEL1",                                   // siStatusWheel1
    "ACTION-CREATE-PDF",                                   // siActionCreatePDF
    "ACTION-DELETE",                                       // siActionDelete
    "ACTION-FIX",                                          // siActionFix
    "",                                                    // 26
    "ACTION-START",                                        // siActionStart
    "STATUS-CHECKMARK",                                    // siStatusCheckmark
    "TABLE-ARROW-DOWN",                                    // siTableArrowDown
    "TABLE-ARROW-UP",                                      // siTableArrowUp
    "TABLEROW-DELETE",                                     // siTablerowDelete
};

// Every icon's name is a text: the empty one where it has no resource, so a look-up of any
// number reports a missing resource instead of reading through a null pointer.
constexpr std::array<const char*, Brelvo3IconCount> MakeIconResourceNames() {
    // Numbers past the end of the table get the empty name; table entries past Brelvo3IconCount
    // are left out.
    std::array<const char*, Brelvo3IconCount> names{};
    for (size_t i = 0; i < names.size(); ++i)
        names[i] =
            i < std::size(IconResourceNamesWithResources) ? IconResourceNamesWithResources[i] : "";
    return names;
}

} // namespace

// Built from the table at startup, so each index below Brelvo3IconCount holds a text.
const std::array<const char*, Brelvo3IconCount> SBrelvo3IconResourceNames = MakeIconResourceNames();

namespace {

// Null until the first Brelvo3IconCache call, and null again after FinalizeBrelvo3UIIcons.
std::unique_ptr<TBrelvo3IconCache> GIconCache;

} // namespace

// Read by hand: a regular expression here would load the regex engine before the first frame.
double CssLengthToPixels(const QString& text) {
    // Returns -1 unless the text is a number followed by an optional known unit. It accepts a
    // sign, digits with an optional fraction (".5" counts), an exponent, and spaces before the
    // unit. Units are the CSS absolute ones at 96 pixels per inch, and a bare number is read as
    // pixels.
    const QString trimmed = text.trimmed();
    const qsizetype n = trimmed.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype k) { return k < n && trimmed[k] >= u'0' && trimmed[k] <= u'9'; };
    const auto isUnitChar = [](QChar c) {
        return c == u'%' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (i < n && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; isDigit(i); ++i)
        ++digits;
    if (i < n && trimmed[i] == u'.')
        for (++i; isDigit(i); ++i)
            ++digits;
    if (digits == 0)
        return -1;
    // The exponent is taken only when digits follow it, so in "2em" the e stays with the unit;
    // that unit is unknown and gives -1.
    if (i < n && (trimmed[i] == u'e' || trimmed[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (trimmed[k] == u'+' || trimmed[k] == u'-'))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    bool ok = false;
    const double value = trimmed.left(i).toDouble(&ok);
    if (!ok)
        return -1;
    // Unit characters must be letters or %; anything else, such as a trailing semicolon, fails.
    // "%" passes this check but matches no unit, so "50%" gives -1 and the caller keeps the view
    // box.
    qsizetype unitStart = i;
    while (unitStart < n && trimmed[unitStart].isSpace())
        ++unitStart;
    for (qsizetype k = unitStart; k < n; ++k)
        if (!isUnitChar(trimmed[k]))
            return -1;
    const QString unit = trimmed.mid(unitStart).toLower();
    if (unit.isEmpty() || unit == QLatin1String("px"))
        return value;
    if (unit == QLatin1String("in"))
        return value * 96;
    if (unit == QLatin1String("cm"))
        return value * 96 / 2.54;
    if (unit == QLatin1String("mm"))
        return value * 96 / 25.4;
    // Q is the quarter millimetre: 101.6 is 4 * 25.4.
    if (unit == QLatin1String("q"))
        return value * 96 / 101.6;
    // Example: "12pt" gives 12 * 96 / 72 = 16, and "1.5in" gives 144.
    if (unit == QLatin1String("pt"))
        return value * 96 / 72;
    if (unit == QLatin1String("pc"))
        return value * 16;
    return -1;
}

namespace {

// The root element's width and height in CSS pixels; the view box stands in for a missing or
// relative one.
QSizeF CssSize(const QByteArray& data, const QSvgRenderer& renderer) {
    // The view box size stays for any side the root leaves out, or gives in a relative or
    // unreadable unit.
    QSizeF size = renderer.viewBoxF().size();
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        // Only the first start element, the root, is read; the loop ends there.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const double width = CssLengthToPixels(attributes.value(QLatin1String("width")).toString());
        const double height =
            CssLengthToPixels(attributes.value(QLatin1String("height")).toString());
        if (width >= 0)
            size.setWidth(width);
        if (height >= 0)
            size.setHeight(height);
        break;
    }
    return size;
}

} // namespace

TBrelvo3IconCache::TBrelvo3IconCache() = default;
TBrelvo3IconCache::~TBrelvo3IconCache() = default;

std::unique_ptr<TBrelvo3SvgDocument> TBrelvo3IconCache::LoadIcon(TBrelvo3Icon icon) {
    const int index = static_cast<int>(icon);
    // An out-of-range number throws before the name table is indexed.
    if (index < 0 || index >= Brelvo3IconCount)
        throw EResNotFound("Icon " + std::to_string(index) + " does not exist");
    const QByteArray data = LoadResourceData("SVGICONS", SBrelvo3IconResourceNames[index]);
    auto document = std::make_unique<TBrelvo3SvgDocument>();
    // An unreadable document throws, so nothing is returned or stored for it.
    if (!document->Renderer.load(data) || !document->Renderer.isValid())
        throw EInvalidGraphic(std::string("Icon ") + SBrelvo3IconResourceNames[index] +
                              " is not a readable SVG document");
    // Ignoring the aspect ratio lets every render stretch the picture over the whole target
    // rectangle.
    document->Renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    document->CssSize = CssSize(data, document->Renderer);
    return document;
}

std::unique_ptr<QImage> TBrelvo3IconCache::CreateBitmap(TBrelvo3Icon icon) {
    TBrelvo3SvgDocument& document = *FIcons[icon];
    // CSS pixels are 1/96 inch, so a 24-pixel icon at 144 pixels per inch becomes 36 pixels wide.
    const float width = static_cast<float>(document.CssSize.width()) * ScreenPixelsPerInchX() / 96;
    const float height =
        static_cast<float>(document.CssSize.height()) * ScreenPixelsPerInchY() / 96;
    auto bitmap = std::make_unique<QImage>(NearestInt(width), NearestInt(height),
                                           QImage::Format_ARGB32_Premultiplied);
    // A zero size or a failed allocation gives a null image; the icon then has no bitmap.
    if (bitmap->isNull())
        return nullptr;
    bitmap->fill(Qt::transparent);
    QPainter canvas(bitmap.get());
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Fills the bitmap, so the picture is as sharp at any resolution as at 96 pixels per inch.
    document.Renderer.render(&canvas, QRectF(0, 0, bitmap->width(), bitmap->height()));
    return bitmap;
}

TBrelvo3SvgDocument& TBrelvo3IconCache::GetIcon(TBrelvo3Icon icon) {
    const int index = static_cast<int>(icon);
    if (index < 0 || index >= Brelvo3IconCount)
        throw EResNotFound("Icon " + std::to_string(index) + " does not exist");
    // Each document loads once; later calls return the cached one.
    if (FIcons[index])
        return *FIcons[index];
    // If LoadIcon throws, nothing is stored and the next call tries again.
    std::unique_ptr<TBrelvo3SvgDocument> document = LoadIcon(icon);
    // Stored before the bitmap is made, because CreateBitmap reads the document from FIcons. A
    // bitmap that throws leaves a null entry with the document kept. It is never retried, since
    // later calls return at the check above.
    FIcons[index] = std::move(document);
    try {
        FBitmaps[index] = CreateBitmap(icon);
    } catch (...) {
        FBitmaps[index].reset();
    }
    return *FIcons[index];
}

const QImage* TBrelvo3IconCache::GetBitmap(TBrelvo3Icon icon) {
    // May return null when making the bitmap failed; throws as GetIcon does.
    GetIcon(icon);
    return FBitmaps[icon].get();
}

void TBrelvo3IconCache::Draw(TBrelvo3Icon icon, QPainter& canvas, const TRect& rect) {
    // A rectangle of zero height draws nothing; DrawStretched has no such check.
    if (icon == siNone || rect.Top == rect.Bottom)
        return;
    DrawStretched(icon, canvas, rect);
}

void TBrelvo3IconCache::Draw(TBrelvo3Icon icon, QImage& target, const TRect& rect) {
    if (icon == siNone || rect.Top == rect.Bottom)
        return;
    DrawStretched(icon, target, rect);
}

void TBrelvo3IconCache::DrawStretched(TBrelvo3Icon icon, QPainter& canvas, const TRect& rect) {
    if (icon == siNone)
        return;
    TBrelvo3SvgDocument& document = GetIcon(icon);
    document.Renderer.render(&canvas, rect.ToQRectF());
}

void TBrelvo3IconCache::DrawStretched(TBrelvo3Icon icon, QImage& target, const TRect& rect) {
    if (icon == siNone)
        return;
    TBrelvo3SvgDocument& document = GetIcon(icon);
    // An image takes one painter at a time; a renderer's layer usually has its canvas open.
    if (target.paintingActive()) {
        QPainter& active = *target.paintEngine()->painter();
        active.save();
        active.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        document.Renderer.render(&active, rect.ToQRectF());
        active.restore();
        return;
    }
    QPainter canvas(&target);
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    document.Renderer.render(&canvas, rect.ToQRectF());
}

TBrelvo3IconCache& Brelvo3IconCache() {
    // Created on first use; a call after FinalizeBrelvo3UIIcons makes a new, empty cache.
    if (!GIconCache)
        GIconCache = std::make_unique<TBrelvo3IconCache>();
    return *GIconCache;
}

// Nothing to set up, since the cache is made on demand.
void InitializeBrelvo3UIIcons() {}

void FinalizeBrelvo3UIIcons() {
    GIconCache.reset();
}

namespace {

class TLogoMarkIconEngine : public QIconEngine {
public:
    // Keeps the raw SVG bytes and parses them again on each paint.
    explicit TLogoMarkIconEngine(QByteArray data) : FData(std::move(data)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(FData);
        const QRectF box = renderer.viewBoxF();
        // Keeps the leftmost square of the view box, as wide as it is tall: a 300 x 100 box
        // becomes the 100 x 100 square at its left.
        renderer.setViewBox(QRectF(box.left(), box.top(), box.height(), box.height()));
        // Drawn into the largest centred square of rect: a 40 x 20 rect gives a 20-pixel square,
        // 10 pixels in from the left.
        const int side = std::min(rect.width(), rect.height());
        const QRect square(rect.left() + (rect.width() - side) / 2,
                           rect.top() + (rect.height() - side) / 2, side, side);
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(painter, square);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Painted on request at the asked size, so every size is drawn sharp; a failed allocation
        // gives a null pixmap.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }
    QIconEngine* clone() const override { return new TLogoMarkIconEngine(FData); }
    // The sizes desktops ask for; any other is drawn as sharply on request.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.append(QSize(side, side));
        return sizes;
    }

private:
    QByteArray FData;
};

} // namespace

QIcon Brelvo3LogoMarkIcon(TBrelvo3Icon logo) {
    const int index = static_cast<int>(logo);
    // Gives a null icon for a number out of range, an icon without a resource name, a load that
    // throws a std::exception, or an invalid document.
    if (index < 0 || index >= Brelvo3IconCount || !*SBrelvo3IconResourceNames[index])
        return {};
    QByteArray data;
    try {
        data = LoadResourceData("SVGICONS", SBrelvo3IconResourceNames[index]);
    } catch (const std::exception&) {
        return {};
    }
    if (!QSvgRenderer(data).isValid())
        return {};
    // QIcon takes ownership of the engine.
    return QIcon(new TLogoMarkIconEngine(std::move(data)));
}
