#include "Kalvum.Downloader.h"

#include "Kalvum.Strings.URI.h"
#include "Platform.Exceptions.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

constexpr int MaxRedirects = 10;

void InitializeCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw EInOutError("Unable to initialise the HTTP client");
    });
}

struct TCurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TCurlEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TCurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// Scheme and host of an absolute URL, lower case as libcurl normalises them.
struct TUrlParts {
    std::string Scheme, Host;
};

bool TryParseUrl(const std::string& url, TUrlParts& parts, std::string* error = nullptr) {
    std::unique_ptr<CURLU, TCurlUrlDeleter> handle(curl_url());
    if (!handle)
        throw std::bad_alloc();
    const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        if (error)
            *error = curl_url_strerror(rc);
        return false;
    }
    auto part = [&](CURLUPart which, std::string& out) {
        char* raw = nullptr;
        if (curl_url_get(handle.get(), which, &raw, 0) != CURLUE_OK)
            return false;
        std::unique_ptr<char, TCurlStringDeleter> owned(raw);
        out = raw;
        return true;
    };
    if (!part(CURLUPART_SCHEME, parts.Scheme) || !part(CURLUPART_HOST, parts.Host)) {
        if (error)
            *error = "no scheme or host";
        return false;
    }
    return true;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// https anywhere; plain http only from one loopback service to another (a local test service).
bool RedirectAllowed(const TUrlParts& from, const std::string& target) {
    TUrlParts to;
    if (!TryParseUrl(target, to))
        return false;
    if (to.Scheme == "https")
        return true;
    return to.Scheme == "http" && from.Scheme == "http" && IsLoopbackHost(from.Host) &&
           IsLoopbackHost(to.Host);
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    try {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    } catch (...) {
        return 0; // libcurl ends the transfer with a write error
    }
}

void SetOption(CURL* curl, CURLoption option, auto value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK)
        throw EInOutError("Unable to configure the HTTP client");
}

// Runs the request and its allowed redirects. A failed transfer leaves status 0 and no body:
// a truncated answer is never handed on as if it were complete.
void Fetch(const std::string& url, const TCurlDownloader& downloader, long& status,
           std::string& body) {
    status = 0;
    body.clear();
    TUrlParts parts;
    std::string error;
    if (!TryParseUrl(url, parts, &error))
        throw EConvertError("Invalid URL: " + error);
    if (parts.Scheme != "http" && parts.Scheme != "https")
        throw EConvertError("Unsupported URL scheme: " + parts.Scheme);

    std::unique_ptr<CURL, TCurlEasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw EInOutError("Unable to create an HTTP request");
    CURL* c = curl.get();
    SetOption(c, CURLOPT_NOSIGNAL, 1L);
    SetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(c, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(c, CURLOPT_HTTPGET, 1L);
    SetOption(c, CURLOPT_ACCEPT_ENCODING, "");
    SetOption(c, CURLOPT_TIMEOUT_MS, static_cast<long>(downloader.Timeout.count()));
    if (!downloader.UserAgent.empty())
        SetOption(c, CURLOPT_USERAGENT, downloader.UserAgent.c_str());
    SetOption(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    SetOption(c, CURLOPT_WRITEDATA, static_cast<void*>(&body));

    std::string current = url;
    for (int hop = 0;; ++hop) {
        body.clear();
        SetOption(c, CURLOPT_URL, current.c_str());
        if (curl_easy_perform(c) != CURLE_OK) {
            status = 0;
            body.clear();
            return;
        }
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (status / 100 != 3 || !location || hop >= MaxRedirects ||
            !RedirectAllowed(parts, location))
            return;
        current = location;
        TryParseUrl(current, parts);
    }
}

} // namespace

std::unique_ptr<TCustomDownloader> TCustomDownloader::CreateInstance() {
    auto downloader = std::make_unique<TCurlDownloader>();
    downloader->UserAgent = "Feldrane Downloader/0.1";
    return downloader;
}

bool TCurlDownloader::Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) {
    StatusCode = 0;
    StatusText.clear();
    try {
        InitializeCurl();
        long status = 0;
        std::string body;
        Fetch(URLIsEncoded ? URL : EscapeURL(URL), *this, status, body);
        StatusCode = static_cast<uint16_t>(status);
        StatusText += "\r\nStatus: " + std::to_string(StatusCode);
        StatusText += "\r\nContent Size: " + std::to_string(body.size());
        Stream.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!Stream)
            throw EInOutError("Unable to write the downloaded data");
        return true;
    } catch (const std::exception& e) {
        StatusText += e.what();
        return false;
    }
}

std::string EscapeURL(const std::string& URL) {
    return PercentEncode(URL, [](unsigned char c) {
        return c != 0 && (IsURIUnreserved(c) || std::strchr(":/?#[]@!$&'()*+,;=", c));
    });
}
