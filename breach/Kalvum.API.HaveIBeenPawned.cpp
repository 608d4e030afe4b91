#include "Kalvum.API.HaveIBeenPawned.h"

#include "Kalvum.Downloader.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr char DefaultServiceURL[] = "https://haveibeenpwned.com";
constexpr char UserAgent[] = "Brelvo-Helm-Vane/3.0";
constexpr TDateTime QuerySpacing = 1.5 / 86400.0;
constexpr std::chrono::milliseconds WaitStep(10);

// The time the last request was let through, and the earliest time the service allowed for
// the next one (its Retry-After), 0 when it named none. Guarded: requests go out from the
// look-up worker, and from the main thread where a caller asks directly.
std::mutex SlotLock;
TDateTime LastQueryTime = 0;
TDateTime NotBefore = 0;
THaveIBeenPawnedClock Clock;

constexpr int64_t MaxRetryAfterSeconds = 60;

TDateTime ClockNow() {
    return Clock.Now ? Clock.Now() : Now();
}

void ClockSleep(std::chrono::milliseconds duration) {
    if (Clock.Sleep)
        Clock.Sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

bool Aborted(const std::atomic<bool>* abort) {
    return abort && abort->load();
}

// Keeps requests 1.5 s apart (or as far apart as the service asked), counted between the
// moments they are let through. On the main thread the window goes on handling its messages
// meanwhile, and a request still under way (this wait runs inside a message handled during
// it) is driven to its end first: one request at a time. A worker simply sleeps, looking at its
// abort flag between short steps; false when it was set. A clock set back, before or during
// the wait, ends the wait for the spacing: the time left would no longer mean anything.
bool WaitForQuerySlot(const std::atomic<bool>* abort) {
    const bool mainThread = IsMainThread();
    for (;;) {
        if (Aborted(abort))
            return false;
        if (mainThread && MainThreadDownloadUnderWay()) {
            ProcessMainThreadDownloads(WaitStep);
            continue;
        }
        std::unique_lock guard(SlotLock);
        const TDateTime now = ClockNow();
        const TDateTime slot = std::max(LastQueryTime + QuerySpacing, NotBefore);
        if (now < LastQueryTime || now >= slot) {
            LastQueryTime = now;
            NotBefore = 0;
            return true;
        }
        guard.unlock();
        if (mainThread)
            ProcessMessages();
        const auto left =
            std::chrono::milliseconds(static_cast<int64_t>(std::ceil((slot - now) * MSecsPerDay)));
        ClockSleep(std::clamp(left, std::chrono::milliseconds(1), WaitStep));
    }
}

// An account's saved answer is read while the window waits: far above a real one (an account in
// every breach gives about 2 MB), below the cap of the list, which is read on the worker.
constexpr size_t MaxCacheFileSize = 16 * 1024 * 1024;

static_assert(simdjson::SIMDJSON_PADDING <= DownloadBodySlack);

// The account as one path segment: everything but the unreserved characters percent-encoded
// (UTF-8 bytes for the rest), so "/", "?", "#" or "%" cannot change the request. "." and ".."
// are encoded too, as a client would otherwise drop them as dot segments.
std::string EncodePathSegment(const std::string& text) {
    const bool dotsOnly = text == "." || text == "..";
    return PercentEncode(text, [dotsOnly](unsigned char c) {
        return IsURIUnreserved(c) && !(dotsOnly && c == '.');
    });
}

} // namespace

// Answer data

void TAnswerData::str(std::string text) {
    if (!FStream && text.empty())
        return;
    Stream().str(std::move(text));
}

std::stringstream& TAnswerData::Stream() {
    if (!FStream)
        FStream = std::make_unique<std::stringstream>();
    return *FStream;
}

// Query base

std::string HaveIBeenPawnedServiceURL() {
    std::string url = GetEnvironmentVariable("BRELVO_BREACH_SERVICE_URL");
    return url.empty() ? DefaultServiceURL : url;
}

