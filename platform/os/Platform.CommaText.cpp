/*
 * Splits a text into items and joins items back. ReadCommaText walks the text once with one index,
 * reading a quoted or bare item, then skipping blanks and at most one comma. WriteCommaText quotes
 * only the items that need it, so its output reads back as the same items.
 */
#include "Platform.CommaText.h"

namespace {

// Control characters and the space count as blanks; the nul byte does not, so it stays inside a
// bare item.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

} // namespace

// For example ` a, "b ""c""" ,` gives three items: a, then b "c", then an empty item. Likewise
// "a,,b" gives an empty middle item.
std::vector<std::string> ReadCommaText(const std::string& text) {
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            // A doubled quote inside gives one quote. A quote that is never closed takes the rest
            // of the text.
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && !IsBlank(text[p]) && text[p] != ',')
                ++p;
            item = text.substr(start, p - start);
        }
        items.push_back(std::move(item));
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == ',') {
            ++p;
            while (p < n && IsBlank(text[p]))
                ++p;
            if (p == n)
                items.emplace_back(); // a trailing comma ends with an empty item
        }
    }
    return items;
}

std::string WriteCommaText(const std::vector<std::string>& items) {
    // Alone, an empty item is written as two quotes, because an empty text reads back as no items
    // at all.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        const std::string& item = items[i];
        bool quote = false;
        for (char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',')
                quote = true;
        if (!quote) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}
