#pragma once
// Why a download gave no usable answer, in one clause of the user's language ("the connection
// was refused", "the service answered 503"), for the screens to put into their sentence. The
// downloader's StatusText stays the detailed report for the log.

#include "Kalvum.Downloader.h"

#include <cstdint>
#include <string>
#include <string_view>

// What an answer's body looks like, by its first bytes.
enum TAnswerKind {
    akEmpty,     // nothing but blanks
    akJson,      // starts like JSON: an object, an array or a text
    akMarkup,    // starts with "<": a web page or XML
    akPlainText, // readable text
    akBinary     // control characters: neither text nor JSON
};
TAnswerKind AnswerKind(std::string_view body);

// One exchange as the reason needs it; copyable, so it can travel with an answer.
struct TDownloadOutcome {
    int32_t StatusCode = 0; // 0 when no answer came
    TDownloadFailure Failure = dfNone;
    int64_t FailureLimit = 0; // seconds for the time-outs, bytes for dfTooLarge
    TAnswerKind Body = akEmpty;
    // A plain-text body's first line, cut short: the service's own words (such as the notice
    // that an interface was discontinued); empty for any other body.
    std::string Said;
};
TDownloadOutcome DownloadOutcome(const TCustomDownloader& downloader, std::string_view body);

// A clause, without a final stop, that starts in lower case in English. Without an answer it
// says what the network did; for an HTTP status outside 2xx it names the status; for a 2xx
// answer (which the caller could not read) it says what came instead of the data. The service's
// own words follow in quotes when it sent some.
std::string DownloadFailureReason(const TDownloadOutcome& outcome);

// The downloader's StatusText (or any report of several lines) on one line for the log, its
// lines joined by "; ".
std::string DownloadReportLine(std::string_view report);