TCustomHaveIBeenPawnedQuery::TCustomHaveIBeenPawnedQuery(std::string ServiceURL)
    : FServiceURL(std::move(ServiceURL)) {
    while (!FServiceURL.empty() && FServiceURL.back() == '/')
        FServiceURL.pop_back();
}

void TCustomHaveIBeenPawnedQuery::Add(std::unique_ptr<THaveIBeenPawnedBreachedAccount> Item) {
    FItems.push_back(std::move(Item));
}

bool TCustomHaveIBeenPawnedQuery::Retrieve(const std::string& URL) {
    try {
        auto downloader = TCustomDownloader::CreateInstance();
        Data.str(std::string());
        Data.clear();
        downloader->UserAgent = UserAgent;
        downloader->Abort = Abort;
        // The body goes straight into Data: a large answer is held once, not copied.
        std::string body;
        // The callers percent-encode what they put into the URL.
        const bool result = downloader->Download(URL, body, true);
        Outcome = DownloadOutcome(*downloader, body);
        Data.str(std::move(body));
        StatusCode = downloader->StatusCode;
        LastError = downloader->StatusText;
        if (StatusCode == 429 && downloader->RetryAfter > 0) {
            std::lock_guard guard(SlotLock);
            NotBefore = ClockNow() + static_cast<double>(
                                         std::min(downloader->RetryAfter, MaxRetryAfterSeconds)) *
                                         1000.0 / MSecsPerDay;
        }
        return result;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomHaveIBeenPawnedQuery::ParseRecords(std::istream& Stream) {
    try {
        if (Data.Is(Stream)) {
            // Parsed in place: the downloaded body already has the room for the padding.
            std::string text = std::move(Data).str();
            struct TPutBack {
                TAnswerData& Data;
                std::string& Text;
                ~TPutBack() {
                    Data.str(std::move(Text));
                    Data.clear();
                }
            } putBack{Data, text};
            if (text.capacity() < text.size() + simdjson::SIMDJSON_PADDING)
                text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
            return ParseText(text.data(), text.size());
        }
        Stream.clear();
        Stream.seekg(0, std::ios::end);
        const std::streamoff size = Stream.tellg();
        Stream.seekg(0, std::ios::beg);
        if (size < 0 || !Stream)
            throw EInOutError("Unable to read the answer");
        const auto length = static_cast<size_t>(size);
        std::string& buffer = BreachListBuffer();
        buffer.resize(length + simdjson::SIMDJSON_PADDING);
        Stream.read(buffer.data(), size);
        if (Stream.gcount() != size)
            throw EInOutError("Unable to read the answer");
        return ParseText(buffer.data(), length);
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
}

bool TCustomHaveIBeenPawnedQuery::ParseText(const char* Text, size_t Length) {
    struct TRelease {
        ~TRelease() { ReleaseBreachListBuffers(); }
    } release;
    return ReadBreachList(Text, Length, FItems, Abort, LastError);
}

// All breaches

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::LookupBreaches() {
    TLookupBreachesStatus result = lbsUnknown;
    FFromSavedList = false;
    if (!WaitForQuerySlot(Abort)) {
        LastError = "Aborted.";
        return lbsLookupFailed;
    }
    try {
        const std::string fileName = GetAppConfigDir() + "storage/breaches.json";
        if (!Retrieve(ServiceURL() + "/api/v2/breaches"))
            result = lbsLookupFailed;
        else if (StatusCode != 200)
            result = lbsLookupException;
        else
            result = ParseData(Data);
        // Only a complete list replaces the saved one: an error page, a cut-off or unreadable
        // answer would leave nothing to show offline.
        if (result == lbsSuccess) {
            std::string body = std::move(Data).str();
            try {
                ForceDirectories(ExtractFilePath(fileName));
                // The list changes seldom: the same bytes again leave the file alone.
                WriteFileIfChanged(fileName, body);
            } catch (const std::exception&) {
                // The copy is only kept for the user; the list in memory is what counts.
            }
            Data.str(std::move(body));
            Data.clear();
        }
    } catch (const std::exception& e) {
        result = lbsLookupException;
        LastError = e.what();
    }
    if (result != lbsSuccess)
        LoadSavedList();
    return result;
}

void THaveIBeenPawnedBreachedSites::LoadSavedList() {
    const std::string fileName = GetAppConfigDir() + "storage/breaches.json";
    // The failure stays what the caller reports.
    const std::string error = LastError;
    try {
        std::string content, reason;
        switch (ReadFileContent(fileName, content, &reason, simdjson::SIMDJSON_PADDING)) {
        case TReadResult::rrMissing:
            return;
        case TReadResult::rrFailed:
            LogLineFromAnyThread("The saved list of breaches \"" + fileName +
                                 "\" was not read: " + reason + ".");
            return;
        case TReadResult::rrRead:
            break;
        }
        Clear();
        const bool read = ParseText(content.data(), content.size());
        if (!read) {
            Clear();
            if (!Aborted(Abort))
                LogLineFromAnyThread("The saved list of breaches \"" + fileName +
                                     "\" could not be read: " + LastError);
        }
        FFromSavedList = Count() > 0;
    } catch (const std::exception&) {
        Clear();
    }
    LastError = error;
}

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::QueryOnce() {
    // The saved list only stands in for a failed download: the service is asked again.
    if (Count() > 0 && !FFromSavedList)
        return lbsAlreadyQueried;
    Clear();
    return LookupBreaches();
}

THaveIBeenPawnedBreachedAccount* THaveIBeenPawnedBreachedSites::GetNewestBreach() const {
    THaveIBeenPawnedBreachedAccount* newest = nullptr;
    for (const auto& item : FItems)
        if (!newest || item->ModifiedDate > newest->ModifiedDate)
            newest = item.get();
    return newest;
}

int64_t THaveIBeenPawnedBreachedSites::GetPwndAccountCountSum() const {
    int64_t sum = 0;
    for (const auto& item : FItems)
        if (item->PwnCount > 0 && __builtin_add_overflow(sum, item->PwnCount, &sum))
            return INT64_MAX;
    return sum;
}

std::string THaveIBeenPawnedBreachedSites::GetListDigest() const {
    if (FItems.empty())
        return {};
    // FNV-1a of each name and modification date, summed so the order does not matter.
    uint64_t sum = 0;
    for (const auto& item : FItems) {
        uint64_t hash = 0xCBF29CE484222325ULL;
        auto mix = [&hash](const void* data, size_t size) {
            for (size_t i = 0; i < size; ++i) {
                hash ^= static_cast<const unsigned char*>(data)[i];
                hash *= 0x100000001B3ULL;
            }
        };
        mix(item->Name.data(), item->Name.size());
        const double modified = item->ModifiedDate;
        mix(&modified, sizeof modified);
        sum += hash;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sum));
    return digest;
}

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::ParseData(std::istream& Stream) {
    return ParseRecords(Stream) ? lbsSuccess : lbsParsingFailed;
}

// Breaches of one account

TLookupAccountStatus
THaveIBeenPawnedBreachedAccounts::LookupEmailAddress(const std::string& Account) {
    TLookupAccountStatus result = lasUnknown;
    if (!WaitForQuerySlot(Abort)) {
        LastError = "Aborted.";
        return lasLookupFailed;
    }
    try {
        if (!Retrieve(ServiceURL() + "/api/v2/breachedaccount/" + EncodePathSegment(Account)))
            result = lasLookupFailed;
        else if (StatusCode == 200)
            result = ParseData(Data);
        else if (StatusCode == 404)
            result = lasNotBreached;
        else
            result = lasLookupException;
    } catch (const std::exception& e) {
        result = lasLookupException;
        LastError = e.what();
    }
    return result;
}

bool THaveIBeenPawnedBreachedAccounts::LoadFromFile(
    const std::string& FileName, int64_t* Size,
    const std::function<bool(std::string_view)>& Accept) {
    if (Size)
        *Size = -1;
    try {
        // Parsed from a text of its own that goes once the records stand: a cache file read
        // at start-up is not kept beside its records.
        Data.str(std::string());
        Data.clear();
        std::string content;
        if (ReadFileContent(FileName, content, nullptr, simdjson::SIMDJSON_PADDING,
                            MaxCacheFileSize) != TReadResult::rrRead)
            return false;
        if (Size)
            *Size = static_cast<int64_t>(content.size());
        if (Accept && !Accept(content))
            return false;
        return ParseText(content.data(), content.size());
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
}

void THaveIBeenPawnedBreachedAccounts::SortByBreachDate() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
        return THaveIBeenPawnedBreachedAccount::CompareBreachDate(*a, *b) < 0;
    });
}

