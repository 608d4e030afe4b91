/*
 * Tests that direction-control characters are written as <U+XXXX> text, so they cannot reorder a
 * shown name, and that cuts stop at whole UTF-8 characters.
 */
#include "Platform.StrUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayTextTest, BidirectionalControlsAreWrittenOut) {
    const struct {
        std::string Text, Shown;
    } cases[] = {
        {"A\u202Egnp.exe", "A<U+202E>gnp.exe"},
        {"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        {"x\u2066y\u2067z\u2068w\u2069", "x<U+2066>y<U+2067>z<U+2068>w<U+2069>"},
        {"\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
        // Neighbours that are no controls, right-to-left letters and broken sequences stay.
        {"\u2065\u206A\u202F\u2010\u200D", "\u2065\u206A\u202F\u2010\u200D"},
        {"\u05D0\u05D1 \u0627", "\u05D0\u05D1 \u0627"},
        {"end \xE2\x80", "end \xE2\x80"},
        {"\xE2\xE2\x80\xAE", "\xE2<U+202E>"},
        {"", ""},
    };
    // A stray lead byte is copied as it is, and a full control sequence right after it is still
    // replaced.
    for (const auto& c : cases)
        EXPECT_EQ(ShowBidiControls(c.Text), c.Shown) << c.Text;
}

TEST(DisplayTextTest, CutsBeforeAWholeCharacter) {
    // A text exactly at the byte limit gets no ellipsis.
    EXPECT_EQ(CutWithEllipsis("abcdef", 6), "abcdef");
    // The limit counts bytes kept before the ellipsis; the ellipsis itself is added beyond it.
    EXPECT_EQ(CutWithEllipsis("abcdef", 4), "abcd\u2026");
    // "ä" is two bytes: a cut inside it drops it whole.
    EXPECT_EQ(CutWithEllipsis("a\u00E4b", 2), "a\u2026");
    // Each euro sign is 3 bytes, so a 5-byte limit fits one (3 bytes) but not two (6 bytes).
    EXPECT_EQ(CutWithEllipsis("\u20AC\u20AC", 5), "\u20AC\u2026");
    // A zero limit keeps no bytes, leaving only the ellipsis.
    EXPECT_EQ(CutWithEllipsis("abc", 0), "\u2026");
}

} // namespace
