#include "Kalvum.Downloader.h"
#include "Kalvum.Downloader.Curl.h"

#include "Kalvum.Strings.URI.h"
#include "Platform.Exceptions.h"
#include "Platform.MainThread.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int MaxRedirects = 10;
// How long the main thread waits for the network before it looks at window messages again.
constexpr std::chrono::milliseconds MessageInterval(10);
// How often an abortable request on a worker looks at its abort flag.
constexpr std::chrono::milliseconds AbortInterval(20);

// Guarded: the update check downloads on a worker thread.
std::mutex GTestCALock;
std::string GTestCAFile;

std::string TestCertificateAuthority() {
    std::lock_guard guard(GTestCALock);
    return GTestCAFile;
}

void InitializeCurl() {
    if (const std::string& error = CurlLibraryError(); !error.empty())
        throw EInOutError("The HTTP client library could not be loaded: " + error);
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

// One request hop; the curl callbacks work on it.
struct TTransfer {
    CURL* Curl = nullptr;
    std::string* Body = nullptr;
    size_t Limit = 0;
    std::chrono::milliseconds Stall{0};
    TClock::time_point LastActivity;
    curl_off_t LastBytes = -1;
    const std::atomic<bool>* Abort = nullptr;
    bool TooLarge = false;
    bool Stalled = false;
    bool Aborted = false;

    bool AbortRequested() const { return Abort && Abort->load(); }

    void Restart() {
        Body->clear();
        LastActivity = TClock::now();
        LastBytes = -1;
        TooLarge = Stalled = Aborted = false;
    }
};

// Grows the body ahead of the data: to the announced size when there is one (capped at the
// limit), else by half, and always with the spare bytes for a parser's padding.
void ReserveFor(TTransfer& transfer, size_t incoming) {
    std::string& body = *transfer.Body;
    const size_t needed = body.size() + incoming;
    if (body.capacity() >= needed + DownloadBodySlack)
        return;
    size_t wanted = std::max(needed, body.size() + body.size() / 2);
    curl_off_t announced = -1;
    if (body.empty() &&
        curl_easy_getinfo(transfer.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0)
        wanted = std::max(needed, static_cast<size_t>(announced));
    body.reserve(std::min(wanted, transfer.Limit) + DownloadBodySlack);
}

size_t WriteBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    transfer.LastActivity = TClock::now();
    if (bytes > transfer.Limit - transfer.Body->size()) {
        transfer.TooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        ReserveFor(transfer, bytes);
        transfer.Body->append(data, bytes);
        return bytes;
    } catch (...) {
        return CURL_WRITEFUNC_ERROR; // libcurl ends the transfer with a write error
    }
}

size_t SeeHeader(char*, size_t size, size_t count, void* context) {
    static_cast<TTransfer*>(context)->LastActivity = TClock::now();
    return size * count;
}

// Called by libcurl about once a second even when nothing arrives: ends a transfer that has
// received nothing for the stall time.
int WatchProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& transfer = *static_cast<TTransfer*>(context);
    if (transfer.AbortRequested()) {
        transfer.Aborted = true;
        return 1;
    }
    const TClock::time_point now = TClock::now();
    if (received + sent != transfer.LastBytes) {
        transfer.LastBytes = received + sent;
        transfer.LastActivity = now;
        return 0;
    }
    if (now - transfer.LastActivity >= transfer.Stall) {
        transfer.Stalled = true;
        return 1;
    }
    return 0;
}

void SetOption(CURL* curl, CURLoption option, auto value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK)
        throw EInOutError("Unable to configure the HTTP client");
}

std::string Seconds(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

int64_t WholeSeconds(std::chrono::milliseconds duration) {
    return (duration.count() + 999) / 1000;
}

// Why a transfer ended without a complete answer: its kind (with the limit that ran out) on
// the downloader, and in words for the log.
std::string FailureReason(CURLcode code, const char* detail, const TTransfer& transfer,
                          TCurlDownloader& downloader) {
    downloader.FailureLimit = 0;
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        downloader.Failure = dfTooLarge;
        downloader.FailureLimit = static_cast<int64_t>(downloader.MaxBodySize);
        return "The answer is larger than the limit of " + std::to_string(downloader.MaxBodySize) +
               " bytes.";
    }
    if (transfer.Aborted) {
        downloader.Failure = dfAborted;
        return "Aborted.";
    }
    if (transfer.Stalled) {
        downloader.Failure = dfStalled;
        downloader.FailureLimit = WholeSeconds(downloader.StallTimeout);
        return "No data arrived for " + Seconds(downloader.StallTimeout) + ".";
    }
    std::string what;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        downloader.Failure = dfHostNotFound;
        what = "Host name not found";
        break;
    case CURLE_COULDNT_CONNECT: {
        long error = 0;
        curl_easy_getinfo(transfer.Curl, CURLINFO_OS_ERRNO, &error);
        downloader.Failure = error == ECONNREFUSED ? dfRefused : dfUnreachable;
        what = "Connection refused or host unreachable";
        break;
    }
    case CURLE_OPERATION_TIMEDOUT: {
        // Before the connection stood, the connect limit ran out; after, the overall one.
        curl_off_t connected = 0;
        curl_easy_getinfo(transfer.Curl, CURLINFO_CONNECT_TIME_T, &connected);
        downloader.Failure = connected > 0 ? dfTimedOut : dfConnectTimedOut;
        downloader.FailureLimit =
            WholeSeconds(connected > 0 ? downloader.Timeout : downloader.ConnectTimeout);
        what = "Timed out";
        break;
    }
    case CURLE_PEER_FAILED_VERIFICATION:
        downloader.Failure = dfUntrusted;
        what = "Secure connection (TLS) failed";
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        downloader.Failure = dfTls;
        what = "Secure connection (TLS) failed";
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        downloader.Failure = dfConnectionLost;
        what = "Connection lost before the answer was complete";
        break;
    case CURLE_BAD_CONTENT_ENCODING:
        downloader.Failure = dfUndecodable;
        what = "The answer could not be decompressed";
        break;
    default:
        downloader.Failure = dfOther;
        what = curl_easy_strerror(code);
        break;
    }
    return detail && *detail ? what + ": " + detail : what + ".";
}

