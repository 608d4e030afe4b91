#include "Brelvo.UpgradeCheck.h"

#include "Brelvo3.ChangeText.h"
#include "Brelvo3.Logging.h"
#include "Brelvo3.Version.h"
#include "Kalvum.Downloader.Curl.h"
#include "Kalvum.Downloader.Reasons.h"
#include "Kalvum.ResourceStrings.h"
#include "Kalvum.Strings.Base.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"
#include "Platform.StrUtils.h"

#include <curl/curl.h>
#include <pthread.h>
#include <simdjson.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ThreadStackSize = 4 * 1024 * 1024;

// Shared by the workers and the main thread. Never freed, so a worker that outlives the
// program's objects still finds it.
struct TWorkerState {
    // Held while a handler runs, so a stop waits for a handler under way.
    std::recursive_mutex Lock;
    std::atomic<bool> Stopped{false};
    std::atomic<int> Running{0};
};

TWorkerState& State() {
    static auto* state = new TWorkerState;
    return *state;
}

// Set on the thread that runs a handler, so a handler that stops the workers does not wait for
// the worker that is waiting for it.
thread_local bool GInHandOver = false;

// A value of the version answer as text, at most `maxLength` bytes of it; raises when it is
// missing or has no text form.
std::string JsonText(simdjson::dom::object object, const char* key,
                     size_t maxLength = std::string::npos) {
    simdjson::dom::element element;
    if (object[key].get(element) != simdjson::SUCCESS)
        throw Exception(std::string("Key \"") + key + "\" not found");
    switch (element.type()) {
    case simdjson::dom::element_type::STRING:
        return std::string(element.get_string().value().substr(0, maxLength));
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        return simdjson::to_string(element);
    case simdjson::dom::element_type::BOOL:
        return element.get_bool().value() ? "True" : "False";
    default:
        throw Exception(std::string("Value of \"") + key + "\" is not text");
    }
}

// The download link comes from the network: only https, and http to this machine.
bool IsAllowedDownloadURL(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle)
        return false;
    bool allowed = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = scheme;
        allowed = s == "https" || (s == "http" && IsLoopbackHost(host));
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return allowed;
}

// One transfer of the download thread; the curl callbacks work on it.
struct TTransfer {
    CURL* Curl = nullptr;
    FILE* File = nullptr;
    int64_t Done = 0;
    int64_t Total = -1;
    bool Failed = false;
    std::function<void(int64_t, int64_t)> Progress;

    bool Success() const {
        long status = 0;
        curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }
};

size_t HeaderCallback(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    try {
        if (transfer->Total == -1)
            transfer->Total = SizeFromHeaderLine(std::string(data, bytes));
    } catch (const std::exception&) {
        transfer->Failed = true;
        return 0; // a size that is not a number ends the download
    }
    // The header counts as received data too, as it does on the socket.
    transfer->Done += static_cast<int64_t>(bytes);
    return bytes;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    // Error pages are received but not kept.
    if (transfer->Success() && std::fwrite(data, 1, bytes, transfer->File) != bytes) {
        transfer->Failed = true;
        return 0;
    }
    transfer->Done += static_cast<int64_t>(bytes);
    if (transfer->Progress)
        transfer->Progress(transfer->Done, transfer->Total);
    return bytes;
}

int ProgressCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return State().Stopped ? 1 : 0;
}

} // namespace

std::string VersionServiceURL() {
    std::string url = GetEnvironmentVariable("BRELVO_VERSION_SERVICE_URL");
    if (url.empty())
        url = std::string(SURISchemeHTTPS) + BrelvoVersionServiceHost;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

int64_t SizeFromHeaderLine(const std::string& line) {
    if (line.find("Content-Length:") == std::string::npos)
        return -1;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(line.substr(start, colon - start));
    parts.push_back(line.substr(start));
    if (parts.size() != 2)
        return -1;
    const std::string value = Trim(parts[1]);
    int64_t size = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        throw EConvertError("\"" + value + "\" is not a valid integer value");
    return size;
}

// --- worker base -------------------------------------------------------------------------

void TUpgradeWorkerThread::Start() {
    TWorkerState& state = State();
    {
        std::lock_guard guard(state.Lock);
        if (state.Stopped) {
            delete this;
            return;
        }
        ++state.Running;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, ThreadStackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &ThreadMain, this);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete this;
        --state.Running;
    }
}

