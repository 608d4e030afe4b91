#pragma once
// Synchronous download of one URL into a stream.
//
// On the main thread a request keeps the window alive: while it runs, window messages without
// user input are handled (the GUI's message hook), so paints and timers go on and no click or
// key acts before the answer is in. Requests on the main thread run one at a time; one started
// from a message handled meanwhile waits for the one under way. Other threads simply block.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

// Why an exchange ended without a (complete) answer.
enum TDownloadFailure {
    dfNone,            // an answer came (whatever its status), or nothing was tried
    dfHostNotFound,    // the host name did not resolve
    dfRefused,         // the host refused the connection
    dfUnreachable,     // no route to the host, or the connection failed otherwise
    dfConnectTimedOut, // no connection within the connect limit
    dfStalled,         // nothing arrived for the stall limit
    dfTimedOut,        // the whole exchange took longer than its limit
    dfTls,             // the secure connection could not be set up
    dfUntrusted,       // the service's certificate was not trusted
    dfConnectionLost,  // the connection broke off before the answer was complete
    dfTooLarge,        // the answer was larger than the limit
    dfAborted,         // the caller's abort flag ended it
    dfUndecodable,     // the answer could not be decompressed
    dfNoClient,        // the HTTP client library could not be loaded
    dfOther            // anything else, an exception included
};

// Spare bytes a downloaded body keeps beyond its end, so a reader that needs padding (the JSON
// parser) can work on it in place.
inline constexpr size_t DownloadBodySlack = 64;

class TCustomDownloader {
public:
    virtual ~TCustomDownloader() = default;
    // HTTP status of the last response; 0 when no (complete) response came.
    uint16_t StatusCode = 0;
    // CR LF "Status: " code CR LF "Content Size: " bytes; when the exchange failed, a third
    // line says why (refused, time-out, TLS, host name, size limit). An exception's message is
    // appended as it is.
    std::string StatusText;
    // The same for code that decides by it (Kalvum.Downloader.Reasons words it for the user);
    // with a limit's seconds for the time-outs and the size limit in bytes for dfTooLarge.
    TDownloadFailure Failure = dfNone;
    int64_t FailureLimit = 0;
    // Sent as the User-Agent header when not empty.
    std::string UserAgent;
    // Borrowed; when set, the request ends within about 50 ms of it turning true, as a failed
    // exchange (status 0, "Aborted."). For requests on worker threads that must stop at once.
    const std::atomic<bool>* Abort = nullptr;
    // Seconds the last answer asked to wait before the next request (its Retry-After), else 0.
    int64_t RetryAfter = 0;
    // Appends the body at the stream's current put position. True whenever the exchange ran
    // without an exception, whatever the HTTP status; callers test StatusCode themselves.
    virtual bool Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) = 0;
    // The same with the body put into `Body` (its old content replaced), without a copy in
    // between; `Body` keeps DownloadBodySlack spare bytes of capacity.
    virtual bool Download(const std::string& URL, std::string& Body, bool URLIsEncoded) = 0;
    static std::unique_ptr<TCustomDownloader>
    CreateInstance(); // UserAgent "Feldrane Downloader/0.1"
};

// The downloader on libcurl. Certificates are checked; redirects are followed to https, and
// from http to http only between loopback hosts, so a redirect never downgrades a request.
class TCurlDownloader : public TCustomDownloader {
public:
    using TCustomDownloader::Download;
    bool Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) override;
    bool Download(const std::string& URL, std::string& Body, bool URLIsEncoded) override;

    // Time to set up the connection (TLS included).
    std::chrono::milliseconds ConnectTimeout{30000};
    // No byte received for this long ends the request.
    std::chrono::milliseconds StallTimeout{30000};
    // Whole exchange, redirects included: a cap for a link that trickles but never ends.
    std::chrono::milliseconds Timeout{600000};
    // Largest body accepted, counted after decompression; a larger answer is refused.
    size_t MaxBodySize = 64 * 1024 * 1024;
};

// Tests only (no option, switch or setting of the program calls it): trust the certificates of
// this PEM file instead of the system's, so a local HTTPS service with a certificate made for
// the test is accepted; an empty name goes back to the system's. Verification stays on.
void SetDownloaderTestCertificateAuthority(const std::string& CAFile);

// Percent-escapes what cannot stand in a URL as it is (blanks, quotes, "%", control characters,
// bytes outside ASCII as their UTF-8 bytes), keeping the characters that give a URL its shape.
std::string EscapeURL(const std::string& URL);

// Whether a URL's host (as libcurl gives it: lower case, IPv6 in brackets) is this machine:
// "localhost", an address in 127.0.0.0/8, ::1 or ::ffff:127.x.y.z. Compared as parsed
// addresses, so a name like "127.example" is not loopback.
bool IsLoopbackHost(const std::string& Host);

// Main thread only: whether a request of this thread is under way, and driving those requests
// while handling window messages for about `Wait`. Lets a caller that must wait for the request
// under way (a request started from a window message) keep it going.
bool MainThreadDownloadUnderWay();
void ProcessMainThreadDownloads(std::chrono::milliseconds Wait);
