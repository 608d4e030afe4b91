#pragma once
// URI scheme prefixes.

inline constexpr const char* SURISchemeHTTP = "http://";
inline constexpr const char* SURISchemeHTTPS = "https://";
