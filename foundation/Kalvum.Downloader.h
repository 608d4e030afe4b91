#pragma once
// Synchronous download of one URL into a stream.

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

class TCustomDownloader {
public:
    virtual ~TCustomDownloader() = default;
    // HTTP status of the last response; 0 when no (complete) response came.
    uint16_t StatusCode = 0;
    // CR LF "Status: " code CR LF "Content Size: " bytes, or the message of what went wrong.
    std::string StatusText;
    // Sent as the User-Agent header when not empty.
    std::string UserAgent;
    // Appends the body at the stream's current put position. True whenever the exchange ran
    // without an exception, whatever the HTTP status; callers test StatusCode themselves.
    virtual bool Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) = 0;
    static std::unique_ptr<TCustomDownloader>
    CreateInstance(); // UserAgent "Feldrane Downloader/0.1"
};

// The downloader on libcurl. Certificates are checked; redirects are followed to https, and
// from http to http only between loopback hosts, so a redirect never downgrades a request.
class TCurlDownloader : public TCustomDownloader {
public:
    bool Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) override;

    // Whole exchange, redirects included.
    std::chrono::milliseconds Timeout{60000};
};

// Percent-escapes what cannot stand in a URL as it is (blanks, quotes, "%", control characters,
// bytes outside ASCII as their UTF-8 bytes), keeping the characters that give a URL its shape.
std::string EscapeURL(const std::string& URL);