void* TUpgradeWorkerThread::ThreadMain(void* self) {
    auto* thread = static_cast<TUpgradeWorkerThread*>(self);
    try {
        thread->Execute();
    } catch (...) {
        // Ends the thread; what it had to deliver is lost, as for any failed worker.
    }
    try {
        if (thread->FOnTerminate)
            thread->Synchronize(thread->FOnTerminate);
    } catch (...) {
    }
    delete thread;
    --State().Running; // the last touch: the state outlives everything else
    return nullptr;
}

void TUpgradeWorkerThread::Synchronize(const std::function<void()>& work) {
    TWorkerState& state = State();
    if (state.Stopped)
        return;
    RunOnMainThreadAndWait([&state, &work] {
        // Checked again where the handler runs: a stop may have come while this waited.
        std::lock_guard guard(state.Lock);
        if (state.Stopped)
            return;
        const bool outer = GInHandOver;
        GInHandOver = true;
        try {
            work();
        } catch (...) {
            GInHandOver = outer;
            throw;
        }
        GInHandOver = outer;
    });
}

bool TUpgradeWorkerThread::Stopped() {
    return State().Stopped;
}

// --- update check ------------------------------------------------------------------------

TCheckForUpgradesThread::TCheckForUpgradesThread(const std::string& productName,
                                                 TUpgradeCheckResultEvent onResult)
    : FProductName(productName), FURL(CheckURL(productName)), FOnResult(std::move(onResult)) {}

void TCheckForUpgradesThread::Create(const std::string& productName,
                                     TUpgradeCheckResultEvent onResult) {
    (new TCheckForUpgradesThread(productName, std::move(onResult)))->Start();
}

std::string TCheckForUpgradesThread::CheckURL(const std::string& productName) {
    return PercentEncode(VersionServiceURL() + "/api/version/1/?app=" + productName,
                         [](unsigned char c) { return c != ' '; });
}

void TCheckForUpgradesThread::Deliver(int32_t resultCode, const std::string& version,
                                      const std::string& changeLog,
                                      const std::string& downloadLink) {
    Synchronize([&] {
        if (FOnResult)
            FOnResult(resultCode, version, changeLog, downloadLink);
    });
}

namespace {

const TResourceString& rsCheckFailed() {
    static const TResourceString& s =
        ResourceString("Brelvo.UpgradeCheck.rsCheckFailed", "The check failed: %0:s.");
    return s;
}

} // namespace

void TCheckForUpgradesThread::Fail(const TDownloadOutcome& outcome, const std::string& detail) {
    const std::string text =
        FormatResourceString(rsCheckFailed(), {DownloadFailureReason(outcome)});
    Synchronize([&] {
        // The user reads the sentence; the log keeps what the downloader and the parser said.
        Brelvo3Logger()->LogLine("The update check failed: " + detail);
        if (FOnResult)
            FOnResult(0, "", text, "");
    });
}

void TCheckForUpgradesThread::Execute() {
    // The body keeps the parser's padding, so a long answer is parsed where it lies.
    std::string body;
    std::unique_ptr<TCustomDownloader> downloader = TCustomDownloader::CreateInstance();
    downloader->UserAgent = "Brelvo/3.1";
    // A stop (the program ends) ends the request at once, whatever the service does.
    downloader->Abort = &State().Stopped;
    const bool downloaded = downloader->Download(FURL, body, true);
    const TDownloadOutcome outcome = DownloadOutcome(*downloader, body);
    const std::string report = DownloadReportLine(downloader->StatusText);
    // An error page is no answer, even when it happens to be JSON.
    const uint16_t status = downloader->StatusCode;
    if (!downloaded || status < 200 || status >= 300) {
        Fail(outcome, report);
        return;
    }
    std::string version, changeLog, downloadLink;
    try {
        simdjson::dom::parser parser;
        simdjson::dom::object answer;
        const simdjson::error_code error = parser.parse(body).get(answer);
        if (error)
            throw Exception(simdjson::error_message(error));
        version = JsonText(answer, "version");
        // The screen shows at most ChangeTextLimit bytes and says when there were more; the
        // rest of a long text is not copied.
        changeLog = JsonText(answer, "changelog", ChangeTextLimit + 1);
        downloadLink = JsonText(answer, "downloadlink");
    } catch (const std::exception& e) {
        Fail(outcome, report + "; " + e.what());
        return;
    }
    const int32_t resultCode = CompareVersions(version, BrelvoProgramVersion) > 0 ? 2 : 1;
    Deliver(resultCode, version, changeLog, downloadLink);
}

