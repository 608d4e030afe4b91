/*
 * Checks the next-steps screen. The tests cover its frame class registration by name, the embedded
 * page's text, numbered lists, link and italic fragments and heading level, and the fallback text
 * used when the page resource cannot be found. The fallback case uses a subclass whose class
 * descriptor names a different resource. Screens are opened in a TStandInWindow and rendered into
 * saved shots, including one at twice the pixel ratio.
 */
#include "../shell/ShellTestSupport.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "TestSupport.GuiRender.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

// The next-steps screen as it looks when its page is not embedded.
class TTakeActionWithoutPage : public TFrameBrelvo3HelmvaneTakeAction {
public:
    // Reuses the real frame class and changes only the resource name, so the screen falls back to
    // its text.
    struct TClass : TBrelvo3FrameClassOf<TTakeActionWithoutPage, TFrameBrelvo3HelmvaneTakeAction> {
        std::string ResourceName() const override { return "NO-NEXTSTEPS"; }
    };
    // A function-local static, so every call returns the same descriptor object.
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TFrameBrelvo3HelmvaneTakeAction::TFrameBrelvo3HelmvaneTakeAction;
};

// Each list of the document with the texts of its items.
std::vector<std::vector<std::string>> Lists(QTextDocument& document) {
    // seen keeps each distinct list in the order it first appears, and lists runs parallel to it.
    // Blocks of one list that are split by other blocks still join the list found earlier.
    std::vector<QTextList*> seen;
    std::vector<std::vector<std::string>> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        if (!list)
            continue;
        const auto it = std::find(seen.begin(), seen.end(), list);
        if (it == seen.end()) {
            seen.push_back(list);
            lists.emplace_back();
        }
        // The lookup always succeeds here, because a list seen for the first time was just added.
        lists[std::find(seen.begin(), seen.end(), list) - seen.begin()].push_back(
            block.text().trimmed().toStdString());
    }
    return lists;
}

using TakeActionTest = TFrameTest;

TEST_F(TakeActionTest, ShowsTheEmbeddedNextSteps) {
    const auto& takeAction = TFrameBrelvo3HelmvaneTakeAction::Class();
    EXPECT_EQ(takeAction.FrameCaption(), "Brelvo Helmvane - Recommended next steps");
    EXPECT_EQ(takeAction.ResourceName(), "NEXTSTEPS");
    EXPECT_TRUE(takeAction.IsResourceAvailable());
    // The screens that open it find it by name.
    InitializeHelmvaneUIFrameTakeAction();
    // Registering the unit makes the class findable by name; finalizing it removes the entry, so
    // the lookup returns null.
    EXPECT_EQ(FindBrelvo3FrameClass("TFrameBrelvo3HelmvaneTakeAction"), &takeAction);
    FinalizeHelmvaneUIFrameTakeAction();
    EXPECT_EQ(FindBrelvo3FrameClass("TFrameBrelvo3HelmvaneTakeAction"), nullptr);

    TStandInWindow window;
    auto* frame = static_cast<TFrameBrelvo3HelmvaneTakeAction*>(window.Open(takeAction));
    // False means the embedded page is shown, not the fallback text.
    EXPECT_FALSE(frame->IsText());
    QTextDocument& document = *frame->HtmlPanel()->document();
    const QString text = frame->HtmlPanel()->toPlainText();
    EXPECT_TRUE(text.startsWith("What should I do next?\nHere are some steps you should take "
                                "immediately."));
    EXPECT_TRUE(text.contains("How do I continue?\nAfter having made sure the immediate leak is no "
                              "longer a problem, you can improve the situation for the future."));
    const std::vector<std::vector<std::string>> expected = {
        {"Stay calm.", "Change your passwords for the breached services.",
         "Change your passwords on services where you have used the same."},
        {"Make sure you use different, strong, passwords for each service you use.",
         "Use a password manager to help you remember your passwords. Read our password "
         "recommendations.",
         "Enable 2 Factor Authentication on all services that offer it."}};
    EXPECT_EQ(Lists(document), expected);
    // Every list item must be decimal-numbered. Fragments are matched by exact text, so a link
    // with any other wording is not checked.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList()) {
            EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDecimal);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text() == "Read our password recommendations") {
                EXPECT_TRUE(fragment.charFormat().anchorHref().startsWith("https://"));
            }
            if (fragment.text() == "2 Factor Authentication") {
                EXPECT_TRUE(fragment.charFormat().fontItalic());
            }
        }
    }
    // The heading is a second-level one.
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 2);
    SaveShot(RenderControlImage(window), "nextsteps-standard-96.png");
    // The same window is shot again after switching to the critical style.
    window.SetStyle(Brelvo3StyleCritical);
    SaveShot(RenderControlImage(window), "nextsteps-critical-96.png");
}

TEST_F(TakeActionTest, WithoutItsPageTheScreenShowsTwoSteps) {
    EXPECT_EQ(TFrameBrelvo3HelmvaneTakeAction::Class().ResourceMissingText(),
              "<h2>What should I do next?</h2><ol><li>Stay calm.</li><li>Change "
              "passwords.</li></ol>");
    EXPECT_FALSE(TTakeActionWithoutPage::Class().IsResourceAvailable());
    TStandInWindow window;
    auto* frame =
        static_cast<TFrameBrelvo3HelmvaneTakeAction*>(window.Open(TTakeActionWithoutPage::Class()));
    // The fallback markup is shown as text; its plain form joins the heading and the items with
    // newlines.
    EXPECT_TRUE(frame->IsText());
    EXPECT_EQ(frame->HtmlPanel()->toPlainText(),
              "What should I do next?\nStay calm.\nChange passwords.");
    EXPECT_EQ(Lists(*frame->HtmlPanel()->document()),
              (std::vector<std::vector<std::string>>{{"Stay calm.", "Change passwords."}}));
}

TEST_F(TakeActionTest, AtTwiceThePixelsTheTextKeepsItsLogicalSize) {
    // 96 logical dpi at a factor of 2.0, yet the document's font keeps a pixel size of 12.
    TScreenResolutionScope screen(96, 2.0);
    TStandInWindow window;
    window.Open(TFrameBrelvo3HelmvaneTakeAction::Class());
    auto* frame = static_cast<TFrameBrelvo3HelmvaneTakeAction*>(window.CurrentFrame);
    // Qt doubles the view itself: the text keeps its logical size.
    EXPECT_EQ(frame->HtmlPanel()->document()->defaultFont().pixelSize(), 12);
    const QImage image = RenderControlImage(window);
    SaveShot(image, "nextsteps-standard-192.png");
}

} // namespace
