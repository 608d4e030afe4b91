/*
 * Checks Format with plain and indexed placeholders, width, alignment and precision, and checks
 * that a pattern that does not fit its arguments raises EConvertError.
 */
#include "Platform.Exceptions.h"
#include "Platform.Format.h"

#include <gtest/gtest.h>

TEST(EntryFormat, FillsPlainAndPositionalPlaceholders) {
    EXPECT_EQ(Format("%d new breaches!", {3}), "3 new breaches!");
    EXPECT_EQ(Format("%0:d services (%1:s accounts)", {812, "12.345"}),
              "812 services (12.345 accounts)");
    // Arguments may be skipped and reordered; an unindexed one follows the previous.
    EXPECT_EQ(Format("%1:d email addresses", {1, 2, 4}), "2 email addresses");
    EXPECT_EQ(Format("%2:d breaches in %0:d accounts.", {1, 2, 4}), "4 breaches in 1 accounts.");
    EXPECT_EQ(Format("%1:s %s %0:s %s", {"a", "b", "c"}), "b c a b");
    EXPECT_EQ(Format("100%% %s", {"sure"}), "100% sure");
    // Width 5 pads on the left, "-4" pads on the right, ".3" pads digits after the sign, and ".2"
    // cuts a string.
    EXPECT_EQ(Format("[%5d|%-4s|%.3d|%.2s]", {42, "ab", -7, "xyz"}), "[   42|ab  |-007|xy]");
    EXPECT_EQ(Format("%d", {-9223372036854775807LL - 1}), "-9223372036854775808");
    EXPECT_EQ(Format("no placeholder", {1}), "no placeholder");
}

TEST(EntryFormat, AMismatchRaisesConvertError) {
    // Each pattern fails against one text argument: a number kind, an index past the end, a second
    // argument that is missing, an unsupported kind, a trailing "%", and an index with no kind.
    for (const char* pattern : {"%d", "%2:d", "%s %s", "%x", "50%", "%0:"})
        EXPECT_THROW(Format(pattern, {"text"}), EConvertError) << pattern;
    EXPECT_THROW(Format("%s", {5}), EConvertError);
}
