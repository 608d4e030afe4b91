#pragma once
// Text helpers shared by every layer. Case rules are ASCII: names in the program's files and
// keys compare that way whatever the user's locale.

#include <string>
#include <string_view>

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// Without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);
// For display: the bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) written out as "<U+202E>", so a name from outside cannot reorder what is shown.
std::string ShowBidiControls(std::string_view text);
// At most `maxBytes` bytes of UTF-8 text, cut before a whole character and followed by "\u2026"
// when anything was cut.
std::string CutWithEllipsis(std::string_view text, size_t maxBytes);
// The value of a hexadecimal digit of either case, -1 for any other character.
int HexDigit(char c);