TLookupAccountStatus THaveIBeenPawnedBreachedAccounts::ParseData(std::istream& Stream) {
    return ParseRecords(Stream) ? lasBreached : lasParsingFailed;
}

// Status names

std::string_view LookupBreachesStatusName(TLookupBreachesStatus Status) {
    static constexpr std::string_view names[] = {
        "lbsUnknown",       "lbsSuccess",        "lbsLookupFailed",     "lbsLookupException",
        "lbsParsingFailed", "lbsAlreadyQueried", "lbsOpenSSLNotLoaded",
    };
    const auto index = static_cast<size_t>(Status);
    return index < std::size(names) ? names[index] : std::string_view();
}

std::string_view LookupAccountStatusName(TLookupAccountStatus Status) {
    static constexpr std::string_view names[] = {
        "lasUnknown",      "lasNotBreached",     "lasBreached",      "",
        "lasLookupFailed", "lasLookupException", "lasParsingFailed",
    };
    const auto index = static_cast<size_t>(Status);
    return index < std::size(names) ? names[index] : std::string_view();
}

// Look-up worker

THaveIBeenPawnedLookupQueue::~THaveIBeenPawnedLookupQueue() {
    Stop();
}

void THaveIBeenPawnedLookupQueue::Enqueue(TWork Work) {
    Add(std::move(Work), false);
}

