#pragma once
// The monitored accounts, their cached service answers, the list of all breaches and the
// acknowledged breaches. Main thread only; every screen reaches it through HelmvaneController.
// Where the GUI can take work posted to its event loop, the service is asked on a worker thread,
// the accounts' cache files are read on another, and both are taken over on the main thread,
// then announced to the listeners; without an event loop everything runs at once, blocking.

#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.Exceptions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

enum THelmvaneAccountType { hvatEmailAddress = 0, hvatUsername = 1 };

// A new account that is already monitored.
BRELVO_DECLARE_EXCEPTION(EAccountAlreadyMonitored, EArgumentException,
                         "Helmvane.Controller.Direct");

// File-name word of each account type.
inline constexpr std::array<const char*, 2> SHelmvaneAccountTypes = {"email", "username"};

// The breaches read from cache files and held by the accounts of a list, all files together.
// One list may hold up to 100,000; the sum is held to far fewer, so that no set of cache files
// costs much more memory, or time on every count of the screens, than ordinary ones. A file that
// would go beyond it is not read (as one too large; counted before any record is made), and its
// account is asked online.
inline constexpr size_t MaxCachedBreaches = 20000;

// A count of breaches taken from the shared total of cached breaches, given back when it goes.
class THelmvaneCacheShare {
public:
    THelmvaneCacheShare() = default;
    // Takes `count` from `total` when it stays within MaxCachedBreaches; else takes nothing
    // and Taken() is false.
    THelmvaneCacheShare(std::shared_ptr<std::atomic<size_t>> total, size_t count);
    THelmvaneCacheShare(THelmvaneCacheShare&& other) noexcept;
    THelmvaneCacheShare& operator=(THelmvaneCacheShare&& other) noexcept;
    ~THelmvaneCacheShare() { Release(); }
    bool Taken() const { return FTotal != nullptr; }

private:
    void Release() noexcept;

    std::shared_ptr<std::atomic<size_t>> FTotal;
    size_t FCount = 0;
};

// An account's cache file as read on any thread, for the main thread to take over whole.
struct THelmvaneCachedAnswer {
    std::unique_ptr<THaveIBeenPawnedBreachedAccounts> Breaches; // null when let go
    int64_t Size = -1;      // of the file; -1 when there was none to read
    bool Whole = false;     // an array of breach objects, all read
    bool OverBound = false; // not taken: the cached breaches would pass the bound
    THelmvaneCacheShare Share;
};
// Reads the file into records counted against `total` (none: not counted); `abort` ends the
// reading early.
THelmvaneCachedAnswer ReadCachedAnswer(const std::string& fileName,
                                       const std::shared_ptr<std::atomic<size_t>>& total,
                                       const std::atomic<bool>* abort = nullptr);

class THelmvaneAccount {
public:
    THelmvaneAccount(std::string identifier, THelmvaneAccountType accountType);
    ~THelmvaneAccount();
    THelmvaneAccount(const THelmvaneAccount&) = delete;
    THelmvaneAccount& operator=(const THelmvaneAccount&) = delete;

    THelmvaneAccountType AccountType;
    std::unique_ptr<THaveIBeenPawnedBreachedAccounts> Breaches;
    std::string Identifier; // exactly as typed

    // storage/<type>-<identifier>.json in the per-user folder; characters that could leave
    // the folder or make two identifiers share a file are percent-encoded.
    std::string LookupDataFileName() const;
    // Online when the list of all breaches changed since the last normal end, the account was
    // left unanswered by the last run or no cache file exists, else from the cache.
    void Lookup();
    // The same with the decision whether the service must be asked made by the caller.
    void Lookup(bool mustAsk);
    // Reads the cache file; false when the service must be asked as well (`mustAsk`, or no
    // cache file). The cached answer is shown meanwhile.
    bool LookupCached(bool mustAsk);
    // Asks the service now; a failed request keeps what the account showed (its cache).
    void LookupOnline();
    // Takes over the answer of a look-up made on the worker, as LookupOnline does with its own:
    // an answer replaces the breaches, a failure keeps them and is remembered.
    void ApplyLookup(std::unique_ptr<THaveIBeenPawnedBreachedAccounts> answer,
                     TLookupAccountStatus status);
    // Replaces the breaches with the cached ones (those read before a fault in a bad file); a
    // file that cannot be read, or would pass MaxCachedBreaches, leaves the list empty. False
    // when there is no cache file to read.
    bool Load();
    // Takes over the cache file read on a worker, unless the service's answer of this run came
    // first: that one stays. False when there was no file to read (or it passed the bound), so
    // the service must be asked. `read` keeps the records not taken.
    bool ApplyCache(THelmvaneCachedAnswer& read, bool mustAsk);
    // Marks the account's cache file as being read on the worker.
    void BeginCacheRead();
    // Writes the last raw answer to the cache file and lets go of it. False when it could not be
    // written: the failure is logged and the answer stays owed (RefreshOwed).
    bool SaveLookupData();
    // Sorts the breaches newest first, and every later answer likewise, so positions taken
    // from a sorted list keep their order when an answer replaces it.
    void SortByBreachDate();

