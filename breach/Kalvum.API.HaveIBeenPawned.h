#pragma once
// Client of the breach-lookup service: the list of all breaches and the breaches of one account
// (their records in Kalvum.API.HaveIBeenPawned.Records), and the worker thread that asks the
// service. Every request returns once answered; on the main thread the window handles its messages
// (without user input) meanwhile, on the worker the request can be aborted. Requests go out one at
// a time, 1.5 s apart, or later when the service asks for it (429 with Retry-After, up to 60 s).

#include "Kalvum.API.HaveIBeenPawned.Records.h"
#include "Kalvum.Downloader.Reasons.h"
#include "Platform.DateUtils.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum TLookupBreachesStatus {
    lbsUnknown,
    lbsSuccess,
    lbsLookupFailed,
    lbsLookupException,
    lbsParsingFailed,
    lbsAlreadyQueried,
    lbsOpenSSLNotLoaded,
};

enum TLookupAccountStatus {
    lasUnknown = 0,
    lasNotBreached = 1, // the service answered 404
    lasBreached = 2,    // the service answered 200 with an array, possibly empty
    lasLookupFailed = 4,
    lasLookupException = 5,
    lasParsingFailed = 6,
};

// The value names ("lbsLookupException"), as messages to the user show them; empty for a
// value outside the type.
std::string_view LookupBreachesStatusName(TLookupBreachesStatus Status);
std::string_view LookupAccountStatusName(TLookupAccountStatus Status);

// $BRELVO_BREACH_SERVICE_URL when set, else https://haveibeenpwned.com.
std::string HaveIBeenPawnedServiceURL();

// The raw answer of a request, read as a std::stringstream's text is. The stream is made only
// when there is a text to hold: a query read from a cache file (one per monitored account)
// never needs one.
class TAnswerData {
public:
    std::string str() const& { return FStream ? FStream->str() : std::string(); }
    std::string str() && { return FStream ? std::move(*FStream).str() : std::string(); }
    void str(std::string text);
    void clear() {
        if (FStream)
            FStream->clear();
    }
    // The stream itself, made when needed.
    std::stringstream& Stream();
    operator std::istream&() { return Stream(); }
    bool Is(const std::istream& stream) const { return FStream && &stream == FStream.get(); }

private:
    std::unique_ptr<std::stringstream> FStream;
};

// An owning list of breach records with the raw answer, HTTP status and error text of the
// last request (a file read leaves no raw text behind).
class TCustomHaveIBeenPawnedQuery {
public:
    explicit TCustomHaveIBeenPawnedQuery(std::string ServiceURL = HaveIBeenPawnedServiceURL());
    TCustomHaveIBeenPawnedQuery(const TCustomHaveIBeenPawnedQuery&) = delete;
    TCustomHaveIBeenPawnedQuery& operator=(const TCustomHaveIBeenPawnedQuery&) = delete;

    size_t Count() const { return FItems.size(); }
    // Borrowed; raises std::out_of_range for a position outside the list.
    THaveIBeenPawnedBreachedAccount* Items(size_t Index) const { return FItems.at(Index).get(); }
    const std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>>& Records() const {
        return FItems;
    }
    void Add(std::unique_ptr<THaveIBeenPawnedBreachedAccount> Item);
    void Clear() { FItems.clear(); }

    // One GET into Data; true when the download ran to its end, whatever the HTTP status. A
    // 429 answer's Retry-After (up to 60 s) delays the next request to the service.
    bool Retrieve(const std::string& URL);
    const std::string& ServiceURL() const { return FServiceURL; }

    std::string LastError;
    TAnswerData Data;
    int32_t StatusCode = 0;
    // The last completed download as the user is told about it (Kalvum.Downloader.Reasons).
    TDownloadOutcome Outcome;
    // Borrowed; when it turns true, a request waiting for its turn or under way ends as failed
    // ("Aborted.") within a fraction of a second. Used from the worker thread.
    const std::atomic<bool>* Abort = nullptr;

protected:
    // Appends one record per element of the JSON array in `Stream`; false when the text is
    // not an array of breach objects (the records read before the fault stay).
    bool ParseRecords(std::istream& Stream);

    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>> FItems;

    // `Text` is followed by simdjson's padding. A text of the usual size is parsed whole, a
    // larger one element by element, so no tree of a large text is held: memory follows the
    // records. The bounds are the same either way: at most 100,000 elements of at most 1 MB
    // each, of whose data classes the first 100 are kept. An element the parser refuses for an
    // escaped surrogate without its other half (read as U+FFFD) or an integer beyond 64 bits is
    // read again from a repaired copy.
    bool ParseText(const char* Text, size_t Length);

private:
    std::string FServiceURL;
};

