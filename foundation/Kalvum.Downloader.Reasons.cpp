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

// The first line of a plain-text body as words to quote: no control characters, direction
// marks written out, no final stop (the sentence around it has one).
std::string FirstLine(std::string_view body) {
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    std::string_view line = body.substr(0, 4 * MaxSaid);
    const size_t start = line.find_first_not_of(" \t\r\n\f");
    if (start == std::string_view::npos)
        return {};
    line.remove_prefix(start);
    line = line.substr(0, line.find_first_of("\r\n"));
    std::string text(line);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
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
