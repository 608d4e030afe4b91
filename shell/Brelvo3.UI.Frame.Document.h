#pragma once
// Screens that show an HTML document instead of tables, and those that load it from an embedded
// resource. Links either open a web page in the browser or, with the internal scheme "int:",
// another screen. Nothing a document refers to is ever loaded: no network, no local files.

#include "Brelvo3.UI.Frame.Base.h"
#include "Platform.Gui.Colors.h"

#include <QByteArray>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <algorithm>
#include <string>

class QIODevice;

// What a document takes from the style: page and text colours, link colour (also for the active
// link), face and size.
struct TBrelvo3DocumentLook {
    TColor BackgroundColor = clWhite;
    TColor FontColor = clBlack;
    TColor LinkColor = clBlue;
    std::string FontName;
    // The table's cell-text size taken to the nearest integer, read as pixels at 96 pixels per
    // inch like every font size of the kit (and scaled with the screen), so a document's text is
    // as large as a table's cell text.
    int32_t FontSize = 12;

    static TBrelvo3DocumentLook FromStyle(const TBrelvo3Style& style);
};

// The link rule of documents: only a link whose first four characters are exactly "http" goes to
// the browser.
bool IsBrowserLink(const std::string& link);

// The document of the HTML view. It looks up nothing but the program's embedded resources
// ("qrc:"); any other name a document gives for an image or a style sheet (a file, absolute or
// relative, the network, a data link) yields nothing. Qt's own document would read such a name
// from the disk itself.
class TBrelvo3HtmlDocument : public QTextDocument {
    Q_OBJECT

public:
    explicit TBrelvo3HtmlDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Draws the images of a TBrelvo3HtmlDocument from its resources only. Qt's image handler falls
// back to opening the name as a file when the document has no such resource.
class TBrelvo3HtmlImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

// The HTML view: QTextBrowser with its own navigation off. A click on a link reports the link's
// text exactly as the document writes it (QUrl would change its case and encoding).
class TBrelvo3HtmlPanel : public QTextBrowser {
    Q_OBJECT

public:
    explicit TBrelvo3HtmlPanel(QWidget* parent = nullptr);

signals:
    void HotClick(const QString& link);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FPressedAnchor;
    QString FReleasedAnchor;
    bool FInMouseRelease = false;
};

class TCustomBrelvo3DocumentFrame : public TBrelvo3Frame {
    Q_OBJECT

public:
    struct TClass : TBrelvo3FrameClassOf<TCustomBrelvo3DocumentFrame, TBrelvo3Frame> {};
    static const TClass& Class();

    TCustomBrelvo3DocumentFrame(const TBrelvo3FrameClass& frameClass, QWidget* owner);
    ~TCustomBrelvo3DocumentFrame() override;

    void AfterConstruction() override;
    void SetParent(QWidget* parent) override;
    void ApplyStyle(const TBrelvo3Style& style) override;
    // The text takes the keyboard focus, so its scrolling keys work at once.
    void DoFrameOpened(const TBrelvo3FrameClass* previousFrameClass) override;
    // The scroll position and the marked link, given back after the document was shown again.
    void SavePlace() override;
    void RestorePlace() override;

    // Both show `text` as HTML.
    void AssignTextContent(const std::string& text);
    void AssignHTMLTextContent(const std::string& text) { AssignTextContent(text); }
    // Shows the HTML in `stream`, from its start; the stream is left at its start.
    void AssignHTMLStreamContent(QIODevice& stream);

    // The link rule: "http..." opens the browser, "int:privacy" and "int:charta" their screens,
    // anything else does nothing.
    virtual void DoHotClick(const std::string& link);

    // The colours, face and size of the document; renders the content again.
    void ApplyLook(const TBrelvo3DocumentLook& look);
    const TBrelvo3DocumentLook& Look() const { return FLook; }

    TBrelvo3HtmlPanel* HtmlPanel() const { return FHtmlPanel; }
    const std::string& TextContent() const { return FTextContent; }
    const QByteArray& Content() const { return FContent; }
    bool IsText() const { return FIsText; }
    // Space kept free below the panel (the upgrade screen's table stands there).
    void SetPanelBottomSpacing(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlacePanel();
    // How far the window's button bar reaches over the screen's bottom, in logical pixels.
    int BottomCoveredByButtonBar() const;
    // Shows the stored content again and gives the page its background.
    void Render();
    void HTMLEnumerator();

    TBrelvo3HtmlPanel* FHtmlPanel = nullptr;
    QByteArray FContent;
    std::string FTextContent;
    bool FIsText = false;
    TBrelvo3DocumentLook FLook;
    int FPanelBottomSpacing = 0;
    // Where the reader was when another screen replaced this one; -1: nothing kept.
    int FSavedScroll = -1;
    int FSavedCursorAnchor = 0;
    int FSavedCursorPosition = 0;
};

// A document screen that shows an embedded raw-data resource, loaded again on every opening;
// when it cannot be loaded the screen shows its class's missing-resource text.
class TCustomBrelvo3DocumentResourceFrame : public TCustomBrelvo3DocumentFrame {
    Q_OBJECT

public:
    struct TClass
        : TBrelvo3FrameClassOf<TCustomBrelvo3DocumentResourceFrame, TCustomBrelvo3DocumentFrame> {
        // Every concrete screen answers both.
        virtual std::string ResourceName() const { return {}; }
        virtual std::string ResourceMissingText() const { return {}; }
        // The resource named ResourceName can be opened.
        bool IsResourceAvailable() const;
    };
    static const TClass& Class();

    using TCustomBrelvo3DocumentFrame::TCustomBrelvo3DocumentFrame;

    void SetParent(QWidget* parent) override;
};
