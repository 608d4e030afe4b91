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
// The value of a hexadecimal digit of either case, -1 for any other character.
int HexDigit(char c);