// Every breach known to the service, in the order the service sent them.
class THaveIBeenPawnedBreachedSites : public TCustomHaveIBeenPawnedQuery {
public:
    using TCustomHaveIBeenPawnedQuery::TCustomHaveIBeenPawnedQuery;

    // Appends the service's list. A complete list replaces storage/breaches.json; any other
    // answer leaves the saved list as it was and puts it in place of whatever was read (the
    // result still tells the failure).
    TLookupBreachesStatus LookupBreaches();
    // lbsAlreadyQueried when the list holds a record of the service's answer, else
    // LookupBreaches (also while the saved list stands in for a failed download).
    TLookupBreachesStatus QueryOnce();
    THaveIBeenPawnedBreachedAccount* GetSite(size_t Index) const { return Items(Index); }
    // The greatest ModifiedDate, the first of equals; null for an empty list.
    THaveIBeenPawnedBreachedAccount* GetNewestBreach() const;
    // Saturates at the largest value; a negative count adds nothing.
    int64_t GetPwndAccountCountSum() const;
    // Changes whenever a breach is added, removed, renamed or modified, whatever its dates
    // (the newest date misses changes after a date far in the future); the order of the
    // list does not count. 16 hexadecimal digits, empty for an empty list.
    std::string GetListDigest() const;
    TLookupBreachesStatus ParseData(std::istream& Stream);
    // The list shown is the saved one, as the download failed: it tells nothing new.
    bool FromSavedList() const { return FFromSavedList; }
    // Replaces the list with the one of the last complete download, or with none when it
    // cannot be read whole; a file that is not a regular one or holds more than 64 MB is not
    // read (the log says why). LastError is kept. Made for the look-up worker: its Abort ends
    // the reading.
    void LoadSavedList();

private:
    bool FFromSavedList = false;
};

// The breaches of one monitored account.
class THaveIBeenPawnedBreachedAccounts : public TCustomHaveIBeenPawnedQuery {
public:
    using TCustomHaveIBeenPawnedQuery::TCustomHaveIBeenPawnedQuery;

    // E-mail addresses and user names alike; appends to the list.
    TLookupAccountStatus LookupEmailAddress(const std::string& Account);
    // Reads a stored answer (a regular file of at most 16 MB); true only when it is an array of
    // breach objects, all read. The
    // file's text is not kept (Data is left empty). `Size` receives its size, -1 when it could
    // not be read. `Accept`, when given, sees the text first: false leaves it unparsed.
    bool LoadFromFile(const std::string& FileName, int64_t* Size = nullptr,
                      const std::function<bool(std::string_view)>& Accept = {});
    THaveIBeenPawnedBreachedAccount* GetAccount(size_t Index) const { return Items(Index); }
    void SortByBreachDate();
    TLookupAccountStatus ParseData(std::istream& Stream);
};

// One worker thread that runs look-ups in the order queued, so the service sees one request at
// a time and the caller's thread never waits for the network. Started with the first job.
class THaveIBeenPawnedLookupQueue {
public:
    // Runs on the worker; `Stop` turns true when the queue is stopped (hand it to the query's
    // Abort).
    using TWork = std::function<void(const std::atomic<bool>& Stop)>;

    THaveIBeenPawnedLookupQueue() = default;
    ~THaveIBeenPawnedLookupQueue(); // Stop
    THaveIBeenPawnedLookupQueue(const THaveIBeenPawnedLookupQueue&) = delete;
    THaveIBeenPawnedLookupQueue& operator=(const THaveIBeenPawnedLookupQueue&) = delete;

    // Ignored once stopped.
    void Enqueue(TWork Work);
    // Ahead of the jobs already waiting (not of the one under way).
    void EnqueueFirst(TWork Work);
    // Drops the queued jobs, aborts the one under way and joins the worker; returns within a
    // fraction of a second when the job honours its stop flag.
    void Stop();
    // A job is queued or under way.
    bool Busy() const;
    // Blocks until every queued job is done (or the queue is stopped).
    void WaitUntilIdle();

private:
    void Add(TWork Work, bool first);
    void Run();

    mutable std::mutex FLock;
    std::condition_variable FWake, FIdle;
    std::deque<TWork> FQueue;
    std::atomic<bool> FStop{false};
    bool FWorking = false;
    std::thread FThread;
};

// Time source of the spacing between requests; tests replace it so they need not sleep.
// Members left empty use the wall clock and a real sleep.
struct THaveIBeenPawnedClock {
    std::function<TDateTime()> Now;
    std::function<void(std::chrono::milliseconds)> Sleep;
};
void SetHaveIBeenPawnedClock(THaveIBeenPawnedClock Clock);

void InitializeKalvumAPIHaveIBeenPawned();
void FinalizeKalvumAPIHaveIBeenPawned();
