/*
 * Shows HTML documents in a read-only text browser inside a frame and routes their link clicks.
 * TCustomBrelvo3DocumentFrame owns a TBrelvo3HtmlPanel whose document loads and draws only qrc
 * resources. Content given to AssignTextContent or AssignHTMLStreamContent is kept and set again
 * by Render whenever ApplyLook changes colours or font, after which HTMLEnumerator forces the page
 * background. Link clicks come back as HotClick, and DoHotClick opens browser links or switches to
 * the privacy or charta screen. SavePlace and RestorePlace keep selection and scroll across frame
 * changes, and the resource frame loads its HTML from an RCDATA resource when it gets a parent.
 */
#include "Brelvo3.UI.Frame.Document.h"

#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Frame.Charta.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Resources.h"
#include "Platform.Gui.Screen.h"
#include "Platform.OpenURL.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextFrame>

namespace {

// Left gap between the window's edge and the text, in pixels at 96 pixels per inch.
constexpr int PanelLeftSpacing = 16;

// Gives "#rrggbb" for the style sheet; any alpha is dropped.
QString HexColor(TColor color) {
    return ColorToQColor(color).name(QColor::HexRgb);
}

// An image the document names, from its embedded resources only; a null image otherwise.
QImage DocumentImage(QTextDocument* document, const QTextFormat& format) {
    const QString name = format.toImageFormat().name();
    // A bare ":/img.png" is read as "qrc:/img.png". Any other scheme, or none, yields a null
    // image, so nothing outside the resources is drawn.
    const QUrl url(name.startsWith(QLatin1String(":/")) ? QLatin1String("qrc") + name : name);
    if (!document || url.scheme() != QLatin1String("qrc"))
        return {};
    // Decodes whichever of the three value types the document holds, and gives a null image for
    // anything else.
    const QVariant data = document->resource(QTextDocument::ImageResource, url);
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    if (data.userType() == QMetaType::QByteArray)
        return QImage::fromData(data.toByteArray());
    return {};
}

} // namespace

bool IsBrowserLink(const std::string& link) {
    // Any string starting with "http" passes, "https" included. "int:privacy" or a string shorter
    // than four characters does not.
    return link.compare(0, 4, "http") == 0;
}

// ---- document ------------------------------------------------------------------------------

TBrelvo3HtmlDocument::TBrelvo3HtmlDocument(QObject* parent) : QTextDocument(parent) {
    // Image objects are sized and drawn by this handler instead of Qt's own image code. The
    // handler is parented to the document.
    documentLayout()->registerHandler(QTextFormat::ImageObject, new TBrelvo3HtmlImageHandler(this));
}

QVariant TBrelvo3HtmlDocument::loadResource(int type, const QUrl& name) {
    // "qrc:/docs/a.css" is read from ":/docs/a.css". A file that fails to open falls through to
    // the empty answer.
    if (name.scheme() == QLatin1String("qrc")) {
        QFile file(QLatin1Char(':') + name.path());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    // An empty answer of the kind asked for, so that no other provider is asked either.
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    return QByteArray();
}

QSizeF TBrelvo3HtmlImageHandler::intrinsicSize(QTextDocument* document, int position,
                                               const QTextFormat& format) {
    (void)position;
    const QImage image = DocumentImage(document, format);
    // A null image gets an empty size, so it takes no room.
    if (image.isNull())
        return {};
    const QTextImageFormat imageFormat = format.toImageFormat();
    QSizeF size = image.deviceIndependentSize();
    // Width and height override each on their own, without keeping the aspect: a 200x100 image
    // with width 50 gives 50x100.
    if (imageFormat.hasProperty(QTextFormat::ImageWidth))
        size.setWidth(imageFormat.width());
    if (imageFormat.hasProperty(QTextFormat::ImageHeight))
        size.setHeight(imageFormat.height());
    return size;
}

void TBrelvo3HtmlImageHandler::drawObject(QPainter* painter, const QRectF& rect,
                                          QTextDocument* document, int position,
                                          const QTextFormat& format) {
    (void)position;
    const QImage image = DocumentImage(document, format);
    // The image is scaled into the given rectangle; a null image draws nothing.
    if (!image.isNull())
        painter->drawImage(rect, image);
}

// ---- HTML panel ----------------------------------------------------------------------------

TBrelvo3HtmlPanel::TBrelvo3HtmlPanel(QWidget* parent) : QTextBrowser(parent) {
    setDocument(new TBrelvo3HtmlDocument(this));
    // The browser never navigates itself; anchorClicked is still emitted, and the frame decides
    // what a link does.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Keyboard activation of a link arrives here; mouse clicks are reported from the release.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Inside a mouse release, the anchor under the release point wins; otherwise the link
        // under the text cursor is used. The emitted URL is the last fallback.
        QString link = FInMouseRelease ? FReleasedAnchor : textCursor().charFormat().anchorHref();
        if (link.isEmpty())
            link = url.toString();
        emit HotClick(link);
    });
}