// Requests of the main thread share one multi handle, so a request that waits for another
// can keep that one going. Used on the main thread only.
struct TMainThreadTransfers {
    CURLM* Multi = nullptr;
    int UnderWay = 0;
};

// The result of one main-thread transfer, found again through the handle's private pointer.
struct TMainThreadResult {
    bool Done = false;
    CURLcode Code = CURLE_OK;
};

// Never freed: the handle may be in use until the process ends.
TMainThreadTransfers& MainThreadTransfers() {
    static auto* transfers = new TMainThreadTransfers;
    return *transfers;
}

void CollectFinished(TMainThreadTransfers& transfers) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(transfers.Multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* result = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &result);
        if (result && !static_cast<TMainThreadResult*>(result)->Done) {
            static_cast<TMainThreadResult*>(result)->Done = true;
            static_cast<TMainThreadResult*>(result)->Code = message->data.result;
            --transfers.UnderWay;
        }
    }
}

// Moves the transfers on, waiting up to `wait` for the network.
void DriveTransfers(TMainThreadTransfers& transfers, std::chrono::milliseconds wait) {
    int running = 0;
    curl_multi_perform(transfers.Multi, &running);
    CollectFinished(transfers);
    if (transfers.UnderWay == 0)
        return;
    curl_multi_poll(transfers.Multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    curl_multi_perform(transfers.Multi, &running);
    CollectFinished(transfers);
}

// Runs one transfer on the main thread, handling window messages until it has ended.
CURLcode PerformOnMainThread(CURL* curl) {
    TMainThreadTransfers& transfers = MainThreadTransfers();
    if (!transfers.Multi && !(transfers.Multi = curl_multi_init()))
        throw EInOutError("Unable to create an HTTP request");
    // A request started from a message handled during another one's transfer goes second.
    while (transfers.UnderWay > 0) {
        ProcessMessages();
        DriveTransfers(transfers, MessageInterval);
    }
    TMainThreadResult result;
    SetOption(curl, CURLOPT_PRIVATE, static_cast<void*>(&result));
    if (curl_multi_add_handle(transfers.Multi, curl) != CURLM_OK)
        throw EInOutError("Unable to start an HTTP request");
    ++transfers.UnderWay;
    struct TRemove {
        TMainThreadTransfers& Transfers;
        CURL* Curl;
        TMainThreadResult& Result;
        ~TRemove() {
            if (!Result.Done)
                --Transfers.UnderWay;
            curl_multi_remove_handle(Transfers.Multi, Curl);
            curl_easy_setopt(Curl, CURLOPT_PRIVATE, nullptr);
        }
    } remove{transfers, curl, result};
    for (;;) {
        DriveTransfers(transfers, MessageInterval);
        if (result.Done)
            return result.Code;
        ProcessMessages();
        if (result.Done) // finished by a request started from a message
            return result.Code;
    }
}

// A worker's request ends soon after its abort flag is set.
CURLcode PerformAbortable(CURL* curl, TTransfer& transfer) {
    const std::optional<CURLcode> result =
        PerformUntilStopped(curl, [&transfer] { return transfer.AbortRequested(); }, AbortInterval);
    if (result)
        return *result;
    transfer.Aborted = true;
    return CURLE_ABORTED_BY_CALLBACK;
}

CURLcode Perform(CURL* curl, TTransfer& transfer) {
    if (IsMainThread())
        return PerformOnMainThread(curl);
    return transfer.Abort ? PerformAbortable(curl, transfer) : curl_easy_perform(curl);
}

// Runs the request and its allowed redirects. A failed transfer leaves status 0, no body and
// the reason in `failure`: a truncated answer is never handed on as if it were complete.
void Fetch(const std::string& url, TCurlDownloader& downloader, long& status, std::string& body,
           std::string& failure) {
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
    TTransfer transfer;
    transfer.Curl = c;
    transfer.Body = &body;
    transfer.Limit = downloader.MaxBodySize;
    transfer.Stall = downloader.StallTimeout;
    transfer.Abort = downloader.Abort;
    char detail[CURL_ERROR_SIZE] = {};
    SetOption(c, CURLOPT_NOSIGNAL, 1L);
    SetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Each download stands alone: no connection stays open in the shared handle afterwards.
    SetOption(c, CURLOPT_FORBID_REUSE, 1L);
    SetOption(c, CURLOPT_HTTPGET, 1L);
    SetOption(c, CURLOPT_ACCEPT_ENCODING, "");
    SetOption(c, CURLOPT_ERRORBUFFER, detail);
    SetOption(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(downloader.ConnectTimeout.count()));
    // A declared size beyond the limit is refused before any of the body arrives.
    SetOption(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(downloader.MaxBodySize));
    if (const std::string caFile = TestCertificateAuthority(); !caFile.empty()) {
        SetOption(c, CURLOPT_CAINFO, caFile.c_str());
        SetOption(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (!downloader.UserAgent.empty())
        SetOption(c, CURLOPT_USERAGENT, downloader.UserAgent.c_str());
    SetOption(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    SetOption(c, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    SetOption(c, CURLOPT_HEADERFUNCTION, &SeeHeader);
    SetOption(c, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    SetOption(c, CURLOPT_XFERINFOFUNCTION, &WatchProgress);
    SetOption(c, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    SetOption(c, CURLOPT_NOPROGRESS, 0L);
    // An abort does not wait for a host name still being resolved (a resolver that does not
    // answer holds it for many seconds). Left out by a library too old to know it.
    if (downloader.Abort)
        curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);

    const TClock::time_point start = TClock::now();
    std::string current = url;
    for (int hop = 0;; ++hop) {
        transfer.Restart();
        detail[0] = '\0';
        SetOption(c, CURLOPT_URL, current.c_str());
        // Redirects share the overall cap.
        const auto left =
            downloader.Timeout -
            std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
        SetOption(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(left.count(), 1)));
        const CURLcode code = Perform(c, transfer);
        if (code != CURLE_OK) {
            status = 0;
            std::string().swap(body);
            failure = FailureReason(code, detail, transfer, downloader);
            return;
        }
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t retryAfter = 0;
        if (curl_easy_getinfo(c, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK)
            downloader.RetryAfter = std::max<curl_off_t>(retryAfter, 0);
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

bool TCurlDownloader::Download(const std::string& URL, std::string& Body, bool URLIsEncoded) {
    StatusCode = 0;
    StatusText.clear();
    RetryAfter = 0;
    Failure = dfNone;
    FailureLimit = 0;
    Body.clear();
    try {
        InitializeCurl();
        long status = 0;
        std::string failure;
        Fetch(URLIsEncoded ? URL : EscapeURL(URL), *this, status, Body, failure);
        StatusCode = static_cast<uint16_t>(status);
        StatusText += "\r\nStatus: " + std::to_string(StatusCode);
        StatusText += "\r\nContent Size: " + std::to_string(Body.size());
        if (!failure.empty())
            StatusText += "\r\n" + failure;
        if (Body.capacity() < Body.size() + DownloadBodySlack)
            Body.reserve(Body.size() + DownloadBodySlack);
        return true;
    } catch (const std::exception& e) {
        StatusText += e.what();
        if (Failure == dfNone)
            Failure = CurlLibraryError().empty() ? dfOther : dfNoClient;
        return false;
    }
}

bool TCurlDownloader::Download(const std::string& URL, std::ostream& Stream, bool URLIsEncoded) {
    std::string body;
    if (!Download(URL, body, URLIsEncoded))
        return false;
    try {
        Stream.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!Stream)
            throw EInOutError("Unable to write the downloaded data");
        return true;
    } catch (const std::exception& e) {
        StatusText += e.what();
        return false;
    }
}

void SetDownloaderTestCertificateAuthority(const std::string& CAFile) {
    std::lock_guard guard(GTestCALock);
    GTestCAFile = CAFile;
}

std::string EscapeURL(const std::string& URL) {
    return PercentEncode(URL, [](unsigned char c) {
        return c != 0 && (IsURIUnreserved(c) || std::strchr(":/?#[]@!$&'()*+,;=", c));
    });
}

bool IsLoopbackHost(const std::string& Host) {
    if (Host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, Host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (Host.size() < 2 || Host.front() != '[' || Host.back() != ']')
        return false;
    std::string address = Host.substr(1, Host.size() - 2);
    if (const size_t zone = address.find('%'); zone != std::string::npos)
        address.resize(zone);
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool MainThreadDownloadUnderWay() {
    return IsMainThread() && MainThreadTransfers().UnderWay > 0;
}

void ProcessMainThreadDownloads(std::chrono::milliseconds Wait) {
    if (!IsMainThread())
        return;
    ProcessMessages();
    if (MainThreadTransfers().UnderWay > 0)
        DriveTransfers(MainThreadTransfers(), Wait);
}
