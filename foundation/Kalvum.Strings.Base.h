#pragma once
// General string helpers: dotted version numbers and character search.

#include <cstdint>
#include <string>

// Positive when `a` is the newer version, negative when `b` is, 0 when they count as equal.
// Text after the first blank is ignored; parts are compared as decimal integers (0 when not
// one) and the result is the difference of the first pair that differs. Parts beyond the
// shorter list are not compared, so "3.1" equals "3.1.5" and anything equals "".
int32_t CompareVersions(const std::string& a, const std::string& b);

// 1-based position of the first `ch` in `s`; 0 when there is none.
size_t FDLPos(char ch, const std::string& s);

// Escape pairs for XML text: "&", "<", ">", the double quote and U+00A9.
struct TXMLifyReplacer {
    const char* Plain;
    const char* Escaped;
};
inline constexpr TXMLifyReplacer TXMLifyReplacersA[] = {
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"\xC2\xA9", "&#169;"}};
inline constexpr const char* SURLLineBreak = "%0D%0A";
inline constexpr const char* SGUIDMask = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
inline constexpr const char* SGUIDMaskBraced = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
