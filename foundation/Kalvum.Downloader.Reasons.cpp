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

// The length of the line break that starts at `at` (CR, LF, VT, FF, U+0085, U+2028, U+2029), 0
// when none does.
size_t LineBreakAt(std::string_view text, size_t at) {
    const auto byte = [text](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    switch (byte(at)) {
    case '\r':
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case 0xC2:
        return byte(at + 1) == 0x85 ? 2 : 0;
    case 0xE2:
        return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

// The length of the control character that starts at `at`: C0 and DEL one byte, C1 (U+0080 to
// U+009F) its two bytes of UTF-8; 0 for any other character.
size_t ControlAt(std::string_view text, size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x20 || first == 0x7F)
        return 1;
    if (first == 0xC2 && at + 1 < text.size()) {
        const auto second = static_cast<unsigned char>(text[at + 1]);
        return second >= 0x80 && second <= 0x9F ? 2 : 0;
    }
    return 0;
}

// The first line of a plain-text body as words to quote: it ends at the first line break of any
// kind, holds no control characters (a tab stands as a blank), shows direction marks written out
// and has no final stop (the sentence around it has one).
std::string FirstLine(std::string_view body) {
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    const std::string_view head = body.substr(0, 4 * MaxSaid);
    std::string text;
    for (size_t i = 0; i < head.size();) {
        if (const size_t length = LineBreakAt(head, i)) {
            // Blank lines before the first words are skipped.
            if (text.find_first_not_of(' ') != std::string::npos)
                break;
            i += length;
        } else if (const size_t control = ControlAt(head, i)) {
            if (head[i] == '\t')
                text += ' ';
            i += control;
        } else {
            text += head[i++];
        }
    }
    text.erase(0, text.find_first_not_of(' '));
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return CutWithEllipsis(ShowBidiControls(text), MaxSaid);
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