    // Whether this run has a usable answer of the service for the account.
    bool LookedUpOnline() const { return FLookedUpOnline; }
    // Whether its last online look-up in this run failed, or its answer could not be saved, so
    // its cache may be outdated.
    bool RefreshOwed() const { return FRefreshOwed; }
    // The answer shown came in this run but could not be written to the cache file.
    bool SaveFailed() const { return FSaveFailed; }
    // Whether the breach list is an answer of the service, from this run or from the cache
    // file; false when nothing is known about the account.
    bool HasAnswer() const { return FHasAnswer; }
    // Its answer is awaited: its look-up is queued or under way, or its cache file is being
    // read. What it showed before stays until the answer is in.
    bool LookingUp() const { return FLookingUp || FReadingCache; }
    // Its look-up at the service is queued or under way.
    bool AskingService() const { return FLookingUp; }
    // Its cache file is being read on the worker.
    bool ReadingCache() const { return FReadingCache; }
    // Marks the account as being looked up.
    void BeginLookup();
    // Why the last look-up of this run failed; Status is lasUnknown when none failed.
    struct TFailure {
        TLookupAccountStatus Status = lasUnknown;
        // What the download gave, for the reason the screens word; the log has the details.
        TDownloadOutcome Outcome;
    };
    const TFailure& LastFailure() const { return FFailure; }
    // Names the account in the stored list of accounts a run left unanswered.
    std::string UnansweredKey() const;
    // Unique in the run, so an answer finds its account again, or finds it gone.
    uint64_t Serial() const { return FSerial; }
    // Turns true when the account is freed or the controller closes: its look-up, queued or
    // under way, is abandoned.
    std::shared_ptr<const std::atomic<bool>> LookupCancelled() const { return FCancelled; }
    void CancelLookup() { FCancelled->store(true); }

private:
    friend class THelmvaneAccounts;
    void FinishLookup(TLookupAccountStatus status, const THaveIBeenPawnedBreachedAccounts& answer);
    // Takes over a cache read; false when there was no file to take.
    bool TakeCache(THelmvaneCachedAnswer& read);

    bool FLookedUpOnline = false;
    bool FRefreshOwed = false;
    bool FSaveFailed = false;
    bool FHasAnswer = false;
    bool FLookingUp = false;
    bool FSorted = false;
    bool FReadingCache = false;
    bool FCacheOnWorker = false; // its cache file is read on the worker, once
    TFailure FFailure;
    // The total of cached breaches of its list, null for an account on its own, and its share.
    std::shared_ptr<std::atomic<size_t>> FCachedTotal;
    THelmvaneCacheShare FCacheShare;
    uint64_t FSerial;
    std::shared_ptr<std::atomic<bool>> FCancelled = std::make_shared<std::atomic<bool>>(false);
};

class THelmvaneAccounts {
public:
    bool Loading = false; // true while rebuilding from the settings: AddAccount does not save
    // When set, an account that must be asked online is handed to it (the controller's worker)
    // once it is in the list, instead of being looked up at once.
    std::function<void(THelmvaneAccount&)> OnLookupOnline;
    // When set, an account's cache file is handed to it (the controller's cache worker) once
    // the account is in the list, instead of being read at once; `mustAsk` tells whether the
    // service must be asked as well.
    std::function<void(THelmvaneAccount&, bool mustAsk)> OnReadCache;
    // Breaches read from the cache files and held by the accounts (MaxCachedBreaches).
    const std::shared_ptr<std::atomic<size_t>>& CachedBreaches() const { return FCachedBreaches; }