// --- upgrade download --------------------------------------------------------------------

TDownloadUpgradesThread::TDownloadUpgradesThread(const std::string& url,
                                                 const std::string& fileName,
                                                 TUpgradeProgressEvent onProgress,
                                                 TThreadTerminateEvent onTerminate)
    : FURL(url), FFileName(fileName), FOnProgress(std::move(onProgress)) {
    FOnTerminate = std::move(onTerminate);
}

void TDownloadUpgradesThread::Create(const std::string& url, const std::string& fileName,
                                     TUpgradeProgressEvent onProgress,
                                     TThreadTerminateEvent onTerminate) {
    (new TDownloadUpgradesThread(url, fileName, std::move(onProgress), std::move(onTerminate)))
        ->Start();
}

void TDownloadUpgradesThread::Execute() {
    if (!IsAllowedDownloadURL(FURL))
        return;
    // A unique name beside the target, so a partial file never looks like the upgrade.
    std::string tempName = FFileName + ".XXXXXX";
    const int fd = mkstemp(tempName.data());
    if (fd < 0)
        return;
    TTransfer transfer;
    transfer.File = fdopen(fd, "wb");
    if (!transfer.File) {
        close(fd);
        DeleteFile(tempName);
        return;
    }
    transfer.Curl = curl_easy_init();
    bool complete = false;
    if (transfer.Curl) {
        transfer.Progress = [this](int64_t done, int64_t total) {
            Synchronize([&] {
                if (FOnProgress)
                    FOnProgress(done, total);
            });
        };
        curl_easy_setopt(transfer.Curl, CURLOPT_URL, FURL.c_str());
        curl_easy_setopt(transfer.Curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(transfer.Curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
        curl_easy_setopt(transfer.Curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(transfer.Curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A link that stops delivering ends the download instead of holding the thread.
        curl_easy_setopt(transfer.Curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(transfer.Curl, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(transfer.Curl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
        curl_easy_setopt(transfer.Curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(transfer.Curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
        curl_easy_setopt(transfer.Curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(transfer.Curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
        curl_easy_setopt(transfer.Curl, CURLOPT_NOPROGRESS, 0L);
        // An aborted download does not wait for a host name still being resolved.
        curl_easy_setopt(transfer.Curl, CURLOPT_QUICK_EXIT, 1L);
        // Looked at every 20 ms: a stop ends the download at once.
        const std::optional<CURLcode> result = PerformUntilStopped(
            transfer.Curl, [] { return State().Stopped.load(); }, std::chrono::milliseconds(20));
        complete = result == CURLE_OK && !transfer.Failed && transfer.Success();
        curl_easy_cleanup(transfer.Curl);
    }
    const bool closed = std::fclose(transfer.File) == 0;
    if (complete && closed && RenameFile(tempName, FFileName))
        return;
    DeleteFile(tempName);
}

// --- unit --------------------------------------------------------------------------------

void StopUpgradeThreads(std::chrono::milliseconds wait) {
    TWorkerState& state = State();
    {
        // Waits for a handler under way on another thread.
        std::lock_guard guard(state.Lock);
        state.Stopped = true;
    }
    if (GInHandOver)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (state.Running > 0 && std::chrono::steady_clock::now() < deadline) {
        // A worker may be waiting for the main thread to run (and now skip) its hand-over.
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int RunningUpgradeThreads() {
    return State().Running;
}

void InitializeBrelvoUpgradeCheck() {
    // libcurl is loaded and set up by the first request (Kalvum.Downloader.Curl), not at start.
    State().Stopped = false;
}

void FinalizeBrelvoUpgradeCheck() {
    StopUpgradeThreads();
}
