/*
 * Tests the document screens (the manual, the privacy policy and the declaration of human rights)
 * and a base document frame that is fed HTML directly. The fixture swaps the URL-open hook for a
 * recorder that fills Opened. Each test can then check which links reach the browser and which
 * become frame changes, seen through OnFrameChangeRequest or the frame stack. Helpers walk the
 * QTextDocument block by block and fragment by fragment, to list anchors and to find a viewport
 * point over a link, which Click then presses with real mouse events. A second fixture builds a
 * temporary folder of files a document might name, and checks that rendering draws none of them.
 */
#include "Brelvo3.UI.Frame.Charta.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Frame.PrivacyPolicy.h"
#include "Platform.Gui.Screen.h"
#include "Platform.OpenURL.h"
#include "ShellTestSupport.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.TempHome.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A resource screen whose resource does not exist.
class TMissingFrame : public TCustomBrelvo3DocumentResourceFrame {
public:
    // Descriptor whose resource name matches no embedded resource, so IsResourceAvailable answers
    // false and the frame renders ResourceMissingText in its place.
    struct TClass : TBrelvo3FrameClassOf<TMissingFrame, TCustomBrelvo3DocumentResourceFrame> {
        std::string ResourceName() const override { return "NO-SUCH-DOCUMENT"; }
        std::string ResourceMissingText() const override { return "<p>Nothing here.</p>"; }
    };
    // The function-local static gives exactly one descriptor per class; tests compare classes by
    // address, so every call must return this same object.
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TCustomBrelvo3DocumentResourceFrame::TCustomBrelvo3DocumentResourceFrame;
};

// Every anchor of a document: its link and the text it is set on.
std::vector<std::pair<std::string, std::string>> Anchors(QTextDocument& document) {
    std::vector<std::pair<std::string, std::string>> anchors;
    // A fragment is a run of text with one character format, so a link whose text changes format
    // part way would show up here as several pairs with the same link.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                anchors.emplace_back(fragment.charFormat().anchorHref().toStdString(),
                                     fragment.text().toStdString());
        }
    return anchors;
}

// The middle of the first fragment that links to `link`, scrolled into view, in the panel's
// viewport.
QPoint AnchorPosition(TBrelvo3HtmlPanel& panel, const QString& link) {
    QTextDocument& document = *panel.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != link)
                continue;
            // fragment.position() counts from the start of the document, while QTextLayout works
            // inside one block; subtracting the block's start converts it, e.g. block at 100,
            // fragment at 107 gives offset 7.
            const int first = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(first);
            const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
            const qreal left = line.cursorToX(first);
            const qreal right = line.cursorToX(first + fragment.length());
            // The x is the midpoint of the cursor positions at the fragment's start and end, and
            // the y is the middle of its line; both are moved by the block's rectangle into
            // document coordinates.
            const QPointF content(blockRect.left() + (left + right) / 2,
                                  blockRect.top() + line.y() + line.height() / 2);
            // Scrolls so the link sits about 20 pixels below the top of the viewport; the return
            // value then subtracts the scroll bars' actual values, which may have been clamped, to
            // turn document coordinates into viewport ones.
            panel.verticalScrollBar()->setValue(static_cast<int>(content.y()) - 20);
            return QPoint(static_cast<int>(content.x()) - panel.horizontalScrollBar()->value(),
                          static_cast<int>(content.y()) - panel.verticalScrollBar()->value());
        }
    // No fragment carries this link; callers check x >= 0 to catch it.
    return {-1, -1};
}

// Sends a press and then a release at one viewport point, the way a real click arrives; the
// release reports NoButton still held. Both go to the viewport because that widget receives the
// scroll area's mouse input.
void Click(TBrelvo3HtmlPanel& panel, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, panel.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, panel.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel.viewport(), &press);
    QApplication::sendEvent(panel.viewport(), &release);
}

