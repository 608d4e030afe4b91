#pragma once
// The change text that the version service sends with a newer version is HTML from outside the
// program. Before it is shown it is cut to a size the document view lays out at once, and only
// harmless mark-up stays: paragraphs, line breaks, emphasis, headings, lists and links (with
// their target only). Everything else (tables, images, style sheets, scripts, forms, attributes)
// is dropped; the text between dropped tags stays, except inside scripts, styles and the like.

#include <cstddef>
#include <string>
#include <string_view>

// The most of a change text that is shown, in bytes.
inline constexpr size_t ChangeTextLimit = 256 * 1024;
// Elements open inside each other at most; deeper ones are dropped (their text stays).
inline constexpr size_t ChangeTextMaxDepth = 16;

struct TChangeText {
    // Well-formed HTML of the allowed elements, every element closed.
    std::string Html;
    // The text was longer than ChangeTextLimit; what follows the limit is not in Html.
    bool Cut = false;
};

TChangeText FilterChangeText(std::string_view text);
