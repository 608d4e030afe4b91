#include "Brelvo3.UI.Controls.Base.h"

#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>

namespace {

// Debug outlines cycle through these; a reset makes the first one red.
constexpr std::array<TColor, 4> DebugRectColors = {clGreen, clRed, clYellow, clBlue};

constexpr int ScrollStepAt96 = 16;

int32_t ScrollStepPixels() {
    return NearestInt(ScreenPixelsPerInchY() / 96.0 * ScrollStepAt96);
}

// The scroll bar stops above the standard style's button-bar shadow band.
int32_t ScrollBarBottomSpacingPixels() {
    return Brelvo3Style.ButtonBar.ShadowHeightPixels();
}

void CreateLayer(QImage& layer, int32_t width, int32_t height) {
    layer = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!layer.isNull())
        layer.fill(Qt::transparent);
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
    CreateLayer(FBitmap, FWidth, FHeight);
    CreateLayer(FOverlayBitmap, FWidth, FHeight);
    CreateLayer(FCombinedBitmap, FWidth, FHeight);
    CalculateRectangles();
}

void TBrelvo3ControlBitmapCreator::Update(bool) {
    FDebugCounter = 0;
}

QPainter& TBrelvo3ControlBitmapCreator::Canvas(TBrelvo3Layer layer) {
    std::unique_ptr<QPainter>& canvas = layer == lyBase ? FBitmapCanvas : FOverlayCanvas;
    if (!canvas) {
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

void TBrelvo3ControlBitmapCreator::EndCanvases() {
    FBitmapCanvas.reset();
    FOverlayCanvas.reset();
}

void TBrelvo3ControlBitmapCreator::ClearBitmap() {
    if (FBitmap.isNull())
        return;
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(FBitmap.rect(), ColorToQColor(MainWindowColor()));
    canvas.restore();
}

void TBrelvo3ControlBitmapCreator::ClearOverlayBitmap() {
    if (FOverlayBitmap.isNull())
        return;
    QPainter& canvas = Canvas(lyOverlay);
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(FOverlayBitmap.rect(), Qt::transparent);
    canvas.restore();
}

void TBrelvo3ControlBitmapCreator::CombineBitmaps() {
    EndCanvases();
    if (FCombinedBitmap.isNull())
        return;
    FCombinedBitmap.fill(ColorToQColor(MainWindowColor()));
    QPainter canvas(&FCombinedBitmap);
    canvas.drawImage(0, 0, FBitmap);
    canvas.drawImage(0, 0, FOverlayBitmap);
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

void TBrelvo3ControlBitmapCreator::DrawBrelvoTextRect(const TRect& rect, const std::string& text,
                                                      const TBrelvoFontDesignSettings& font,
                                                      TAlignment alignment, TTextLayout layout,
                                                      bool focused, bool hovered, bool forceOverlay,
                                                      bool endEllipsis) {
    const TBrelvo3Layer layer = (focused || hovered || forceOverlay) ? lyOverlay : lyBase;
    if ((layer == lyBase ? FBitmap : FOverlayBitmap).isNull())
        return;
    QPainter& canvas = Canvas(layer);
    canvas.save();

    const TColor color =
        focused ? font.FontFocusedColor : (hovered ? font.FontHoveredColor : font.FontColor);
    QColor textColor = ColorToQColor(color);
    textColor.setAlpha(255);

    if (FDebugRects) {
        ++FDebugCounter;
        canvas.setPen(
            QPen(ColorToQColor(DebugRectColors[FDebugCounter % DebugRectColors.size()]), 1.0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(
            QRectF(PixelCentre(rect.Left, rect.Top), PixelCentre(rect.Right, rect.Bottom)));
    }

    const QRect target = rect.ToQRect();
    const QFont qfont = MakeFont(font);
    canvas.setFont(qfont);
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
    QString qtext = QString::fromStdString(text);
    if (endEllipsis) {
        flags |= Qt::TextSingleLine;
        qtext = QFontMetrics(qfont).elidedText(qtext, Qt::ElideRight, target.width());
    } else {
        flags |= Qt::TextWordWrap;
    }
    canvas.drawText(target, flags, qtext);
    canvas.restore();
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

TCustomBrelvoControl::TCustomBrelvoControl(QWidget* parent) : QWidget(parent) {}

TCustomBrelvoControl::~TCustomBrelvoControl() {
    FDestroying = true;
    if (FWatchedParent)
        FWatchedParent->removeEventFilter(this);
}

void TCustomBrelvoControl::SetAlign(TAlign value) {
    FAlign = value;
    WatchParent();
    AlignToParent();
}

void TCustomBrelvoControl::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void TCustomBrelvoControl::WatchParent() {
    QWidget* parent = FAlign == alNone ? nullptr : parentWidget();
    if (parent == FWatchedParent)
        return;
    if (FWatchedParent)
        FWatchedParent->removeEventFilter(this);
    FWatchedParent = parent;
    if (FWatchedParent)
        FWatchedParent->installEventFilter(this);
}

void TCustomBrelvoControl::AlignToParent() {
    const QWidget* parent = parentWidget();
    if (!parent || FAlign == alNone)
        return;
    const QRect area = parent->contentsRect();
    switch (FAlign) {
    case alTop:
        SetBounds(area.x(), area.y(), area.width(), height());
        break;
    case alBottom:
        SetBounds(area.x(), area.y() + area.height() - height(), area.width(), height());
        break;
    case alLeft:
        SetBounds(area.x(), area.y(), width(), area.height());
        break;
    case alRight:
        SetBounds(area.x() + area.width() - width(), area.y(), width(), area.height());
        break;
    case alClient:
        SetBounds(area.x(), area.y(), area.width(), area.height());
        break;
    case alNone:
        break;
    }
}

bool TCustomBrelvoControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FWatchedParent && event->type() == QEvent::Resize && !FDestroying)
        AlignToParent();
    return QWidget::eventFilter(watched, event);
}

void TCustomBrelvoControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange && !FDestroying) {
        WatchParent();
        AlignToParent();
    }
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

void TCustomBrelvoBGRAControl::UpdateScrollbar() {
    if (!FScrollBar || !FClass.IsScrolling())
        return;
    const int clientHeight = height();
    const bool show = Align() == alClient && clientHeight < FContentHeight;
    if (show) {
        // Unlike a bar that keeps its first range, content that grows or shrinks while the bar
        // is shown stays reachable to its last row.
        const int maximum = FContentHeight - clientHeight;
        if (FScrollBar->maximum() != maximum || FScrollBar->isHidden()) {
            FScrollBar->setRange(0, maximum);
            // Qt's page step is both the page jump and the thumb's share of the track.
            FScrollBar->setPageStep(std::max(1, clientHeight - ScrollStepPixels()));
        }
    }
    if (show != FScrollBar->isVisibleTo(this))
        FScrollBar->setVisible(show);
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
    if (FClass.IsScrolling())
        return QSize(width(), FContentHeight);
    return size();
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

void TCustomBrelvoBGRAControl::Paint(QPainter& canvas) {
    if (width() == 0 || height() == 0 || FDestroying)
        return;
    AssignRuntimeProperties();
    const QSize layerSize = LayerSize();
    FBitmapCreator->SetControl(layerSize.width(), layerSize.height());
    FBitmapCreator->SetFocused(hasFocus());
    FBitmapCreator->SetHovered(Hovered());
    FBitmapCreator->Update(FBaseBitmapInvalid);
    const QRect client = rect();
    canvas.fillRect(client, ColorToQColor(MainWindowColor()));
    FBitmapCreator->CombineBitmaps();
    const QRect source = client.translated(0, FScrollBar ? FScrollBar->value() : 0);
    canvas.drawImage(client, FBitmapCreator->CombinedBitmap(), source);
    FBaseBitmapInvalid = false;
}

void TCustomBrelvoBGRAControl::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    Paint(canvas);
}

void TCustomBrelvoBGRAControl::resizeEvent(QResizeEvent* event) {
    TCustomBrelvoControl::resizeEvent(event);
    // Sizes set by Qt (layouts, the window) bypass SetBounds; the layers must follow them too.
    InvalidateBaseBitmap();
    PlaceScrollBar();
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
    FScrollBar->setGeometry(width() - barWidth, 0, barWidth,
                            std::max(0, height() - FScrollBarBottomSpacing));
}