class DocumentFrameTest : public TFrameTest {
protected:
    void SetUp() override {
        TFrameTest::SetUp();
        // Every URL the frame would hand to the system lands in Opened instead, and true reports
        // the open as successful.
        SetOpenURLHook([this](const std::string& url) {
            Opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // Both global overrides are put back here, so a later test inherits neither the recorder
        // nor the pixels-per-inch value one test sets.
        SetOpenURLHook(nullptr);
        SetScreenPixelsPerInchOverride(0, 0);
        TFrameTest::TearDown();
    }
    std::vector<std::string> Opened;
};

} // namespace

TEST_F(DocumentFrameTest, LinkRule) {
    struct TCase {
        const char* Link;
        bool Browser;
        const TBrelvo3FrameClass* Frame;
    };
    const TCase cases[] = {
        {"http://example.org/", true, nullptr},
        {"https://example.org/a?b=c", true, nullptr},
        {"HTTP://example.org/", false, nullptr},
        {"Https://example.org/", false, nullptr},
        {"mailto:someone@example.org", false, nullptr},
        {"file:///etc/passwd", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"data:text/html,<p>x</p>", false, nullptr},
        {"htt", false, nullptr},
        {"", false, nullptr},
        {"int:privacy", false, &TTFrameBrelvo3PrivacyPolicy::Class()},
        {"int:charta", false, &TFrameBrelvo3ChartaOfHumanRights::Class()},
        {"INT:PRIVACY", false, nullptr},
        {"int:Charta", false, nullptr},
        {"int:privacy ", false, nullptr},
    };
    QWidget owner;
    auto* frame =
        static_cast<TCustomBrelvo3DocumentFrame*>(TFrameBrelvo3Manual::Class().Create(&owner));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        Opened.clear();
        const TBrelvo3FrameClass* requested = nullptr;
        bool pageView = false;
        // The handler is bound again for each case and writes into locals reset just above, so a
        // case that requests nothing leaves requested null and pageView false.
        frame->OnFrameChangeRequest = [&](const TBrelvo3FrameClass* cls, bool showPageView,
                                          TBrelvo3FrameParameters*) {
            requested = cls;
            pageView = showPageView;
        };
        frame->DoHotClick(c.Link);
        EXPECT_EQ(Opened,
                  c.Browser ? std::vector<std::string>{c.Link} : std::vector<std::string>{});
        EXPECT_EQ(requested, c.Frame);
        // Page view is asked for exactly when a frame is requested.
        EXPECT_EQ(pageView, c.Frame != nullptr);
    }
}

