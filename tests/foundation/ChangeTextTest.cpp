/*
 * Tests FilterChangeText, which turns a change text into HTML limited to a small set of harmless
 * tags and sets Cut when the text had to be shortened. Most cases compare the output with an exact
 * string. The plain-text and regression tests also filter the output a second time and expect it
 * to come back unchanged. Depth is a small tag walker that checks the output is well nested and no
 * deeper than ChangeTextMaxDepth. The regression test runs every file in the changetext test data
 * through these checks and a list of banned substrings.
 */
#include "Brelvo3.ChangeText.h"
#include "TestSupport.TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The deepest nesting of elements in well-formed output; -1 when a closing tag does not match.
int Depth(const std::string& html) {
    // Stack of element names still open; a closing tag must match the top entry, which is then
    // popped.
    std::vector<std::string> open;
    int deepest = 0;
    // Each pass jumps to the next '<' and later moves i past that tag's '>', so text between tags
    // is skipped.
    for (size_t i = 0; (i = html.find('<', i)) != std::string::npos;) {
        const size_t end = html.find('>', i);
        // A '<' with no '>' after it means the output is not well formed.
        if (end == std::string::npos)
            return -1;
        const bool closing = html[i + 1] == '/';
        const size_t start = i + (closing ? 2 : 1);
        // The name runs to the first space or '>', so attributes are ignored: for "<a href=x>" the
        // name is "a".
        const std::string name = html.substr(start, html.find_first_of(" >", start) - start);
        i = end + 1;
        // <br> has no closing tag, so it neither opens nor closes an element.
        if (name == "br")
            continue;
        if (!closing) {
            open.push_back(name);
            // Depth is taken after the push, so "<ul><li>x</li></ul>" gives 2.
            deepest = std::max(deepest, static_cast<int>(open.size()));
        } else if (open.empty() || open.back() != name) {
            return -1;
        } else {
            open.pop_back();
        }
    }
    // Elements still open at the end also make the output malformed.
    return open.empty() ? deepest : -1;
}

} // namespace

