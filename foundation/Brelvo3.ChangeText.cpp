#include "Brelvo3.ChangeText.h"

#include "Platform.StrUtils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Kept as they are (no attributes, except a link's target).
constexpr std::array<std::string_view, 15> AllowedElements = {
    "p", "br", "b", "strong", "i", "em", "u", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol"};

// Dropped together with everything up to their closing tag: their content is not text to read.
constexpr std::array<std::string_view, 12> HiddenElements = {
    "script",   "style",    "title",  "head",   "textarea", "select",
    "template", "noscript", "iframe", "object", "svg",      "math"};

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of a character reference at `at` ("&amp;", "&#38;", "&#x26;"), or 0 when there is
// none and the ampersand is plain text.
size_t EntityLength(std::string_view text, size_t at) {
    size_t i = at + 1;
    size_t digits = 0;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        while (i < text.size() && digits < 8 && (hex ? IsHexDigit(text[i]) : IsDigit(text[i]))) {
            ++i;
            ++digits;
        }
    } else {
        while (i < text.size() && digits < 32 && (IsLetter(text[i]) || IsDigit(text[i]))) {
            ++i;
            ++digits;
        }
        if (digits > 0 && !IsLetter(text[at + 1]))
            digits = 0;
    }
    return digits > 0 && i < text.size() && text[i] == ';' ? i + 1 - at : 0;
}

// Text for the document: references stay, every other mark-up character is written out.
void AppendText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            const size_t length = EntityLength(text, i);
            if (length > 0) {
                out.append(text.substr(i, length));
                i += length - 1;
            } else {
                out += "&amp;";
            }
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
            // Control characters carry nothing readable.
        } else {
            out += c;
        }
    }
}

struct TTag {
    std::string Name; // lower case
    bool Closing = false;
    std::string Href; // raw value of a link's target
};

// Reads the tag that starts at `at` (text[at] == '<'). Returns the position after it, or npos
// when the tag does not end before the text does.
size_t ReadTag(std::string_view text, size_t at, TTag& tag) {
    size_t i = at + 1;
    if (i < text.size() && text[i] == '/') {
        tag.Closing = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < text.size() && (IsLetter(text[i]) || IsDigit(text[i])))
        ++i;
    tag.Name = LowerCase(text.substr(nameStart, i - nameStart));
    // Attributes: name, optionally "=" and a value, quoted or not.
    while (i < text.size()) {
        while (i < text.size() && (IsSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == '>')
            return i + 1;
        const size_t attrStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' &&
               text[i] != '/')
            ++i;
        const std::string attribute = LowerCase(text.substr(attrStart, i - attrStart));
        if (i == attrStart)
            ++i; // a stray character
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        size_t valueStart = i, valueEnd = i;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i];
            valueStart = i + 1;
            const size_t close = text.find(quote, valueStart);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            valueEnd = close;
            i = close + 1;
        } else {
            while (i < text.size() && !IsSpace(text[i]) && text[i] != '>')
                ++i;
            valueEnd = i;
        }
        if (attribute == "href")
            tag.Href = std::string(text.substr(valueStart, valueEnd - valueStart));
    }
    return std::string_view::npos;
}

// Skips past "</name ...>" of a hidden element, or to the end.
size_t SkipHidden(std::string_view text, size_t at, const std::string& name) {
    for (size_t i = at; (i = text.find("</", i)) != std::string_view::npos; i += 2) {
        if (SameText(text.substr(i + 2, name.size()), name)) {
            const size_t after = i + 2 + name.size();
            if (after >= text.size() || !(IsLetter(text[after]) || IsDigit(text[after]))) {
                const size_t close = text.find('>', after);
                return close == std::string_view::npos ? text.size() : close + 1;
            }
        }
    }
    return text.size();
}

class TFilter {
public:
    std::string Run(std::string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            const size_t lt = text.find('<', i);
            AppendText(FOut, text.substr(i, lt == std::string_view::npos ? lt : lt - i));
            if (lt == std::string_view::npos)
                break;
            i = Markup(text, lt);
        }
        while (!FOpen.empty())
            Close();
        return std::move(FOut);
    }

private:
    // Handles the mark-up at `at` and returns where the text goes on.
    size_t Markup(std::string_view text, size_t at) {
        if (text.substr(at, 4) == "<!--") {
            const size_t end = text.find("-->", at + 4);
            return end == std::string_view::npos ? text.size() : end + 3;
        }
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '!' || next == '?') {
            const size_t end = text.find('>', at);
            return end == std::string_view::npos ? text.size() : end + 1;
        }
        if (!IsLetter(next) && !(next == '/' && at + 2 < text.size() && IsLetter(text[at + 2]))) {
            FOut += "&lt;";
            return at + 1;
        }
        TTag tag;
        const size_t after = ReadTag(text, at, tag);
        if (after == std::string_view::npos)
            return text.size(); // a tag cut off by the end shows nothing
        if (tag.Closing)
            CloseElement(tag.Name);
        else if (std::find(HiddenElements.begin(), HiddenElements.end(), tag.Name) !=
                 HiddenElements.end())
            return SkipHidden(text, after, tag.Name);
        else
            OpenElement(tag);
        return after;
    }

    void OpenElement(const TTag& tag) {
        const bool link = tag.Name == "a";
        const bool list = tag.Name == "li";
        if (!link && !list &&
            std::find(AllowedElements.begin(), AllowedElements.end(), tag.Name) ==
                AllowedElements.end())
            return;
        if (tag.Name == "br") {
            FOut += "<br>";
            return;
        }
        // As browsers read them: an item ends the item before it, a block ends a paragraph.
        if (list)
            CloseInBlock("li");
        else if (tag.Name == "p" || tag.Name == "ul" || tag.Name == "ol" || tag.Name[0] == 'h')
            CloseInBlock("p");
        if (FOpen.size() >= ChangeTextMaxDepth)
            return;
        // A link inside a link would leave the outer one without an end in the view.
        if (link && std::find(FOpen.begin(), FOpen.end(), "a") != FOpen.end())
            return;
        FOut += '<';
        FOut += tag.Name;
        if (link) {
            FOut += " href=\"";
            AppendText(FOut, tag.Href);
            FOut += '"';
        }
        FOut += '>';
        FOpen.push_back(tag.Name);
    }

    // Closes the innermost open element of that name and all inside it; nothing when none is.
    void CloseElement(const std::string& name) {
        const auto it = std::find(FOpen.rbegin(), FOpen.rend(), name);
        if (it == FOpen.rend())
            return;
        const size_t keep = static_cast<size_t>(FOpen.rend() - it) - 1;
        while (FOpen.size() > keep)
            Close();
    }

    // Closes the innermost open `name` when no list or item was opened inside it.
    void CloseInBlock(const std::string& name) {
        for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
            if (*it == name) {
                CloseElement(name);
                return;
            }
            if (*it == "ul" || *it == "ol" || *it == "li")
                return;
        }
    }

    void Close() {
        FOut += "</";
        FOut += FOpen.back();
        FOut += '>';
        FOpen.pop_back();
    }

    std::string FOut;
    std::vector<std::string> FOpen;
};

} // namespace

TChangeText FilterChangeText(std::string_view text) {
    TChangeText result;
    if (text.size() > ChangeTextLimit) {
        size_t length = ChangeTextLimit;
        // Not inside a UTF-8 sequence.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        text = text.substr(0, length);
        result.Cut = true;
    }
    result.Html = TFilter().Run(text);
    return result;
}