    size_t Count() const { return FItems.size(); }
    THelmvaneAccount* GetAccount(size_t index) const { return FItems.at(index).get(); }
    // The account with this serial number; null when it was removed.
    THelmvaneAccount* FindSerial(uint64_t serial) const;
    // Its position in the list; -1 when it is not there.
    int32_t IndexOf(const THelmvaneAccount* account) const;
    // Looks the account up (falling back to its cache), appends it and adds it to its stored
    // list (as the store holds it then: another copy's accounts stay). Raises
    // EArgumentException for a new name with a control character and EAccountAlreadyMonitored
    // for one already in the list (stored lists load as they are); when the list cannot be
    // stored, the account is not added and the error is raised.
    THelmvaneAccount* AddAccount(const std::string& identifier, THelmvaneAccountType accountType);
    // The account of that type and identifier: e-mail addresses compare without regard to
    // (ASCII) case, user names exactly. Null when there is none.
    THelmvaneAccount* FindAccount(const std::string& identifier,
                                  THelmvaneAccountType accountType) const;
    // Frees the account at `index`; the store is not changed.
    void Delete(size_t index);
    // Removes the account at `index` from its stored list, then frees it. When the list cannot
    // be stored the account stays, nothing is written and the error is raised.
    void Remove(size_t index);
    void Clear() { FItems.clear(); }
    void LoadAccounts();
    int32_t GetTotalBreachCount() const;

private:
    // Looks the account up, online when `mustAsk` or without a cache file (its cache shown
    // meanwhile), and appends it; nothing is saved.
    THelmvaneAccount* Append(const std::string& identifier, THelmvaneAccountType accountType,
                             bool mustAsk);

    std::vector<std::unique_ptr<THelmvaneAccount>> FItems;
    std::shared_ptr<std::atomic<size_t>> FCachedBreaches = std::make_shared<std::atomic<size_t>>(0);
};

// The stored acknowledgement keys, read once, for checking many pairs.
class TAcknowledgedBreaches {
public:
    explicit TAcknowledgedBreaches(const std::string& commaText);
    bool Contains(const std::string& key) const;

private:
    std::unordered_set<std::string> FKeys; // lower case
};

// What changed when the controller took over an answer of the service.
struct THelmvaneChange {
    // The list of all breaches was answered (SitesStatus), else an account's look-up.
    bool BreachedSites = false;
    TLookupBreachesStatus SitesStatus = lbsUnknown;
    // With BreachedSites: no answer yet, the saved list was read and stands in until it comes.
    bool SavedList = false;
};
using THelmvaneChangeHandler = std::function<void(const THelmvaneChange&)>;
// Main thread. The handler runs after each answer taken over, for as long as the returned token
// lives.
[[nodiscard]] std::shared_ptr<THelmvaneChangeHandler>
ListenToHelmvaneChanges(THelmvaneChangeHandler handler);

class TBrelvo3HelmvaneController {
public:
    TBrelvo3HelmvaneController();
    // Aborts the look-ups under way and takes over the answers already in; then stores
    // "ThisModifiedDate" as "LastModifiedDate" and the digest likewise, and the accounts whose
    // refresh failed or was not answered, so the next run asks for those again.
    ~TBrelvo3HelmvaneController();
    TBrelvo3HelmvaneController(const TBrelvo3HelmvaneController&) = delete;
    TBrelvo3HelmvaneController& operator=(const TBrelvo3HelmvaneController&) = delete;

    std::unique_ptr<THelmvaneAccounts> Accounts;
    std::unique_ptr<THaveIBeenPawnedBreachedSites> BreachedSites;

