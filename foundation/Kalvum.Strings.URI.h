#pragma once
// URI scheme prefixes and percent-encoding.

#include <string>
#include <string_view>

inline constexpr const char* SURISchemeHTTP = "http://";
inline constexpr const char* SURISchemeHTTPS = "https://";

// Letters, digits and "-._~": the characters that never need encoding in a URI.
constexpr bool IsURIUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Writes every byte for which `keep` is false as "%" and two upper-case hexadecimal digits;
// text outside ASCII is thereby encoded as its UTF-8 bytes.
template <typename TKeep> std::string PercentEncode(std::string_view text, TKeep keep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            result += ch;
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}
