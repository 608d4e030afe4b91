/*
 * Compares dotted version strings by cutting each at its first blank, splitting the rest at points
 * and comparing the parts pairwise as 32-bit integers, clamping the 64-bit difference back into 32
 * bits. FDLPos gives the 1-based character position used for the cut.
 */
#include "Kalvum.Strings.Base.h"

#include <charconv>
#include <vector>

namespace {

std::string CutAtBlank(const std::string& s) {
    const size_t blank = FDLPos(' ', s);
    // FDLPos is 1-based, so "3.1 beta" has its blank at 4 and keeps the first 3 characters, "3.1";
    // a leading blank leaves an empty string.
    return blank > 0 ? s.substr(0, blank - 1) : s;
}

std::vector<std::string> SplitAtPoints(const std::string& s) {
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t point = s.find('.', start);
        // Empty parts are kept: "3..1" gives "3", "", "1" and "3." gives "3", "".
        parts.push_back(s.substr(start, point == std::string::npos ? point : point - start));
        if (point == std::string::npos)
            return parts;
        start = point + 1;
    }
}

// A part that is not a 32-bit decimal integer counts 0.
int64_t PartValue(const std::string& part) {
    int32_t value = 0;
    const char* first = part.data();
    const char* last = first + part.size();
    if (first != last && *first == '+')
        ++first;
    // "-5" reads as -5, "+5" as 5; "3a", "+" and a value past the 32-bit range all give 0.
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last)
        return 0;
    return value;
}

} // namespace

int32_t CompareVersions(const std::string& a, const std::string& b) {
    const std::vector<std::string> partsA = SplitAtPoints(CutAtBlank(a));
    const std::vector<std::string> partsB = SplitAtPoints(CutAtBlank(b));
    int64_t result = 0;
    // Stops at the first differing pair: "3.10" against "3.9" gives 10 - 9 = 1.
    for (size_t i = 0; i < partsA.size() && i < partsB.size() && result == 0; ++i)
        result = PartValue(partsA[i]) - PartValue(partsB[i]);
    // Two 32-bit values can differ by more than 32 bits hold; keep the sign.
    if (result > INT32_MAX)
        return INT32_MAX;
    if (result < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(result);
}

size_t FDLPos(char ch, const std::string& s) {
    const size_t position = s.find(ch);
    // 0 doubles as "not found", so a match at index 0 is reported as 1.
    return position == std::string::npos ? 0 : position + 1;
}