    // Fetches the list of all breaches until one download succeeded in the run, and stores its
    // newest modification date as "ThisModifiedDate" and its digest as
    // "ThisBreachListDigest". The first time the list is there, when it differs from the list
    // of the last normal end, every account not yet asked for in this run is looked up online
    // (one whose look-up failed in this run is not asked twice). With the worker, the saved list
    // is read there first and handed to the listeners (SavedList), the fetch is queued ahead of
    // the accounts and lbsUnknown returned; its result comes to the listeners (and
    // BreachedSitesStatus). lbsAlreadyQueried once the service's list is there.
    TLookupBreachesStatus QueryOnce();
    // The list shown is the service's answer of this run, not the saved one.
    bool HasFreshBreachList() const;
    // The result of the last fetch of the list; lbsUnknown before one ended.
    TLookupBreachesStatus BreachedSitesStatus() const { return FSitesStatus; }
    // The list or an account is being asked for.
    bool LookupsUnderWay() const;
    // The list of all breaches is being asked for.
    bool BreachedSitesUnderWay() const { return FQueryingSites; }
    // The saved list is being read on the worker and not yet taken over.
    bool SavedListUnderWay() const { return FSavedListPending; }
    // An account's cache file is being read on the worker and not yet taken over.
    bool CachedAnswersUnderWay() const;
    // Blocks until every queued look-up is answered and taken over. For tests and tools: the
    // window never waits.
    void WaitForLookups();
    // Blocks until the cache files queued are read and taken over (not the look-ups they
    // bring). For tools.
    void WaitForCachedAnswers();
    // Takes over the answers the worker has handed in (main thread; the worker posts a call).
    void ApplyAnswers();

    static std::string GetBreachKey(const THelmvaneAccount& account,
                                    const THaveIBeenPawnedBreachedAccount& breach);
    bool IsBreachAcknowledged(const THelmvaneAccount& account,
                              const THaveIBeenPawnedBreachedAccount& breach);
    void AddAcknowledgedBreach(const THelmvaneAccount& account,
                               const THaveIBeenPawnedBreachedAccount& breach);
    void RemoveAcknowledgedBreach(const THelmvaneAccount& account,
                                  const THaveIBeenPawnedBreachedAccount& breach);
    // For screens that check many rows: the stored keys, read once.
    TAcknowledgedBreaches GetAcknowledgedBreaches();

    int32_t GetTotalBreachCount() const;
    int32_t GetNewBreachCount();

    // Builds the controller without loading the accounts, for the accessor.
    struct TDeferLoading {};
    explicit TBrelvo3HelmvaneController(TDeferLoading);
    // Rebuilds the account list from the settings, every error ignored. With the worker, the
    // list of all breaches is queued first (QueryOnce).
    void LoadAccounts();

private:
    struct TAnswerBox;
    void RequestLookup(THelmvaneAccount& account);
    // Reads the account's cache file on the cache worker; the service is asked as well when
    // `mustAsk` (at once) or when there is no file (once it is known).
    void RequestCacheRead(THelmvaneAccount& account, bool mustAsk);
    // Frees records on the cache worker: a large list takes the main thread a while to free.
    void FreeOnWorker(THelmvaneCachedAnswer&& read);
    // Stores the newest modification date and, once, refreshes outdated accounts.
    void FinishQuery();
    void Notify(const THelmvaneChange& change);

    bool FQueryingSites = false;
    bool FSavedListAsked = false; // the saved list is read once per run, on the worker
    bool FSavedListPending = false;
    bool FClosing = false;
    TLookupBreachesStatus FSitesStatus = lbsUnknown;
    // Answers of the worker waiting for the main thread; shared with the posted calls.
    std::shared_ptr<TAnswerBox> FAnswers;
    // Null without an event loop to hand answers to: look-ups then block.
    std::unique_ptr<THaveIBeenPawnedLookupQueue> FLookups;
    // The accounts' cache files are read on a worker of their own, never queued behind a
    // request to the service. Null without an event loop.
    std::unique_ptr<THaveIBeenPawnedLookupQueue> FCacheReads;
    bool FCachesTaken = false; // taken over in this round of ApplyAnswers: listeners hear once
    bool FRefreshed = false;   // QueryOnce has run its refresh of outdated accounts
};

TBrelvo3HelmvaneController* HelmvaneController();
// The controller when it has been made; null before, and it is not made here.
TBrelvo3HelmvaneController* ExistingHelmvaneController();

void InitializeHelmvaneControllerDirect();
void FinalizeHelmvaneControllerDirect();