TEST_F(DocumentFrameTest, EmbeddedDocumentsAndCaptions) {
    EXPECT_EQ(TFrameBrelvo3Manual::Class().FrameCaption(), "Brelvo Helmvane Help");
    EXPECT_EQ(TTFrameBrelvo3PrivacyPolicy::Class().FrameCaption(),
              "Brelvo Helmvane - Privacy Policy");
    EXPECT_EQ(TFrameBrelvo3ChartaOfHumanRights::Class().FrameCaption(),
              "Brelvo Helmvane - Universal Declaration of Human Rights");
    EXPECT_TRUE(TFrameBrelvo3Manual::Class().IsResourceAvailable());
    EXPECT_TRUE(TTFrameBrelvo3PrivacyPolicy::Class().IsResourceAvailable());
    EXPECT_TRUE(TFrameBrelvo3ChartaOfHumanRights::Class().IsResourceAvailable());
    // The three real screens find their embedded documents; the name TMissingFrame gives resolves
    // to nothing.
    EXPECT_FALSE(TMissingFrame::Class().IsResourceAvailable());

    TStandInWindow window;
    auto* manual =
        static_cast<TCustomBrelvo3DocumentFrame*>(window.Open(TFrameBrelvo3Manual::Class()));
    EXPECT_FALSE(manual->IsText());
    // Anchors are read from the rendered document, so this checks what the panel shows rather than
    // the source markup.
    const auto anchors = Anchors(*manual->HtmlPanel()->document());
    // The charter hides on the full stop that ends the privacy sentence.
    EXPECT_NE(std::find(anchors.begin(), anchors.end(),
                        std::pair<std::string, std::string>("int:charta", ".")),
              anchors.end());
    EXPECT_NE(std::find_if(anchors.begin(), anchors.end(),
                           [](const auto& a) { return a.first == "int:privacy"; }),
              anchors.end());
    const QString manualText = manual->HtmlPanel()->toPlainText();
    EXPECT_TRUE(manualText.contains("CC BY 4.0"));
    EXPECT_TRUE(manualText.contains("Have I Been Pwned"));

    auto* privacy = static_cast<TCustomBrelvo3DocumentFrame*>(
        window.Open(TTFrameBrelvo3PrivacyPolicy::Class()));
    EXPECT_TRUE(privacy->HtmlPanel()->toPlainText().contains("IP address"));
    const auto privacyAnchors = Anchors(*privacy->HtmlPanel()->document());
    EXPECT_NE(std::find_if(privacyAnchors.begin(), privacyAnchors.end(),
                           [](const auto& a) { return a.first.starts_with("https://"); }),
              privacyAnchors.end());

    auto* charta = static_cast<TCustomBrelvo3DocumentFrame*>(
        window.Open(TFrameBrelvo3ChartaOfHumanRights::Class()));
    const QString chartaText = charta->HtmlPanel()->toPlainText();
    EXPECT_TRUE(chartaText.startsWith("Universal Declaration of Human Rights"));
    EXPECT_TRUE(chartaText.contains("Preamble"));
    EXPECT_TRUE(chartaText.contains("Article 30"));
    // The declaration ends at Article 30, so finding Article 31 would mean text beyond the
    // document.
    EXPECT_FALSE(chartaText.contains("Article 31"));

    auto* missing = static_cast<TCustomBrelvo3DocumentFrame*>(window.Open(TMissingFrame::Class()));
    EXPECT_TRUE(missing->IsText());
    // The missing-resource markup is rendered as HTML, so the plain text carries no tags.
    EXPECT_EQ(missing->HtmlPanel()->toPlainText(), "Nothing here.");
}

TEST_F(DocumentFrameTest, ManualWithoutItsResourceSaysSo) {
    EXPECT_EQ(TFrameBrelvo3Manual::Class().ResourceMissingText(),
              "No help manual has been embedded into this application yet.");
}

TEST_F(DocumentFrameTest, ClickingThePrivacyLinkOpensThePolicyAndBackReturns) {
    TStandInWindow window;
    window.show();
    auto* manual =
        static_cast<TCustomBrelvo3DocumentFrame*>(window.Open(TFrameBrelvo3Manual::Class()));
    // Lets the shown window lay out the panel before link positions are measured; without this
    // pass the layout may not yet hold real line positions.
    QApplication::processEvents();
    const QPoint at = AnchorPosition(*manual->HtmlPanel(), "int:privacy");
    ASSERT_GE(at.x(), 0);
    // Confirms the computed point really lies on the link before clicking it.
    EXPECT_EQ(manual->HtmlPanel()->anchorAt(at), "int:privacy");
    Click(*manual->HtmlPanel(), at);
    // The internal link pushes the policy on top of the manual, giving two frames.
    ASSERT_EQ(FrameStack().Count(), 2u);
    EXPECT_EQ(&FrameStack().Peek()->ClassType(), &TTFrameBrelvo3PrivacyPolicy::Class());
    window.Back();
    EXPECT_EQ(window.CurrentFrame, manual);
    // An int: link changes frames and never reaches the browser hook.
    EXPECT_TRUE(Opened.empty());
}

