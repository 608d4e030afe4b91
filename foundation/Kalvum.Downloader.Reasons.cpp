#include "Kalvum.Downloader.Reasons.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.StrUtils.h"

namespace {

#define REASON_RS(name, text)                                                                      \
    const TResourceString& name() {                                                                \
        static const TResourceString& s =                                                          \
            ResourceString("Kalvum.Downloader.Reasons." #name, text);                              \
        return s;                                                                                  \
    }

REASON_RS(rsHostNotFound, "the service's address was not found")
REASON_RS(rsRefused, "the connection was refused")
REASON_RS(rsUnreachable, "the service could not be reached")
REASON_RS(rsConnectTimedOut, "the service did not take the connection within %0:d s")
REASON_RS(rsStalled, "the service sent no data for %0:d s")
REASON_RS(rsTimedOut, "the answer was not complete after %0:d s")
REASON_RS(rsUntrusted, "the service's certificate is not trusted")
REASON_RS(rsTls, "no secure connection to the service could be made")
REASON_RS(rsConnectionLost, "the connection broke off before the answer was complete")
REASON_RS(rsTooLarge, "the answer was larger than %0:d MB")
REASON_RS(rsAborted, "the request was stopped")
REASON_RS(rsUndecodable, "the answer could not be unpacked")
REASON_RS(rsNoClient, "the program's HTTP client library (libcurl) could not be loaded")
REASON_RS(rsNoAnswer, "no answer came from the service")
REASON_RS(rsStatus, "the service answered %0:d")
REASON_RS(rsStatusSaid, "the service answered %0:d: \u201c%1:s\u201d")
REASON_RS(rsEmptyAnswer, "the service sent an empty answer")
REASON_RS(rsPlainTextAnswer,
          "the service sent plain text where data was expected: \u201c%0:s\u201d")
REASON_RS(rsMarkupAnswer, "the service sent a web page where data was expected")
REASON_RS(rsUnreadableData, "the service's data could not be read")

#undef REASON_RS

constexpr size_t MaxSaid = 200;

// One character decoded from UTF-8 at `text[at]`. A byte sequence that is not well-formed
// UTF-8 reads as U+FFFD over its longest valid-looking start (at least one byte), so it never
// merges with the bytes around it.
char32_t DecodeAt(std::string_view text, size_t at, size_t& length) {
    const auto byte = [text](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char first = byte(at);
    length = 1;
    if (first < 0x80)
        return first;
    size_t count;
    unsigned char low = 0x80, high = 0xBF;
    char32_t code;
    if (first >= 0xC2 && first <= 0xDF) {
        count = 1;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        count = 2;
        code = first & 0x0F;
        if (first == 0xE0)
            low = 0xA0; // no overlong forms
        else if (first == 0xED)
            high = 0x9F; // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        count = 3;
        code = first & 0x07;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0xFFFD;
    }
    for (size_t k = 1; k <= count; ++k) {
        const unsigned char next = byte(at + k);
        if (at + k >= text.size() || next < low || next > high) {
            length = k;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    length = count + 1;
    return code;
}

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsLineBreak(char32_t code) {
    return code == '\r' || code == '\n' || code == '\v' || code == '\f' || code == 0x85 ||
           code == 0x2028 || code == 0x2029;
}

// C0, DEL and C1.
bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// At most `maxBytes` of `text`, cut before a whole character and never inside a direction mark
// written out ("<U+202E>"), followed by "\u2026" when anything was cut.
std::string CutShown(const std::string& text, size_t maxBytes) {
    std::string cut = CutWithEllipsis(text, maxBytes);
    if (cut.size() == text.size())
        return cut;
    const size_t kept = cut.size() - std::string_view("\u2026").size();
    const size_t mark = text.rfind("<U+", kept);
    if (mark != std::string::npos && mark + 8 > kept && text.compare(mark, 3, "<U+") == 0 &&
        mark + 8 <= text.size() && text[mark + 7] == '>')
        cut = text.substr(0, mark) + "\u2026";
    return cut;
}

// The first line of a plain-text body as words to quote: decoded first, so no two bytes on
// either side of something dropped can join into a character; it ends at the first line break
// of any kind, holds no control characters (a tab stands as a blank), shows direction marks
// written out and has no final stop (the sentence around it has one). Always valid UTF-8.
std::string FirstLine(std::string_view body) {
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    const std::string_view head = body.substr(0, 4 * MaxSaid);
    std::string text;
    for (size_t i = 0, length = 0; i < head.size(); i += length) {
        const char32_t code = DecodeAt(head, i, length);
        // A character that the cut of the head split is not a fault of the body.
        if (code == 0xFFFD && i + length == head.size() && head.size() < body.size())
            break;
        if (IsLineBreak(code)) {
            // Blank lines before the first words are skipped.
            if (text.find_first_not_of(' ') != std::string::npos)
                break;
        } else if (code == '\t') {
            text += ' ';
        } else if (!IsControl(code)) {
            AppendUtf8(text, code);
        }
    }
    text.erase(0, text.find_first_not_of(' '));
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return CutShown(ShowBidiControls(text), MaxSaid);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

} // namespace

TAnswerKind AnswerKind(std::string_view body) {
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    size_t start = 0;
    while (start < body.size() && IsBlank(body[start]))
        ++start;
    if (start == body.size())
        return akEmpty;
    const char first = body[start];
    if (first == '{' || first == '[' || first == '"')
        return akJson;
    if (first == '<')
        return akMarkup;
    // The start tells enough; a long body is not scanned.
    const std::string_view head = body.substr(start, 512);
    for (char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !IsBlank(c)) || byte == 0x7F)
            return akBinary;
    }
    return akPlainText;
}

TDownloadOutcome DownloadOutcome(const TCustomDownloader& downloader, std::string_view body) {
    TDownloadOutcome outcome{
        downloader.StatusCode, downloader.Failure, downloader.FailureLimit, AnswerKind(body), {}};
    if (outcome.Body == akPlainText)
        outcome.Said = FirstLine(body);
    return outcome;
}

std::string DownloadFailureReason(const TDownloadOutcome& outcome) {
    switch (outcome.Failure) {
    case dfNone:
        break;
    case dfHostNotFound:
        return rsHostNotFound().Text();
    case dfRefused:
        return rsRefused().Text();
    case dfUnreachable:
        return rsUnreachable().Text();
    case dfConnectTimedOut:
        return FormatResourceString(rsConnectTimedOut(), {outcome.FailureLimit});
    case dfStalled:
        return FormatResourceString(rsStalled(), {outcome.FailureLimit});
    case dfTimedOut:
        return FormatResourceString(rsTimedOut(), {outcome.FailureLimit});
    case dfTls:
        return rsTls().Text();
    case dfUntrusted:
        return rsUntrusted().Text();
    case dfConnectionLost:
        return rsConnectionLost().Text();
    case dfTooLarge:
        return FormatResourceString(rsTooLarge(), {(outcome.FailureLimit + (1 << 20) - 1) >> 20});
    case dfAborted:
        return rsAborted().Text();
    case dfUndecodable:
        return rsUndecodable().Text();
    case dfNoClient:
        return rsNoClient().Text();
    case dfOther:
        return rsNoAnswer().Text();
    }
    if (outcome.StatusCode == 0)
        return rsNoAnswer().Text();
    if (outcome.StatusCode < 200 || outcome.StatusCode >= 300)
        return outcome.Said.empty()
                   ? FormatResourceString(rsStatus(), {outcome.StatusCode})
                   : FormatResourceString(rsStatusSaid(), {outcome.StatusCode, outcome.Said});
    switch (outcome.Body) {
    case akEmpty:
        return rsEmptyAnswer().Text();
    case akPlainText:
        // Nothing readable left to quote: no empty quotes.
        if (outcome.Said.empty())
            break;
        return FormatResourceString(rsPlainTextAnswer(), {outcome.Said});
    case akMarkup:
        return rsMarkupAnswer().Text();
    case akJson:
    case akBinary:
        break;
    }
    return rsUnreadableData().Text();
}

std::string DownloadReportLine(std::string_view report) {
    std::string line;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = report.size();
        if (end > start)
            line.append(line.empty() ? "" : "; ").append(report.substr(start, end - start));
        start = end + 1;
    }
    return line;
}
