#pragma once
// Lists kept in one text: items separated by commas; items holding blanks, commas or quotes are
// enclosed in double quotes (inner quotes doubled). On reading, blanks separate items too.

#include <string>
#include <vector>

std::vector<std::string> ReadCommaText(const std::string& text);
std::string WriteCommaText(const std::vector<std::string>& items);