TEST_F(DocumentFrameTest, LookAppliesToEveryRendering) {
    QWidget owner;
    auto* frame = static_cast<TCustomBrelvo3DocumentFrame*>(
        TCustomBrelvo3DocumentFrame::Class().Create(&owner));
    // The document's own page colour gives way to the look's, on every assignment.
    frame->AssignHTMLTextContent(
        "<html><body bgcolor=\"#ff0000\"><p>Text <a href=\"int:privacy\">link</a></p></body>"
        "</html>");
    QTextDocument& document = *frame->HtmlPanel()->document();
    // The body's own bgcolor is overridden: the root frame takes the page colour of the frame's
    // look.
    EXPECT_EQ(document.rootFrame()->frameFormat().background().color(), QColor(0xF0, 0xF5, 0xF5));

    TBrelvo3DocumentLook dark;
    // Look colours keep blue in the high byte: 0x4E4138 becomes red 0x38, green 0x41, blue 0x4E,
    // which is what the check below expects; 0x00FF00 and 0xF5F5F5 read the same either way.
    dark.BackgroundColor = 0x4E4138;
    dark.FontColor = 0xF5F5F5;
    dark.LinkColor = 0x00FF00;
    dark.FontName = "Work Sans";
    dark.FontSize = 12;
    frame->ApplyLook(dark);
    EXPECT_TRUE(frame->IsText());
    EXPECT_EQ(document.rootFrame()->frameFormat().background().color(), QColor(0x38, 0x41, 0x4E));
    const auto anchors = Anchors(document);
    ASSERT_EQ(anchors.size(), 1u);
    QTextCursor cursor(&document);
    // Plus one puts the cursor after the first letter of link; a cursor's charFormat is the format
    // of the character before it, so this reads the link's own format.
    cursor.setPosition(static_cast<int>(frame->HtmlPanel()->toPlainText().indexOf("link")) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(frame->HtmlPanel()->palette().color(QPalette::Text), QColor(0xF5, 0xF5, 0xF5));

    // The size is the table text's: pixels at 96 pixels per inch, scaled with the screen.
    EXPECT_EQ(document.defaultFont().pixelSize(), 12);
    // 192 pixels per inch is twice 96, so a FontSize of 12 comes out as 24 pixels after the look
    // is applied again.
    SetScreenPixelsPerInchOverride(192, 192);
    frame->ApplyLook(dark);
    EXPECT_EQ(document.defaultFont().pixelSize(), 24);
    EXPECT_EQ(document.defaultFont().family(), "Work Sans");
}

namespace {

// Pixels of exactly this colour; green text counts by its solid inner pixels.
int CountPixels(const QImage& image, QRgb colour) {
    // Alpha is masked off and only exact RGB matches count, so the anti-aliased edges of coloured
    // text are not counted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
    return count;
}

// A folder with what a hostile document names: a red square, a style sheet that turns text
// green and a FIFO, which blocks whoever opens it for reading.
class HostileDocumentTest : public DocumentFrameTest {
protected:
    void SetUp() override {
        DocumentFrameTest::SetUp();
        // mkdtemp fills in the XXXXXX in place and returns the same buffer; Dir copies it before
        // the array goes out of scope.
        char templ[] = "/tmp/brelvo-document-XXXXXX";
        Dir = mkdtemp(templ);
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(QString::fromStdString(Dir + "/red.png"), "PNG"));
        // The same red square kept as PNG bytes, served by the fake web service and embedded as a
        // data link.
        QBuffer buffer(&RedPng);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        std::ofstream(Dir + "/green.css") << "body, p { color: #00ff00; font-size: 40px; }";
        // Mode 0600 keeps the FIFO private; with no writer, opening it for reading blocks.
        ASSERT_EQ(mkfifo((Dir + "/fifo").c_str(), 0600), 0);
        OldDir = QDir::currentPath();
        // The current directory becomes the folder, so relative names such as red.png and
        // green.css resolve to these files.
        QDir::setCurrent(QString::fromStdString(Dir));
    }
    void TearDown() override {
        // The old directory is restored before the folder is removed, so the process never sits in
        // a deleted directory.
        QDir::setCurrent(OldDir);
        std::filesystem::remove_all(Dir);
        DocumentFrameTest::TearDown();
    }
    std::string Dir;
    QByteArray RedPng;
    QString OldDir;
};

} // namespace