void TBrelvo3HtmlPanel::mousePressEvent(QMouseEvent* event) {
    FPressedAnchor = anchorAt(event->position().toPoint());
    QTextBrowser::mousePressEvent(event);
}

void TBrelvo3HtmlPanel::mouseReleaseEvent(QMouseEvent* event) {
    FReleasedAnchor = anchorAt(event->position().toPoint());
    // The flag is true only while the base handler runs, so an anchorClicked raised inside it
    // picks the released anchor.
    FInMouseRelease = true;
    QTextBrowser::mouseReleaseEvent(event);
    FInMouseRelease = false;
}

// ---- look ----------------------------------------------------------------------------------

TBrelvo3DocumentLook TBrelvo3DocumentLook::FromStyle(const TBrelvo3Style& style) {
    TBrelvo3DocumentLook look;
    look.BackgroundColor = style.Window.BackgroundColor;
    look.FontColor = style.Window.FontColor;
    // Links take the colour of hovered header actions.
    look.LinkColor = style.Table.Header.ActionFont.FontHoveredColor;
    look.FontName = style.Window.FontName;
    // The style's size is rounded to whole points.
    look.FontSize = NearestInt(style.Table.TableDataFont.FontSize);
    return look;
}

// ---- document frame ------------------------------------------------------------------------

const TCustomBrelvo3DocumentFrame::TClass& TCustomBrelvo3DocumentFrame::Class() {
    static const TClass descriptor;
    return descriptor;
}

TCustomBrelvo3DocumentFrame::TCustomBrelvo3DocumentFrame(const TBrelvo3FrameClass& frameClass,
                                                         QWidget* owner)
    : TBrelvo3Frame(frameClass, owner), FHtmlPanel(new TBrelvo3HtmlPanel(this)) {
    // Every link click of the panel ends in DoHotClick as a std::string.
    connect(FHtmlPanel, &TBrelvo3HtmlPanel::HotClick, this,
            [this](const QString& link) { DoHotClick(link.toStdString()); });
}

TCustomBrelvo3DocumentFrame::~TCustomBrelvo3DocumentFrame() = default;

void TCustomBrelvo3DocumentFrame::AfterConstruction() {
    TBrelvo3Frame::AfterConstruction();
    // Styled once on construction; SetParent styles again.
    ApplyStyle(Brelvo3Style);
}

void TCustomBrelvo3DocumentFrame::SetParent(QWidget* parent) {
    TBrelvo3Frame::SetParent(parent);
    // Placement needs a parent, since the button-bar check measures the parent window.
    if (parent)
        PlacePanel();
    ApplyStyle(Brelvo3Style);
}

void TCustomBrelvo3DocumentFrame::ApplyStyle(const TBrelvo3Style& style) {
    TBrelvo3Frame::ApplyStyle(style);
    ApplyLook(TBrelvo3DocumentLook::FromStyle(style));
}

void TCustomBrelvo3DocumentFrame::DoFrameOpened(const TBrelvo3FrameClass* previousFrameClass) {
    TBrelvo3Frame::DoFrameOpened(previousFrameClass);
    // The panel gets focus so keys scroll the page and step through links at once.
    FHtmlPanel->setFocus(Qt::OtherFocusReason);
}

void TCustomBrelvo3DocumentFrame::SavePlace() {
    TBrelvo3Frame::SavePlace();
    // Before the panel loses the focus, which takes the link's mark away.
    const QTextCursor cursor = FHtmlPanel->textCursor();
    FSavedCursorAnchor = cursor.anchor();
    FSavedCursorPosition = cursor.position();
    FSavedScroll = FHtmlPanel->verticalScrollBar()->value();
}

