// libFuzzer target: the change-text filter must end on any bytes with well-formed output of the
// allowed elements only, nested no deeper than its bound, that filtering again leaves as it is.

#include "Brelvo3.ChangeText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckWellFormed(const std::string& html) {
    static const std::vector<std::string_view> allowed = {"p",  "br", "b",  "strong", "i",  "em",
                                                          "u",  "h1", "h2", "h3",     "h4", "h5",
                                                          "h6", "ul", "ol", "li",     "a"};
    std::vector<std::string> open;
    for (size_t i = 0; (i = html.find('<', i)) != std::string::npos;) {
        const size_t end = html.find('>', i);
        Check(end != std::string::npos);
        const bool closing = html[i + 1] == '/';
        const size_t nameStart = i + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < end && html[nameEnd] != ' ')
            ++nameEnd;
        const std::string name = html.substr(nameStart, nameEnd - nameStart);
        bool known = false;
        for (std::string_view a : allowed)
            known = known || a == name;
        Check(known);
        // Only a link carries an attribute, and its value has no quote or angle bracket.
        Check(nameEnd == end || (name == "a" && html.compare(nameEnd, 7, " href=\"") == 0 &&
                                 html.find('"', nameEnd + 7) == end - 1));
        if (closing) {
            Check(!open.empty() && open.back() == name);
            open.pop_back();
        } else if (name != "br") {
            open.push_back(name);
            Check(open.size() <= ChangeTextMaxDepth);
        }
        i = end + 1;
    }
    Check(open.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TChangeText filtered = FilterChangeText(text);
    Check(filtered.Cut == (size > ChangeTextLimit));
    CheckWellFormed(filtered.Html);
    if (filtered.Html.size() <= ChangeTextLimit)
        Check(FilterChangeText(filtered.Html).Html == filtered.Html);
    return 0;
}