void THaveIBeenPawnedLookupQueue::EnqueueFirst(TWork Work) {
    Add(std::move(Work), true);
}

void THaveIBeenPawnedLookupQueue::Add(TWork Work, bool first) {
    std::lock_guard guard(FLock);
    if (FStop)
        return;
    if (first)
        FQueue.push_front(std::move(Work));
    else
        FQueue.push_back(std::move(Work));
    if (!FThread.joinable())
        FThread = std::thread([this] { Run(); });
    FWake.notify_all();
}

void THaveIBeenPawnedLookupQueue::Stop() {
    {
        std::lock_guard guard(FLock);
        FStop = true;
        FQueue.clear();
        FWake.notify_all();
    }
    if (FThread.joinable())
        FThread.join();
}

bool THaveIBeenPawnedLookupQueue::Busy() const {
    std::lock_guard guard(FLock);
    return FWorking || !FQueue.empty();
}

void THaveIBeenPawnedLookupQueue::WaitUntilIdle() {
    std::unique_lock guard(FLock);
    FIdle.wait(guard, [this] { return FStop || (!FWorking && FQueue.empty()); });
}

void THaveIBeenPawnedLookupQueue::Run() {
    std::unique_lock guard(FLock);
    for (;;) {
        FWake.wait(guard, [this] { return FStop || !FQueue.empty(); });
        if (FStop)
            break;
        TWork work = std::move(FQueue.front());
        FQueue.pop_front();
        FWorking = true;
        guard.unlock();
        try {
            work(FStop);
        } catch (...) {
            // A job reports its own failures; nothing may end the worker.
        }
        work = nullptr;
        guard.lock();
        FWorking = false;
        if (FQueue.empty())
            FIdle.notify_all();
    }
    FWorking = false;
    FIdle.notify_all();
}

// Unit

void SetHaveIBeenPawnedClock(THaveIBeenPawnedClock NewClock) {
    Clock = std::move(NewClock);
}

void InitializeKalvumAPIHaveIBeenPawned() {
    InitializeKalvumAPIHaveIBeenPawnedRecords();
    std::lock_guard guard(SlotLock);
    LastQueryTime = 0;
    NotBefore = 0;
}

void FinalizeKalvumAPIHaveIBeenPawned() {
    Clock = {};
}