// Whatever a document names, the panel draws only what the document itself holds and the
// program's embedded resources: no file, absolute or relative, no network, no data link.
TEST_F(HostileDocumentTest, DocumentsLoadNothingTheyName) {
    // The fake service answers /red.png with the real PNG; the request counts read afterwards show
    // whether any document reached it.
    TFakeService service;
    service.Answer("/red.png", 200, RedPng.toStdString(), std::chrono::milliseconds(0),
                   "image/png");
    const std::string web = service.BaseUrl();
    const std::string text = "<p>Some text</p>";
    const std::vector<std::string> documents = {
        "<img src=\"file://" + Dir + "/red.png\">",
        "<img src=\"" + Dir + "/red.png\">",
        "<img src=\"red.png\">",
        "<img src=\"./red.png\" width=\"40\" height=\"40\">",
        "<img src=\"" + web + "/red.png\">",
        "<img src=\"data:image/png;base64," + RedPng.toBase64().toStdString() + "\">",
        "<table background=\"red.png\"><tr><td background=\"" + Dir +
            "/red.png\" width=\"60\" height=\"60\">cell</td></tr></table>",
        "<body background=\"file://" + Dir + "/red.png\">" + text + "</body>",
        "<p style=\"background-image: url(red.png)\">Some text</p>",
        "<link rel=\"stylesheet\" href=\"file://" + Dir + "/green.css\">" + text,
        "<link rel=\"stylesheet\" href=\"green.css\">" + text,
        "<link rel=\"stylesheet\" href=\"" + web + "/green.css\">" + text,
        "<style>@import url(\"" + Dir + "/green.css\");</style>" + text,
        // These would never come back: a FIFO blocks, /dev/zero never ends.
        "<img src=\"/dev/zero\">",
        "<img src=\"fifo\">",
        "<link rel=\"stylesheet\" href=\"" + Dir + "/fifo\">" + text,
        "<style>@import url(\"/dev/zero\");</style>" + text,
    };
    TStandInWindow window;
    window.show();
    auto* frame = static_cast<TCustomBrelvo3DocumentFrame*>(
        window.Open(TCustomBrelvo3DocumentFrame::Class()));
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 120));
        QImage image;
        {
            // The watchdog covers assigning, the event pass and rendering, so a document that
            // blocks on the FIFO or reads /dev/zero without end is reported, labelled with its
            // first 120 characters, instead of hanging the run.
            TWatchdog watchdog(std::chrono::seconds(60), document.substr(0, 120));
            frame->AssignTextContent(document);
            QApplication::processEvents();
            image = RenderWidgetImage(window);
        }
        // Pure red would mean the square was drawn; pure green would mean the style sheet took
        // effect. Either shows that something the document named was loaded.
        EXPECT_EQ(CountPixels(image, qRgb(255, 0, 0)), 0);
        EXPECT_EQ(CountPixels(image, qRgb(0, 255, 0)), 0);
    }
    // Beyond pixels, neither path may even be requested from the web service.
    EXPECT_EQ(service.RequestCount("/red.png") + service.RequestCount("/green.css"), 0);

    // The program's own resources still show.
    frame->AssignTextContent("<p><img src=\"qrc:/SVGICONS/ACTION-DELETE\" width=\"48\" "
                             "height=\"48\"></p>");
    QApplication::processEvents();
    const QImage icon = RenderWidgetImage(window);
    // The page colour is sampled near the right edge, halfway down; more than 200 pixels differing
    // from it shows that the 48 by 48 icon from the program's own resources was drawn.
    const QRgb page = icon.pixel(window.width() - 2, window.height() / 2);
    EXPECT_GT(icon.width() * icon.height() - CountPixels(icon, page), 200);
}

