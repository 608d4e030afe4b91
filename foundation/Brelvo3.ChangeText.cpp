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

// Whether the text lays itself out with mark-up (paragraphs, breaks, lists, headings, or the
// blocks of a page); if not, its own line breaks do.
bool HasBlockMarkup(std::string_view text) {
    static constexpr std::string_view Blocks[] = {"p",  "br", "ul", "ol", "li",  "h1",    "h2",
                                                  "h3", "h4", "h5", "h6", "div", "table", "pre"};
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        size_t start = i + 1;
        if (start < text.size() && text[start] == '/')
            ++start;
        size_t end = start;
        while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end])))
            ++end;
        const std::string name = LowerCase(text.substr(start, end - start));
        if (std::find(std::begin(Blocks), std::end(Blocks), name) != std::end(Blocks))
            return true;
    }
    return false;
}

// A list item's line: "- ", "* ", "+ " or "\u2022 " before it makes a bullet, "1. " or "1) "
// a number. Returns the item's text, or npos when the line is none.
size_t ListItemStart(std::string_view line, bool& ordered) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const std::string_view rest = line.substr(i);
    ordered = false;
    for (std::string_view bullet : {"- ", "* ", "+ ", "\xE2\x80\xA2 "})
        if (rest.substr(0, bullet.size()) == bullet)
            return i + bullet.size();
    size_t digits = 0;
    while (digits < rest.size() && digits < 4 && IsDigit(rest[digits]))
        ++digits;
    if (digits > 0 && digits + 1 < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
        rest[digits + 1] == ' ') {
        ordered = true;
        return i + digits + 2;
    }
    return std::string_view::npos;
}

// A text laid out by its lines, in mark-up: a blank line ends a paragraph, a line break stays
// one, bulleted and numbered lines make lists (an indented line goes on with the item). The
// lines themselves stay as they are, for the filter to read.
std::string LinesToMarkup(std::string_view text) {
    std::string out;
    enum { None, Paragraph, Bullets, Numbers } block = None;
    bool itemOpen = false;
    auto close = [&] {
        if (block == Paragraph)
            out += "</p>";
        if (itemOpen)
            out += "</li>";
        if (block == Bullets)
            out += "</ul>";
        else if (block == Numbers)
            out += "</ol>";
        block = None;
        itemOpen = false;
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        if (line.find_first_not_of(" \t\f") == std::string_view::npos) {
            close();
            continue;
        }
        bool ordered = false;
        const size_t item = ListItemStart(line, ordered);
        if (item != std::string_view::npos) {
            const auto kind = ordered ? Numbers : Bullets;
            if (block != kind) {
                close();
                out += ordered ? "<ol>" : "<ul>";
                block = kind;
            } else {
                out += "</li>";
            }
            out += "<li>";
            out.append(line.substr(item));
            itemOpen = true;
        } else if ((block == Bullets || block == Numbers) && (line[0] == ' ' || line[0] == '\t')) {
            // The indentation only said whose line it is.
            out += "<br>";
            out.append(line.substr(line.find_first_not_of(" \t")));
        } else if (block == Paragraph) {
            out += "<br>";
            out.append(line);
        } else {
            close();
            out += "<p>";
            out.append(line);
            block = Paragraph;
        }
    }
    close();
    return out;
}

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
    // A plain change text of several lines keeps its paragraphs, breaks and lists.
    const std::string_view trimmed = text.substr(0, text.find_last_not_of(" \t\r\n\f") + 1);
    if (trimmed.find_first_of("\r\n") != std::string_view::npos && !HasBlockMarkup(text))
        result.Html = TFilter().Run(LinesToMarkup(text));
    else
        result.Html = TFilter().Run(text);
    return result;
}