// A change text without block mark-up is laid out by its lines: its paragraphs, line breaks and
// lists stay as given, and still pass the same filter.
TEST(ChangeText, PlainTextKeepsItsParagraphsBreaksAndLists) {
    struct TCase {
        std::string In, Out;
    };
    // The first case shows blank lines separating paragraphs, single newlines becoming <br>, and
    // "- " lines gathered into a <ul>. The second shows CRLF endings, "1." and "2)" items forming
    // an <ol>, an indented line continuing the item above it after a <br>, and other markers
    // starting a separate <ul>.
    const TCase cases[] = {
        {"What is new:\n- Faster look-ups\n- A dark look\n\nThanks for testing.\nThe team",
         "<p>What is new:</p><ul><li>Faster look-ups</li><li>A dark look</li></ul>"
         "<p>Thanks for testing.<br>The team</p>"},
        {"Fixes\r\n\r\n1. One\r\n2) Two\r\n   still two\r\n* three\n\xE2\x80\xA2 four\n",
         "<p>Fixes</p><ol><li>One</li><li>Two<br>still two</li></ol>"
         "<ul><li>three</li><li>four</li></ul>"},
        // Inline mark-up in a line is filtered as everywhere; a lone "<" is text.
        {"<b>Bold</b> news\nsee <a href=\"https://e.org\" onclick=x>notes</a>\n- a < b<script>x"
         "</script>",
         "<p><b>Bold</b> news<br>see <a href=\"https://e.org\">notes</a></p>"
         "<ul><li>a &lt; b</li></ul>"},
        // One line, or mark-up that lays itself out: as before.
        {"Only one line\n", "Only one line\n"},
        {"<p>One</p>\n<p>Two</p>", "<p>One</p>\n<p>Two</p>"},
        {"<ul>\n<li>A\n<li>B\n</ul>", "<ul>\n<li>A\n</li><li>B\n</li></ul>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.In);
        // Each case is checked twice: once against the expected HTML, and once to show that
        // filtering the output again changes nothing.
        const TChangeText text = FilterChangeText(c.In);
        EXPECT_EQ(text.Html, c.Out);
        // Filtered again it stays the same.
        EXPECT_EQ(FilterChangeText(text.Html).Html, text.Html);
    }
}

TEST(ChangeText, KeepsHarmlessMarkupOnly) {
    struct TCase {
        std::string In, Out;
    };
    // Upper-case tags are lower-cased and attributes stripped. Unclosed p and li are closed.
    // Script, style and title are dropped with their content. Tables, images and forms are dropped
    // but their text is kept. Stray <, > and & are escaped, and entities are kept only when well
    // formed. Nested links are flattened, misnested tags are closed in order, and control bytes
    // other than tab are removed.
    const TCase cases[] = {
        {"<p>Plain</p>", "<p>Plain</p>"},
        {"<P CLASS=x style='color:red'>Up</P>", "<p>Up</p>"},
        {"<h2>New</h2><ul><li>One<li>Two</ul><ol><li><em>a</em> <strong>b</strong></ol>",
         "<h2>New</h2><ul><li>One</li><li>Two</li></ul><ol><li><em>a</em> <strong>b</strong></li>"
         "</ol>"},
        {"<p>One<p>Two<ul><li>A<ul><li>B</ul></ul>",
         "<p>One</p><p>Two</p><ul><li>A<ul><li>B</li></ul></li></ul>"},
        {"a<br>b<br/>c", "a<br>b<br>c"},
        {"<script>alert(1)</script>ok<ScRiPt>x</sCrIpT >", "ok"},
        {"<style>p { color: red }</style><title>t</title>ok", "ok"},
        {"<script>never closed <p>", ""},
        {"<table><tr><td>cell</td></tr></table>", "cell"},
        {"<img src=/dev/zero>x<link rel=stylesheet href=/dev/zero>", "x"},
        {"<form><input value=a><textarea>t</textarea></form>f", "f"},
        {"<a href=\"https://e.org/?a=1&amp;b=2\" onclick=\"x()\">l</a>",
         "<a href=\"https://e.org/?a=1&amp;b=2\">l</a>"},
        {"<a href='javascript:x(\"1\")'>l", "<a href=\"javascript:x(&quot;1&quot;)\">l</a>"},
        {"<a>bare</a>", "<a href=\"\">bare</a>"},
        {"<a href=a>1<a href=b>2</a>3</a>", "<a href=\"a\">12</a>3"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"</p>stray</ul>", "stray"},
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"&lt;ok&gt; &#x41; &#65; &copy; &bogus &#; &#xZZ;",
         "&lt;ok&gt; &#x41; &#65; &copy; &amp;bogus &amp;#; &amp;#xZZ;"},
        {"<!-- <img src=x> -->after<!-- open", "after"},
        {"<!DOCTYPE html><?xml x?>doc", "doc"},
        {"ok<p", "ok"},
        {"ok<a href=\"x>y", "ok"},
        {std::string("x\0y\x01z\tw", 8), "xyz\tw"},
        {"<1>", "&lt;1&gt;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.In);
        const TChangeText text = FilterChangeText(c.In);
        EXPECT_EQ(text.Html, c.Out);
        // These inputs are all short, so Cut stays false.
        EXPECT_FALSE(text.Cut);
    }
}

TEST(ChangeText, NestingIsBounded) {
    // 3000 repetitions open 9000 elements. The output must be clipped to exactly
    // ChangeTextMaxDepth, and the text at the bottom must still survive.
    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<ul><li><b>";
    const std::string html = FilterChangeText(deep + "deep").Html;
    EXPECT_EQ(Depth(html), static_cast<int>(ChangeTextMaxDepth));
    EXPECT_NE(html.find("deep"), std::string::npos);
}

TEST(ChangeText, LongTextsAreCutOnACharacter) {
    // Exactly ChangeTextLimit plain bytes pass uncut; one byte more sets Cut and trims the HTML to
    // the limit.
    EXPECT_FALSE(FilterChangeText(std::string(ChangeTextLimit, 'a')).Cut);
    const TChangeText cut = FilterChangeText(std::string(ChangeTextLimit + 1, 'a'));
    EXPECT_TRUE(cut.Cut);
    EXPECT_EQ(cut.Html.size(), ChangeTextLimit);
    // A two-byte character across the limit goes whole.
    const TChangeText character =
        FilterChangeText(std::string(ChangeTextLimit - 1, 'a') + "\xC3\xA9" + "b");
    EXPECT_TRUE(character.Cut);
    EXPECT_EQ(character.Html, std::string(ChangeTextLimit - 1, 'a'));
}

// Files crafted against the filter (also the fuzz target's seeds): what comes out is well formed,
// bounded, without tables, images, styles or scripts, and stays the same when filtered again.
TEST(ChangeText, RegressionFiles) {
    int count = 0;
    // Reads every file in the changetext data folder; if the folder is empty, the count check at
    // the end fails.
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("changetext"))) {
        SCOPED_TRACE(entry.path().filename().string());
        const TChangeText text =
            FilterChangeText(ReadTestData("changetext/" + entry.path().filename().string()));
        const int depth = Depth(text.Html);
        EXPECT_GE(depth, 0);
        EXPECT_LE(depth, static_cast<int>(ChangeTextMaxDepth));
        // Substrings that must appear nowhere in the output, whether as a tag, an attribute or
        // script text.
        for (const char* banned : {"<table", "<td", "<img", "<link", "<style", "<script", "<form",
                                   "<input", "<iframe", "style=", "src=", "alert"})
            EXPECT_EQ(text.Html.find(banned), std::string::npos) << banned;
        EXPECT_EQ(FilterChangeText(text.Html).Html, text.Html);
        ++count;
    }
    EXPECT_GT(count, 0);
}