void TCustomBrelvo3DocumentFrame::RestorePlace() {
    TBrelvo3Frame::RestorePlace();
    // A negative value means nothing was saved or it was already restored. It becomes -1
    // afterwards, so a second call only runs the base.
    if (FSavedScroll < 0)
        return;
    QTextDocument& document = *FHtmlPanel->document();
    // The whole text laid out, so the scroll range reaches the place.
    document.size();
    // characterCount counts the closing paragraph separator, so the last valid position is count -
    // 1. An empty document gives 0. Both saved positions are clamped in case the content got
    // shorter.
    const int end = std::max(0, document.characterCount() - 1);
    QTextCursor cursor(&document);
    // Anchor first, then position with KeepAnchor, which restores the selection and its direction.
    cursor.setPosition(std::clamp(FSavedCursorAnchor, 0, end));
    cursor.setPosition(std::clamp(FSavedCursorPosition, 0, end), QTextCursor::KeepAnchor);
    FHtmlPanel->setTextCursor(cursor);
    FHtmlPanel->verticalScrollBar()->setValue(FSavedScroll);
    FSavedScroll = -1;
}

void TCustomBrelvo3DocumentFrame::ApplyLook(const TBrelvo3DocumentLook& look) {
    // Kept for HTMLEnumerator, which paints the root frame in this background.
    FLook = look;
    QPalette palette = FHtmlPanel->palette();
    palette.setColor(QPalette::Base, ColorToQColor(look.BackgroundColor));
    palette.setColor(QPalette::Window, ColorToQColor(look.BackgroundColor));
    // The scroll bar in the page's colours, so a dark page gets no bright bar.
    palette.setColor(QPalette::Button, ColorToQColor(look.BackgroundColor));
    palette.setColor(QPalette::ButtonText, ColorToQColor(look.FontColor));
    palette.setColor(QPalette::WindowText, ColorToQColor(look.FontColor));
    palette.setColor(QPalette::Text, ColorToQColor(look.FontColor));
    palette.setColor(QPalette::Link, ColorToQColor(look.LinkColor));
    FHtmlPanel->setPalette(palette);
    FHtmlPanel->setAutoFillBackground(true);

    QFont font(QString::fromStdString(look.FontName));
    // The view is a widget, which Qt scales by the device pixel ratio itself: its size is logical.
    font.setPixelSize(
        std::max(1, DeviceToLogicalPixels(ScaleToPixels(look.FontSize, ScreenPixelsPerInchY()))));
    QTextDocument& document = *FHtmlPanel->document();
    // Each change lays the old content out again; only changes are made before it is replaced.
    if (document.defaultFont() != font)
        document.setDefaultFont(font);
    // The document's importer takes link colours from the application's palette, not the view's,
    // so they are set in the default style sheet, which applies to every later setHtml; the page
    // colour too, so a document without a colour of its own needs no second layout.
    document.setDefaultStyleSheet(
        QStringLiteral("body { color: %1; background-color: %2; } a { color: %3; }")
            .arg(HexColor(look.FontColor), HexColor(look.BackgroundColor),
                 HexColor(look.LinkColor)));
    // Sets the content again so it picks up the new style sheet and font.
    Render();
}

void TCustomBrelvo3DocumentFrame::AssignTextContent(const std::string& text) {
    FTextContent = text;
    FIsText = true;
    Render();
}

void TCustomBrelvo3DocumentFrame::AssignHTMLStreamContent(QIODevice& stream) {
    stream.seek(0);
    // Seeks to the start before reading the whole stream, and again after, so the caller's stream
    // is left at its beginning.
    FContent = stream.readAll();
    stream.seek(0);
    FIsText = false;
    Render();
}

void TCustomBrelvo3DocumentFrame::Render() {
    // Both branches go through setHtml, so text content is parsed as HTML too.
    if (FIsText)
        FHtmlPanel->setHtml(QString::fromStdString(FTextContent));
    else
        FHtmlPanel->setHtml(QString::fromUtf8(FContent));
    // Runs after every setHtml, which replaces the root frame's format.
    HTMLEnumerator();
}