TEST_F(DocumentFrameTest, AClickHandsTheLinkOnAsTheDocumentWritesIt) {
    TStandInWindow window;
    window.show();
    auto* frame = static_cast<TCustomBrelvo3DocumentFrame*>(
        window.Open(TCustomBrelvo3DocumentFrame::Class()));
    frame->AssignTextContent("<p><a href=\"HTTP://Example.org/\">upper</a> and "
                             "<a href=\"https://example.org/A%20b\">lower</a></p>");
    QApplication::processEvents();
    // The upper-case scheme fails the browser rule, so clicking it opens nothing; the lower-case
    // link is passed on with its percent escape and letter case unchanged.
    Click(*frame->HtmlPanel(), AnchorPosition(*frame->HtmlPanel(), "HTTP://Example.org/"));
    EXPECT_TRUE(Opened.empty());
    Click(*frame->HtmlPanel(), AnchorPosition(*frame->HtmlPanel(), "https://example.org/A%20b"));
    EXPECT_EQ(Opened, std::vector<std::string>{"https://example.org/A%20b"});
}

TEST_F(DocumentFrameTest, SwitchingTheStyleRendersTheOpenDocumentAgain) {
    TStandInWindow window;
    window.show();
    auto* manual =
        static_cast<TCustomBrelvo3DocumentFrame*>(window.Open(TFrameBrelvo3Manual::Class()));
    // The standard style is set explicitly and rendered, so the first reference picture does not
    // depend on whatever style came before.
    window.SetStyle(Brelvo3Style);
    QApplication::processEvents();
    const QImage standard = RenderWidgetImage(window);
    EXPECT_TRUE(
        MatchesReferenceImage(standard, TestDataPath("images/manual-standard.png"), 24, 40));

    window.SetStyle(Brelvo3StyleCritical);
    QApplication::processEvents();
    const TBrelvo3DocumentLook critical = TBrelvo3DocumentLook::FromStyle(Brelvo3StyleCritical);
    // The frame's look follows the newly set style's window colours, and FromStyle gives the
    // values the checks expect.
    EXPECT_EQ(manual->Look().BackgroundColor, Brelvo3StyleCritical.Window.BackgroundColor);
    EXPECT_EQ(manual->HtmlPanel()->document()->rootFrame()->frameFormat().background().color(),
              ColorToQColor(critical.BackgroundColor));
    EXPECT_EQ(manual->HtmlPanel()->palette().color(QPalette::Text),
              ColorToQColor(Brelvo3StyleCritical.Window.FontColor));
    // The document was rendered again: its text carries the new default colours.
    EXPECT_TRUE(manual->HtmlPanel()->document()->defaultStyleSheet().contains(
        ColorToQColor(critical.FontColor).name()));
    EXPECT_TRUE(MatchesReferenceImage(RenderWidgetImage(window),
                                      TestDataPath("images/manual-critical.png"), 24, 40));
}

TEST_F(DocumentFrameTest, TheKeyboardFollowsLinksByTheSameRule) {
    TStandInWindow window;
    window.show();
    auto* frame = static_cast<TCustomBrelvo3DocumentFrame*>(
        window.Open(TCustomBrelvo3DocumentFrame::Class()));
    frame->AssignTextContent("<p><a href=\"HTTP://Example.org/\">upper</a> and "
                             "<a href=\"https://example.org/A%20b\">lower</a></p>");
    TBrelvo3HtmlPanel& panel = *frame->HtmlPanel();
    panel.setFocus();
    QApplication::processEvents();
    // Only key presses are sent; Tab moves focus to the next link and Return follows it, so
    // keyboard activation must apply the same rule as a click.
    auto press = [&panel](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&panel, &down);
    };
    press(Qt::Key_Tab); // the first link
    press(Qt::Key_Return);
    EXPECT_TRUE(Opened.empty());
    press(Qt::Key_Tab); // the second link
    press(Qt::Key_Return);
    EXPECT_EQ(Opened, std::vector<std::string>{"https://example.org/A%20b"});
}
