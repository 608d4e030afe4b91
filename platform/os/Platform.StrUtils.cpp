/*
 * Byte-level text helpers: ASCII case mapping and comparison, trimming, a display form that spells
 * out bidirectional controls as code points, a UTF-8 cut with an ellipsis, and hex digit values.
 * Bytes of 0x80 and above never change case or count as blanks, so multi-byte UTF-8 characters
 * pass through whole.
 */
#include "Platform.StrUtils.h"

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = UpperAscii(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string Trim(std::string_view text) {
    size_t first = 0, last = text.size();
    // The unsigned cast keeps bytes 0x80 and above from counting as blanks; all-blank input gives
    // an empty result.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

namespace {

// The code point of a bidirectional control at `text[i]`, else 0; `length` its UTF-8 length.
char32_t BidiControlAt(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    // U+061C is the only listed control whose UTF-8 form (D8 9C) does not start with E2.
    if (byte(0) == 0xD8 && i + 1 < text.size() && byte(1) == 0x9C) {
        length = 2;
        return 0x061C;
    }
    if (byte(0) != 0xE2 || i + 2 >= text.size())
        return 0;
    // Every E2 xx yy sequence decodes into U+2000..U+2FFF; e.g. E2 80 AE gives 0x2000 + (0x00 <<
    // 6) + 0x2E = 0x202E.
    const char32_t code = 0x2000 + ((byte(1) & 0x3F) << 6) + (byte(2) & 0x3F);
    if ((byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80)
        return 0;
    const bool control = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                         (code >= 0x2066 && code <= 0x2069);
    length = 3;
    return control ? code : 0;
}

} // namespace

std::string ShowBidiControls(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    size_t done = 0;
    // Only bytes D8 and E2 can begin a listed control, so the scan jumps from one to the next.
    for (size_t i = text.find_first_of("\xD8\xE2"); i != std::string_view::npos;
         i = text.find_first_of("\xD8\xE2", i + 1)) {
        size_t length = 0;
        const char32_t code = BidiControlAt(text, i, length);
        if (code == 0)
            continue;
        result.append(text, done, i - done);
        result += "<U+";
        for (int shift = 12; shift >= 0; shift -= 4)
            result += hex[(code >> shift) & 0xF];
        result += '>';
        done = i + length;
        // The loop step searches from i + 1, so this resumes just after the replaced sequence.
        i = done - 1;
    }
    if (done == 0)
        return std::string(text);
    result.append(text, done, std::string_view::npos);
    return result;
}

std::string CutWithEllipsis(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[maxBytes] exists because the text is longer; e.g. with maxBytes 4 and bytes 61 62 63 E2
    // 80 A6, text[4] is 80, end moves to 3 and "abc" is kept.
    size_t end = maxBytes;
    // Back to the first byte of a character (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