void TCustomBrelvo3DocumentFrame::HTMLEnumerator() {
    // The page background follows the panel whatever the document's body asks for.
    QTextFrame* root = FHtmlPanel->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const QColor background = ColorToQColor(FLook.BackgroundColor);
    // Returns when the background is already a solid fill of that colour, sparing a setFrameFormat
    // that would lay the document out again.
    if (format.background().style() == Qt::SolidPattern &&
        format.background().color() == background)
        return;
    format.setBackground(background);
    root->setFrameFormat(format);
}

void TCustomBrelvo3DocumentFrame::DoHotClick(const std::string& link) {
    // Links matching none of the three rules, "mailto:" for example, do nothing.
    if (IsBrowserLink(link))
        OpenURL(link);
    else if (link == "int:privacy")
        ChangeFrame(&TTFrameBrelvo3PrivacyPolicy::Class(), true, nullptr);
    else if (link == "int:charta")
        ChangeFrame(&TFrameBrelvo3ChartaOfHumanRights::Class(), true, nullptr);
}

void TCustomBrelvo3DocumentFrame::SetPanelBottomSpacing(int value) {
    FPanelBottomSpacing = value;
    PlacePanel();
}

void TCustomBrelvo3DocumentFrame::resizeEvent(QResizeEvent* event) {
    TBrelvo3Frame::resizeEvent(event);
    PlacePanel();
}

void TCustomBrelvo3DocumentFrame::PlacePanel() {
    // For a frame 800x600 with a left gap of 16 and a bottom of 120, the panel sits at (16, 0) and
    // measures 784x480. Sizes never go below 0.
    const int left = DeviceToLogicalPixels(ScaleToPixels(PanelLeftSpacing, ScreenPixelsPerInchX()));
    const int bottom = std::max(FPanelBottomSpacing, BottomCoveredByButtonBar());
    FHtmlPanel->setGeometry(left, 0, std::max(0, width() - left), std::max(0, height() - bottom));
}

int TCustomBrelvo3DocumentFrame::BottomCoveredByButtonBar() const {
    const QWidget* window = parentWidget();
    if (!window)
        return 0;
    // The window's bar lies over the screen's bottom edge, its shadow included; the document
    // ends above the bar's resting height, so that its last line can be read.
    for (const TBrelvo3ButtonBar* bar :
         window->findChildren<TBrelvo3ButtonBar*>(Qt::FindDirectChildrenOnly)) {
        const int barTop =
            window->height() - DeviceToLogicalPixels(bar->GetIntendedHeight(bbsPageView, -1));
        // geometry() is in the window's coordinates. With a window height of 700 and a bar height
        // of 60, barTop is 640, and a frame ending at 700 is covered by 60.
        return std::max(0, geometry().bottom() + 1 - barTop);
    }
    return 0;
}

// ---- resource document frame ---------------------------------------------------------------

const TCustomBrelvo3DocumentResourceFrame::TClass& TCustomBrelvo3DocumentResourceFrame::Class() {
    static const TClass descriptor;
    return descriptor;
}

bool TCustomBrelvo3DocumentResourceFrame::TClass::IsResourceAvailable() const {
    try {
        // Any exception while looking up the resource counts as not available.
        return ResourceExists("RCDATA", ResourceName());
    } catch (const std::exception&) {
        return false;
    }
}

void TCustomBrelvo3DocumentResourceFrame::SetParent(QWidget* parent) {
    TCustomBrelvo3DocumentFrame::SetParent(parent);
    if (!parent)
        return;
    // A class that is not a resource class ends in the catch below with empty text.
    const auto* resourceClass = dynamic_cast<const TClass*>(&ClassType());
    try {
        if (!resourceClass)
            throw EResNotFound("no resource");
        QByteArray data = LoadResourceData("RCDATA", resourceClass->ResourceName());
        // The buffer reads data in place, and both live until AssignHTMLStreamContent has copied
        // it.
        QBuffer stream(&data);
        stream.open(QIODevice::ReadOnly);
        AssignHTMLStreamContent(stream);
    } catch (const std::exception&) {
        // A missing or unreadable resource shows the class's fallback text, which may be empty.
        AssignTextContent(resourceClass ? resourceClass->ResourceMissingText() : std::string());
    }
}
