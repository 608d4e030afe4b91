#include "Helmvane.Controller.Direct.h"

#include "Brelvo3.Logging.h"
#include "Brelvo3.Settings.h"
#include "Kalvum.Downloader.Curl.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.CommaText.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "Platform.StrUtils.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The cache reader's hold on loading the HTTP library (see LoadAccounts); a reader stopped
// before it lets go ends it with its thread.
thread_local std::optional<TCurlLoadingHold> GCacheReaderHold;

TBrelvo3HelmvaneController* GController = nullptr;

TBrelvo3HelmvaneSettings& Stored() {
    return *Brelvo3Settings()->Helmvane;
}

// Keeps the identifier readable in the file name while making sure it names one file inside
// the storage folder: the separators, the escape character itself and control characters are
// percent-encoded, so two identifiers never share a name.
std::string EscapeFileNamePart(const std::string& identifier) {
    return PercentEncode(identifier, [](unsigned char c) {
        return c != '/' && c != '\\' && c != '%' && c >= 0x20 && c != 0x7F;
    });
}

// 128-bit FNV-1a as 32 hexadecimal digits: names a cache file whose identifier is too long to
// spell out; two identifiers meeting on it is not a concern in practice.
std::string Hash128(const std::string& text) {
    using u128 = unsigned __int128;
    const u128 prime = (u128(1) << 88) + 0x13B;
    u128 hash = (u128(0x6C62272E07BB0142ULL) << 64) + 0x62B821756295C58DULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= prime;
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 31; i >= 0; --i, hash >>= 4)
        hex[static_cast<size_t>(i)] = digits[static_cast<unsigned>(hash & 15)];
    return hex;
}

// Longest file name most file systems accept, in bytes.
constexpr size_t MaxFileNameLength = 255;
// How much of a too long identifier stays readable in its file name.
constexpr size_t ShortenedPrefixLength = 96;

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Changes a stored comma list by `change` (which returns whether it changed it), applied to
// the list as the store holds it under its lock, in the same transaction: what another copy
// on the same store changed meanwhile is kept. An item the store cannot hold (a line break,
// which the INI file of portable mode refuses) is left out with a line in the log rather than
// blocking the whole list.
void ChangeList(TBrelvo3SettingStringValue& setting,
                const std::function<bool(std::vector<std::string>&)>& change) {
    size_t removed = 0;
    auto modify = [&](bool dropLineBreaks) {
        setting.Modify([&](std::string& text) {
            std::vector<std::string> items = ReadCommaText(text);
            bool changed = change(items);
            if (dropLineBreaks) {
                removed = std::erase_if(items, [](const std::string& item) {
                    return item.find_first_of("\r\n") != std::string::npos;
                });
                changed = changed || removed > 0;
            }
            if (changed)
                text = WriteCommaText(items);
            return changed;
        });
    };
    try {
        modify(false);
        return;
    } catch (const EIniFileException&) {
    }
    modify(true);
    for (size_t i = 0; i < removed; ++i)
        Brelvo3Logger()->LogLine("An entry of \"" + setting.ValueName +
                                 "\" holds a line break, which the settings file cannot hold; "
                                 "it was not stored.");
}

// Adds `item` to a stored list unless an entry equal to it (by `same`) is there.
void AddToList(TBrelvo3SettingStringValue& setting, const std::string& item,
               bool (*same)(const std::string&, const std::string&)) {
    ChangeList(setting, [&](std::vector<std::string>& items) {
        if (std::any_of(items.begin(), items.end(),
                        [&](const std::string& entry) { return same(entry, item); }))
            return false;
        items.push_back(item);
        return true;
    });
}

// Removes one entry equal to `item` from a stored list: the one spelt the same if there is
// one, else the first equal to it by `same`.
void RemoveFromList(TBrelvo3SettingStringValue& setting, const std::string& item,
                    bool (*same)(const std::string&, const std::string&)) {
    ChangeList(setting, [&](std::vector<std::string>& items) {
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end())
            it = std::find_if(items.begin(), items.end(),
                              [&](const std::string& entry) { return same(entry, item); });
        if (it == items.end())
            return false;
        items.erase(it);
        return true;
    });
}

bool SameKey(const std::string& a, const std::string& b) {
    return SameText(a, b);
}

bool SameIdentifier(const std::string& a, const std::string& b) {
    return a == b;
}

TBrelvo3SettingStringValue& StoredList(THelmvaneAccountType type) {
    return type == hvatEmailAddress ? Stored().AccountsEmailAddresses : Stored().AccountsUsernames;
}

// How two entries of a list of accounts compare: e-mail addresses without regard to case.
auto SameAccount(THelmvaneAccountType type) {
    return type == hvatEmailAddress ? &SameKey : &SameIdentifier;
}

// Whether the list of all breaches of this run (or of the last run that did not end normally)
// differs from the one of the last normal end, so cached answers may be outdated. Stores from
// before the digests compare the newest dates; a stored date beyond tomorrow proves nothing.
bool BreachListChanged() {
    const TDateTime lastDate = Stored().LastModifiedDate.GetValue();
    if (lastDate == 0)
        return true;
    const std::string lastDigest = Stored().LastBreachListDigest.GetValue();
    if (!lastDigest.empty())
        return Stored().ThisBreachListDigest.GetValue() != lastDigest;
    return lastDate < Stored().ThisModifiedDate.GetValue() || lastDate > Now() + 1;
}

std::string UnansweredKeyOf(THelmvaneAccountType type, const std::string& identifier) {
    return std::string(SHelmvaneAccountTypes[type]) + ":" + identifier;
}

// The accounts the last run ended without an answer for, by UnansweredKey.
std::unordered_set<std::string> StoredUnansweredAccounts() {
    const std::vector<std::string> keys = ReadCommaText(Stored().UnansweredAccounts.GetValue());
    return {keys.begin(), keys.end()};
}

std::vector<std::weak_ptr<THelmvaneChangeHandler>>& ChangeHandlers() {
    static std::vector<std::weak_ptr<THelmvaneChangeHandler>> handlers;
    return handlers;
}

} // namespace

// --- Cached answers -----------------------------------------------------------------------------

THelmvaneCacheShare::THelmvaneCacheShare(std::shared_ptr<std::atomic<size_t>> total, size_t count) {
    size_t held = total->load();
    do {
        if (count > MaxCachedBreaches - std::min(held, MaxCachedBreaches))
            return;
    } while (!total->compare_exchange_weak(held, held + count));
    FTotal = std::move(total);
    FCount = count;
}

THelmvaneCacheShare::THelmvaneCacheShare(THelmvaneCacheShare&& other) noexcept
    : FTotal(std::move(other.FTotal)), FCount(std::exchange(other.FCount, 0)) {}

THelmvaneCacheShare& THelmvaneCacheShare::operator=(THelmvaneCacheShare&& other) noexcept {
    if (this != &other) {
        Release();
        FTotal = std::move(other.FTotal);
        FCount = std::exchange(other.FCount, 0);
    }
    return *this;
}

void THelmvaneCacheShare::Release() noexcept {
    if (FTotal)
        FTotal->fetch_sub(FCount);
    FTotal.reset();
    FCount = 0;
}

namespace {

// The number of elements in the JSON array that `text` holds, counted by the commas outside
// strings and nested values; 0 for an empty array or a text that is none (the parser tells).
size_t CountListElements(std::string_view text) {
    size_t depth = 0, commas = 0;
    bool inString = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (depth == 1 && c != ']')
            any = true;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth <= 1)
                break;
            --depth;
        } else if (c == ',' && depth == 1) {
            ++commas;
        }
    }
    return any ? commas + 1 : 0;
}

// Whether `text` holds more breaches than `room`: counted before any record is made, so a file
// beyond the bound costs no more memory than its text. A text too short to hold that many
// elements (each takes two bytes and a comma) is not looked at.
bool HoldsMoreThan(std::string_view text, size_t room) {
    return text.size() / 3 >= room && CountListElements(text) > room;
}

} // namespace

THelmvaneCachedAnswer ReadCachedAnswer(const std::string& fileName,
                                       const std::shared_ptr<std::atomic<size_t>>& total,
                                       const std::atomic<bool>* abort) {
    THelmvaneCachedAnswer read;
    read.Breaches = std::make_unique<THaveIBeenPawnedBreachedAccounts>();
    read.Breaches->Abort = abort;
    // The file is read once: its text is counted against the bound before it is parsed.
    read.Whole = read.Breaches->LoadFromFile(fileName, &read.Size, [&](std::string_view text) {
        read.OverBound =
            total &&
            HoldsMoreThan(text, MaxCachedBreaches - std::min(total->load(), MaxCachedBreaches));
        return !read.OverBound;
    });
    read.Breaches->Abort = nullptr;
    if (read.OverBound) {
        read.Breaches.reset();
        read.Size = 0;
        return read;
    }
    const size_t count = read.Breaches->Count();
    if (total && count > 0) {
        read.Share = THelmvaneCacheShare(total, count);
        if (!read.Share.Taken()) {
            // Let go here, on the thread that read them.
            read.Breaches->Clear();
            read.Whole = false;
            read.OverBound = true;
        }
    }
    return read;
}

std::shared_ptr<THelmvaneChangeHandler> ListenToHelmvaneChanges(THelmvaneChangeHandler handler) {
    auto token = std::make_shared<THelmvaneChangeHandler>(std::move(handler));
    auto& handlers = ChangeHandlers();
    std::erase_if(handlers, [](const auto& weak) { return weak.expired(); });
    handlers.push_back(token);
    return token;
}

// --- THelmvaneAccount ---------------------------------------------------------------------------

THelmvaneAccount::THelmvaneAccount(std::string identifier, THelmvaneAccountType accountType)
    : AccountType(accountType), Breaches(std::make_unique<THaveIBeenPawnedBreachedAccounts>()),
      Identifier(std::move(identifier)) {
    static uint64_t serials = 0; // accounts are made on the main thread only
    FSerial = ++serials;
}

THelmvaneAccount::~THelmvaneAccount() {
    CancelLookup();
}

std::string THelmvaneAccount::LookupDataFileName() const {
    const std::string prefix = std::string(SHelmvaneAccountTypes[AccountType]) + "-";
    std::string name = EscapeFileNamePart(Identifier);
    if (prefix.size() + name.size() + 5 > MaxFileNameLength) {
        // Cut before an escape or a UTF-8 sequence that the limit would split.
        size_t cut = ShortenedPrefixLength;
        while (cut > 0 && ((static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80 ||
                           name[cut - 1] == '%' || (cut > 1 && name[cut - 2] == '%')))
            --cut;
        name = name.substr(0, cut) + "~" + Hash128(Identifier);
    }
    return GetAppConfigDir() + "storage/" + prefix + name + ".json";
}

void THelmvaneAccount::Lookup() {
    Lookup(BreachListChanged() || StoredUnansweredAccounts().count(UnansweredKey()) > 0);
}

void THelmvaneAccount::Lookup(bool mustAsk) {
    if (!LookupCached(mustAsk))
        LookupOnline();
}

bool THelmvaneAccount::LookupCached(bool mustAsk) {
    // The cached answer is shown until a newer one is in; without one, ask the service.
    if (!Load() || mustAsk)
        return false;
    Brelvo3Logger()->LogLine("Loaded " + Identifier + " (no newer information available).");
    return true;
}

void THelmvaneAccount::LookupOnline() {
    auto answer = std::make_unique<THaveIBeenPawnedBreachedAccounts>();
    const TLookupAccountStatus status = answer->LookupEmailAddress(Identifier);
    ApplyLookup(std::move(answer), status);
}

void THelmvaneAccount::BeginLookup() {
    FLookingUp = true;
}

void THelmvaneAccount::ApplyLookup(std::unique_ptr<THaveIBeenPawnedBreachedAccounts> answer,
                                   TLookupAccountStatus status) {
    FLookingUp = false;
    answer->Abort = nullptr;
    if (status == lasNotBreached || status == lasBreached) {
        Breaches = std::move(answer);
        FCacheShare = {};
        if (FSorted)
            Breaches->SortByBreachDate();
        FinishLookup(status, *Breaches);
    } else {
        // A failed or partly read answer replaces nothing: the last known breaches stay.
        FinishLookup(status, *answer);
    }
}

void THelmvaneAccount::FinishLookup(TLookupAccountStatus status,
                                    const THaveIBeenPawnedBreachedAccounts& answer) {
    if (status == lasNotBreached || status == lasBreached) {
        FLookedUpOnline = true;
        FHasAnswer = true;
        FFailure = {};
        // An answer the cache does not hold is still owed: the next run would otherwise show
        // the old cache file as current.
        FSaveFailed = !SaveLookupData();
        FRefreshOwed = FSaveFailed;
    } else {
        FRefreshOwed = true;
        FFailure.Status = status;
        FFailure.Outcome = answer.Outcome;
        // The screens give the reason in a sentence; the downloader's report and the service's
        // own words are kept here.
        // The same first line the screens quote, so the log never shows a second paragraph.
        const std::string& said = answer.Outcome.Said;
        Brelvo3Logger()->LogLine("The look-up of " + Identifier + " failed (" +
                                 std::string(LookupAccountStatusName(status)) + "): " +
                                 DownloadReportLine(CutWithEllipsis(answer.LastError, 300)) +
                                 (said.empty() ? std::string() : " The service said: " + said));
        // Read on the worker, the cache file comes (or came) on its own.
        if (!FHasAnswer && !FCacheOnWorker)
            Load();
    }
    Brelvo3Logger()->LogLine("Queryied " + Identifier + " (last results were outdated).");
}

void THelmvaneAccount::SortByBreachDate() {
    FSorted = true;
    Breaches->SortByBreachDate();
}

std::string THelmvaneAccount::UnansweredKey() const {
    return UnansweredKeyOf(AccountType, Identifier);
}

bool THelmvaneAccount::Load() {
    Breaches->Clear();
    FCacheShare = {};
    FHasAnswer = false;
    THelmvaneCachedAnswer read = ReadCachedAnswer(LookupDataFileName(), FCachedTotal);
    return TakeCache(read);
}

bool THelmvaneAccount::TakeCache(THelmvaneCachedAnswer& read) {
    if (read.OverBound) {
        Brelvo3Logger()->LogLine("The saved answer for " + Identifier +
                                 " was not read: the saved answers together may hold at most " +
                                 std::to_string(MaxCachedBreaches) + " breaches.");
        return false;
    }
    if (read.Size < 0)
        return false;
    Breaches = std::move(read.Breaches);
    FCacheShare = std::move(read.Share);
    if (FSorted)
        Breaches->SortByBreachDate();
    // The "not breached" answer has no body, so its cache file is empty.
    FHasAnswer = read.Whole || read.Size == 0;
    return true;
}

void THelmvaneAccount::BeginCacheRead() {
    FReadingCache = true;
    FCacheOnWorker = true;
}

bool THelmvaneAccount::ApplyCache(THelmvaneCachedAnswer& read, bool mustAsk) {
    FReadingCache = false;
    // The service's answer of this run is newer than any file.
    if (FLookedUpOnline)
        return true;
    // A failed look-up left nothing to show: the last answer stands in for it.
    if (!TakeCache(read))
        return false;
    if (!mustAsk)
        Brelvo3Logger()->LogLine("Loaded " + Identifier + " (no newer information available).");
    return true;
}

bool THelmvaneAccount::SaveLookupData() {
    // Taken out of Data: the records stand, so the text is not kept beside them.
    const std::string text = std::move(Breaches->Data).str();
    Breaches->Data.str(std::string());
    Breaches->Data.clear();
    try {
        const std::string fileName = LookupDataFileName();
        ForceDirectories(ExtractFilePath(fileName));
        WriteFileAtomic(fileName, text);
        return true;
    } catch (const std::exception& e) {
        // The previous cache file stays whole.
        Brelvo3Logger()->LogLine("The answer for " + Identifier +
                                 " could not be saved; it is asked for again at the next "
                                 "start: " +
                                 e.what());
        return false;
    }
}

// --- THelmvaneAccounts --------------------------------------------------------------------------

THelmvaneAccount* THelmvaneAccounts::AddAccount(const std::string& identifier,
                                                THelmvaneAccountType accountType) {
    // Stored lists are loaded as they are; only a new name is checked.
    if (!Loading && HasControlCharacter(identifier))
        throw EArgumentException("An account name cannot contain control characters such as "
                                 "line breaks or tabs.");
    // Twice in the list, an account would count every breach twice.
    if (!Loading && FindAccount(identifier, accountType))
        throw EAccountAlreadyMonitored("\"" + identifier + "\" is already monitored.");
    THelmvaneAccount* added =
        Append(identifier, accountType,
               BreachListChanged() ||
                   StoredUnansweredAccounts().count(UnansweredKeyOf(accountType, identifier)) > 0);
    if (!Loading) {
        try {
            AddToList(StoredList(accountType), identifier, SameAccount(accountType));
        } catch (...) {
            // Nothing was stored; the list in memory goes back to what it was.
            FItems.pop_back();
            throw;
        }
    }
    return added;
}

THelmvaneAccount* THelmvaneAccounts::FindSerial(uint64_t serial) const {
    for (const auto& account : FItems)
        if (account->Serial() == serial)
            return account.get();
    return nullptr;
}

int32_t THelmvaneAccounts::IndexOf(const THelmvaneAccount* account) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == account)
            return static_cast<int32_t>(i);
    return -1;
}

THelmvaneAccount* THelmvaneAccounts::FindAccount(const std::string& identifier,
                                                 THelmvaneAccountType accountType) const {
    for (const auto& account : FItems)
        if (account->AccountType == accountType &&
            (accountType == hvatEmailAddress ? SameText(account->Identifier, identifier)
                                             : account->Identifier == identifier))
            return account.get();
    return nullptr;
}

void THelmvaneAccounts::Delete(size_t index) {
    if (index < FItems.size())
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
}

void THelmvaneAccounts::Remove(size_t index) {
    if (index >= FItems.size())
        return;
    // Only this entry leaves its list: what another copy added meanwhile stays.
    const THelmvaneAccount& account = *FItems[index];
    RemoveFromList(StoredList(account.AccountType), account.Identifier,
                   SameAccount(account.AccountType));
    Delete(index);
}

void THelmvaneAccounts::LoadAccounts() {
    struct TLoadingGuard {
        bool& Flag;
        ~TLoadingGuard() { Flag = false; }
    } guard{Loading};
    Loading = true;
    FItems.clear();
    // Read once for all accounts, and their log lines written together: loading a cached
    // account costs reading its file, not a round of the settings store and the log per account.
    // Asked again: every account when the list of all breaches changed since the last normal
    // end, else those that run left unanswered.
    const bool listChanged = BreachListChanged();
    const std::unordered_set<std::string> unanswered = StoredUnansweredAccounts();
    const std::string emailAddresses = Stored().AccountsEmailAddresses.GetValue();
    const std::string usernames = Stored().AccountsUsernames.GetValue();
    TBrelvo3LogBatch logLines;
    for (const THelmvaneAccountType type : {hvatEmailAddress, hvatUsername})
        for (const auto& item :
             ReadCommaText(type == hvatEmailAddress ? emailAddresses : usernames))
            if (!item.empty())
                Append(item, type, listChanged || unanswered.count(UnansweredKeyOf(type, item)));
}

THelmvaneAccount* THelmvaneAccounts::Append(const std::string& identifier,
                                            THelmvaneAccountType accountType, bool mustAsk) {
    auto account = std::make_unique<THelmvaneAccount>(identifier, accountType);
    account->FCachedTotal = FCachedBreaches;
    if (OnReadCache) {
        FItems.push_back(std::move(account));
        THelmvaneAccount* added = FItems.back().get();
        OnReadCache(*added, mustAsk);
        return added;
    }
    bool queue = false;
    try {
        if (OnLookupOnline)
            queue = !account->LookupCached(mustAsk);
        else
            account->Lookup(mustAsk);
    } catch (const std::exception&) {
        account->Load();
    }
    FItems.push_back(std::move(account));
    THelmvaneAccount* added = FItems.back().get();
    // Queued once in the list; an account that does not stay (its list could not be saved) is
    // freed, which drops its request.
    if (queue)
        OnLookupOnline(*added);
    return added;
}

int32_t THelmvaneAccounts::GetTotalBreachCount() const {
    int32_t total = 0;
    for (const auto& account : FItems)
        total += static_cast<int32_t>(account->Breaches->Count());
    return total;
}

// --- TAcknowledgedBreaches ----------------------------------------------------------------------

TAcknowledgedBreaches::TAcknowledgedBreaches(const std::string& commaText) {
    for (const auto& key : ReadCommaText(commaText))
        FKeys.insert(LowerCase(key));
}

bool TAcknowledgedBreaches::Contains(const std::string& key) const {
    return FKeys.count(LowerCase(key)) > 0;
}

// --- TBrelvo3HelmvaneController -----------------------------------------------------------------

struct TBrelvo3HelmvaneController::TAnswerBox {
    using TAnswer = std::function<void(TBrelvo3HelmvaneController&)>;
    std::mutex Lock;
    std::vector<TAnswer> Ready;
    // Main thread only: cleared when the controller goes, so a late posted call does nothing.
    TBrelvo3HelmvaneController* Owner = nullptr;

    // Worker side: keeps the answer and asks the main thread to take it over.
    static void Deliver(const std::weak_ptr<TAnswerBox>& weak, TAnswer answer) {
        const std::shared_ptr<TAnswerBox> box = weak.lock();
        if (!box)
            return;
        {
            std::lock_guard guard(box->Lock);
            box->Ready.push_back(std::move(answer));
        }
        PostToMainThread([weak] {
            if (const std::shared_ptr<TAnswerBox> target = weak.lock(); target && target->Owner)
                target->Owner->ApplyAnswers();
        });
    }
};

TBrelvo3HelmvaneController::TBrelvo3HelmvaneController()
    : TBrelvo3HelmvaneController(TDeferLoading{}) {
    LoadAccounts();
}

// The list of all breaches exists before the first look-up, so a screen reaching the
// controller while a look-up waits finds it whole.
TBrelvo3HelmvaneController::TBrelvo3HelmvaneController(TDeferLoading)
    : Accounts(std::make_unique<THelmvaneAccounts>()),
      BreachedSites(std::make_unique<THaveIBeenPawnedBreachedSites>()),
      FAnswers(std::make_shared<TAnswerBox>()) {
    FAnswers->Owner = this;
    if (CanPostToMainThread()) {
        FLookups = std::make_unique<THaveIBeenPawnedLookupQueue>();
        FCacheReads = std::make_unique<THaveIBeenPawnedLookupQueue>();
        Accounts->OnLookupOnline = [this](THelmvaneAccount& account) { RequestLookup(account); };
        Accounts->OnReadCache = [this](THelmvaneAccount& account, bool mustAsk) {
            RequestCacheRead(account, mustAsk);
        };
    }
}

void TBrelvo3HelmvaneController::LoadAccounts() {
    // The look-up worker loads the HTTP library once the accounts' cache files are read, not
    // meanwhile: loading it maps some thirty libraries and stalls the reading for as long. The
    // reader holds it back from its first file to its last (its own jobs, in order, on its own
    // thread); without a reader the files are read here, under this hold.
    const TCurlLoadingHold hold;
    if (FCacheReads)
        FCacheReads->Enqueue([](const std::atomic<bool>&) { GCacheReaderHold.emplace(); });
    // The list of all breaches is asked for before the accounts: it decides whether their
    // cached answers are outdated, and the screens show it (or the saved one) at once.
    if (FLookups && !HasFreshBreachList())
        QueryOnce();
    try {
        Accounts->LoadAccounts();
    } catch (const std::exception&) {
        // The accounts read before the failure stay.
    }
    if (FCacheReads)
        FCacheReads->Enqueue([](const std::atomic<bool>&) { GCacheReaderHold.reset(); });
}

TBrelvo3HelmvaneController::~TBrelvo3HelmvaneController() {
    FClosing = true;
    // Nothing may wait for the network at the end: what is under way is aborted, what was
    // answered is still taken over (and its cache file written).
    for (size_t i = 0; i < Accounts->Count(); ++i)
        Accounts->GetAccount(i)->CancelLookup();
    if (FLookups)
        FLookups->Stop();
    if (FCacheReads)
        FCacheReads->Stop();
    ApplyAnswers();
    FAnswers->Owner = nullptr;
    // An account whose refresh failed or never came is named for the next run, which asks the
    // service for it again instead of trusting its old cache file; the others are up to date.
    std::vector<std::string> unanswered;
    std::unordered_set<std::string> held;
    for (size_t i = 0; i < Accounts->Count(); ++i) {
        const THelmvaneAccount& account = *Accounts->GetAccount(i);
        held.insert(account.UnansweredKey());
        if (account.RefreshOwed() || account.AskingService())
            unanswered.push_back(account.UnansweredKey());
    }
    // Named one by one up to a bound, so the end never adds much to the store; beyond it, or
    // when the list cannot be stored, no date is kept and the next run asks every account.
    constexpr size_t MaxUnansweredText = 64 * 1024;
    bool askAll = WriteCommaText(unanswered).size() > MaxUnansweredText;
    if (askAll)
        unanswered.clear();
    try {
        // Only this copy's accounts are named or cleared; those of another copy on the same
        // store stay as it left them, unless no stored list holds their account any more.
        std::unordered_set<std::string> listed;
        for (const THelmvaneAccountType type : {hvatEmailAddress, hvatUsername})
            for (const auto& item : ReadCommaText(StoredList(type).GetValue()))
                listed.insert(UnansweredKeyOf(type, item));
        const std::unordered_set<std::string> owed(unanswered.begin(), unanswered.end());
        ChangeList(Stored().UnansweredAccounts, [&](std::vector<std::string>& keys) {
            std::unordered_set<std::string> kept;
            const size_t before = keys.size();
            std::erase_if(keys, [&](const std::string& key) {
                const bool gone = !owed.count(key) && (held.count(key) || !listed.count(key));
                return gone || !kept.insert(key).second;
            });
            bool changed = keys.size() != before;
            for (const auto& key : unanswered)
                if (kept.insert(key).second) {
                    keys.push_back(key);
                    changed = true;
                }
            return changed;
        });
    } catch (const std::exception&) {
        askAll = true;
    }
    try {
        Stored().LastModifiedDate.SetValue(askAll ? 0 : Stored().ThisModifiedDate.GetValue());
        if (!askAll)
            Stored().LastBreachListDigest.SetValue(Stored().ThisBreachListDigest.GetValue());
    } catch (const std::exception&) {
        // Nothing to report to at shut-down.
    }
}

void TBrelvo3HelmvaneController::RequestLookup(THelmvaneAccount& account) {
    if (!FLookups) {
        account.LookupOnline();
        return;
    }
    account.BeginLookup();
    std::weak_ptr<TAnswerBox> box = FAnswers;
    FLookups->Enqueue([box, serial = account.Serial(), cancelled = account.LookupCancelled(),
                       identifier = account.Identifier](const std::atomic<bool>& stop) {
        // A removed account is not asked for, also when it is removed while its request waits
        // its turn or is under way.
        if (cancelled->load() || stop.load())
            return;
        auto answer = std::make_shared<std::unique_ptr<THaveIBeenPawnedBreachedAccounts>>(
            std::make_unique<THaveIBeenPawnedBreachedAccounts>());
        (*answer)->Abort = cancelled.get();
        const TLookupAccountStatus status = (*answer)->LookupEmailAddress(identifier);
        if (cancelled->load() || stop.load())
            return; // not answered: the account stays owed
        TAnswerBox::Deliver(box, [serial, answer, status](TBrelvo3HelmvaneController& c) {
            // Found again on the main thread, where accounts are freed: a removed account's
            // answer is dropped and nothing is stored for it.
            THelmvaneAccount* target = c.Accounts->FindSerial(serial);
            if (!target)
                return;
            target->ApplyLookup(std::move(*answer), status);
            c.Notify({});
        });
    });
}

void TBrelvo3HelmvaneController::RequestCacheRead(THelmvaneAccount& account, bool mustAsk) {
    account.BeginCacheRead();
    // Asked at once: the service's answer wins over the file, whichever comes first.
    if (mustAsk)
        RequestLookup(account);
    std::weak_ptr<TAnswerBox> box = FAnswers;
    FCacheReads->Enqueue([box, serial = account.Serial(), cancelled = account.LookupCancelled(),
                          fileName = account.LookupDataFileName(),
                          total = Accounts->CachedBreaches(),
                          mustAsk](const std::atomic<bool>& stop) {
        if (cancelled->load() || stop.load())
            return;
        auto read =
            std::make_shared<THelmvaneCachedAnswer>(ReadCachedAnswer(fileName, total, &stop));
        // Not wanted any more: freed here, off the main thread.
        if (cancelled->load() || stop.load())
            return;
        TAnswerBox::Deliver(box, [serial, read, mustAsk](TBrelvo3HelmvaneController& c) {
            THelmvaneAccount* target = c.Accounts->FindSerial(serial);
            if (!target) {
                c.FreeOnWorker(std::move(*read));
                return;
            }
            const bool hadFile = target->ApplyCache(*read, mustAsk);
            c.FreeOnWorker(std::move(*read));
            if (!hadFile && !c.FClosing && !target->LookedUpOnline() && !target->RefreshOwed() &&
                !target->AskingService())
                c.RequestLookup(*target);
            c.FCachesTaken = true;
        });
    });
}

void TBrelvo3HelmvaneController::FreeOnWorker(THelmvaneCachedAnswer&& read) {
    // No account holds them any more.
    read.Share = {};
    if (!read.Breaches || read.Breaches->Count() == 0)
        return;
    auto records = std::make_shared<THelmvaneCachedAnswer>(std::move(read));
    // Once the queue is stopped (the window closes) the job is dropped here, and they go here.
    FCacheReads->Enqueue([records](const std::atomic<bool>&) mutable { records.reset(); });
}

void TBrelvo3HelmvaneController::ApplyAnswers() {
    // The screens' refresh reads many settings: the store is looked at once for all of them.
    const TRegistryReadBatch storeReads;
    // The log lines of many cached accounts go out in one write.
    const TBrelvo3LogBatch logLines;
    for (;;) {
        std::vector<TAnswerBox::TAnswer> ready;
        {
            std::lock_guard guard(FAnswers->Lock);
            ready.swap(FAnswers->Ready);
        }
        if (ready.empty())
            break;
        for (auto& answer : ready)
            answer(*this);
    }
    // However many came together, the screens count their breaches once.
    if (std::exchange(FCachesTaken, false))
        Notify({});
}

void TBrelvo3HelmvaneController::WaitForLookups() {
    while (FLookups) {
        FCacheReads->WaitUntilIdle();
        FLookups->WaitUntilIdle();
        ApplyAnswers();
        if (!FLookups->Busy() && !FCacheReads->Busy() && !CachedAnswersUnderWay())
            return;
    }
}

void TBrelvo3HelmvaneController::WaitForCachedAnswers() {
    while (FCacheReads && CachedAnswersUnderWay()) {
        FCacheReads->WaitUntilIdle();
        ApplyAnswers();
        if (!FCacheReads->Busy())
            return;
    }
}

bool TBrelvo3HelmvaneController::CachedAnswersUnderWay() const {
    for (size_t i = 0; i < Accounts->Count(); ++i)
        if (Accounts->GetAccount(i)->ReadingCache())
            return true;
    return false;
}

bool TBrelvo3HelmvaneController::LookupsUnderWay() const {
    if (FQueryingSites)
        return true;
    for (size_t i = 0; i < Accounts->Count(); ++i)
        if (Accounts->GetAccount(i)->LookingUp())
            return true;
    return false;
}

void TBrelvo3HelmvaneController::Notify(const THelmvaneChange& change) {
    if (FClosing)
        return;
    // A handler may add listeners or drop its own token.
    const auto handlers = ChangeHandlers();
    for (const auto& weak : handlers)
        if (const auto handler = weak.lock(); handler && *handler)
            (*handler)(change);
}

bool TBrelvo3HelmvaneController::HasFreshBreachList() const {
    return BreachedSites->Count() > 0 && !BreachedSites->FromSavedList();
}

TLookupBreachesStatus TBrelvo3HelmvaneController::QueryOnce() {
    if (!FLookups || HasFreshBreachList()) {
        const TLookupBreachesStatus result = BreachedSites->QueryOnce();
        if (result != lbsAlreadyQueried)
            FSitesStatus = result;
        FinishQuery();
        return result;
    }
    if (FQueryingSites)
        return lbsUnknown;
    FQueryingSites = true;
    std::weak_ptr<TAnswerBox> box = FAnswers;
    // Ahead of the accounts: whether their cached answers are outdated depends on it.
    FLookups->EnqueueFirst([box](const std::atomic<bool>& stop) {
        auto sites = std::make_shared<std::unique_ptr<THaveIBeenPawnedBreachedSites>>(
            std::make_unique<THaveIBeenPawnedBreachedSites>());
        (*sites)->Abort = &stop;
        const TLookupBreachesStatus status = (*sites)->LookupBreaches();
        if (stop.load())
            return;
        TAnswerBox::Deliver(box, [sites, status](TBrelvo3HelmvaneController& c) {
            c.FQueryingSites = false;
            c.FSitesStatus = status;
            (*sites)->Abort = nullptr;
            if (status == lbsSuccess || c.BreachedSites->Count() == 0) {
                c.BreachedSites = std::move(*sites);
            } else {
                // The saved list already shown stays; the failure is what the screens report.
                c.BreachedSites->StatusCode = (*sites)->StatusCode;
                c.BreachedSites->LastError = (*sites)->LastError;
                c.BreachedSites->Outcome = (*sites)->Outcome;
            }
            c.FinishQuery();
            c.Notify({true, status});
        });
    });
    // Shown until the service's list is in, or for the run when it cannot be fetched. Read on
    // the worker, ahead of the fetch: whatever the file holds, the window does not wait for it.
    if (BreachedSites->Count() == 0 && !FSavedListAsked) {
        FSavedListAsked = true;
        FSavedListPending = true;
        FLookups->EnqueueFirst([box](const std::atomic<bool>& stop) {
            auto saved = std::make_shared<std::unique_ptr<THaveIBeenPawnedBreachedSites>>(
                std::make_unique<THaveIBeenPawnedBreachedSites>());
            (*saved)->Abort = &stop;
            (*saved)->LoadSavedList();
            (*saved)->Abort = nullptr;
            if (stop.load())
                return;
            TAnswerBox::Deliver(box, [saved](TBrelvo3HelmvaneController& c) {
                c.FSavedListPending = false;
                // None to show, or the service's list (or the saved one a failed fetch brought)
                // came first.
                if ((*saved)->Count() == 0 || c.BreachedSites->Count() > 0)
                    return;
                (*saved)->StatusCode = c.BreachedSites->StatusCode;
                (*saved)->LastError = c.BreachedSites->LastError;
                (*saved)->Outcome = c.BreachedSites->Outcome;
                c.BreachedSites = std::move(*saved);
                c.Notify({true, lbsUnknown, true});
            });
        });
    }
    return lbsUnknown;
}

void TBrelvo3HelmvaneController::FinishQuery() {
    const THaveIBeenPawnedBreachedAccount* newest = BreachedSites->GetNewestBreach();
    // The saved list stands in for the screens only: no newer date, no refresh.
    if (!newest || BreachedSites->FromSavedList())
        return;
    try {
        Stored().ThisModifiedDate.SetValue(newest->ModifiedDate);
        Stored().ThisBreachListDigest.SetValue(BreachedSites->GetListDigest());
    } catch (const std::exception&) {
        return;
    }
    if (FRefreshed)
        return; // one refresh per run; a failed account is retried by the next run
    FRefreshed = true;
    // The service knows of changes since the last run: answers read from the cache at start
    // may be outdated, so ask again for every account without a fresh answer. One that failed
    // in this run already is not asked twice; it stays owed to the next run.
    if (BreachListChanged())
        for (size_t i = 0; i < Accounts->Count(); ++i) {
            THelmvaneAccount* account = Accounts->GetAccount(i);
            if (!account->LookedUpOnline() && !account->RefreshOwed() && !account->AskingService())
                RequestLookup(*account);
        }
}

std::string
TBrelvo3HelmvaneController::GetBreachKey(const THelmvaneAccount& account,
                                         const THaveIBeenPawnedBreachedAccount& breach) {
    const TDateTimeParts p = DecodeDateTime(breach.ModifiedDate);
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d-%02d-%02d-%02d", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second);
    return account.Identifier + "-" + breach.Name + "-" + date;
}

bool TBrelvo3HelmvaneController::IsBreachAcknowledged(
    const THelmvaneAccount& account, const THaveIBeenPawnedBreachedAccount& breach) {
    return GetAcknowledgedBreaches().Contains(GetBreachKey(account, breach));
}

void TBrelvo3HelmvaneController::AddAcknowledgedBreach(
    const THelmvaneAccount& account, const THaveIBeenPawnedBreachedAccount& breach) {
    AddToList(Stored().AcknowledgedAccounts, GetBreachKey(account, breach), SameKey);
}

void TBrelvo3HelmvaneController::RemoveAcknowledgedBreach(
    const THelmvaneAccount& account, const THaveIBeenPawnedBreachedAccount& breach) {
    RemoveFromList(Stored().AcknowledgedAccounts, GetBreachKey(account, breach), SameKey);
}

TAcknowledgedBreaches TBrelvo3HelmvaneController::GetAcknowledgedBreaches() {
    return TAcknowledgedBreaches(Stored().AcknowledgedAccounts.GetValue());
}

int32_t TBrelvo3HelmvaneController::GetTotalBreachCount() const {
    return Accounts->GetTotalBreachCount();
}

int32_t TBrelvo3HelmvaneController::GetNewBreachCount() {
    const TAcknowledgedBreaches acknowledged = GetAcknowledgedBreaches();
    int32_t count = 0;
    for (size_t i = 0; i < Accounts->Count(); ++i) {
        const THelmvaneAccount& account = *Accounts->GetAccount(i);
        for (const auto& breach : account.Breaches->Records())
            if (!acknowledged.Contains(GetBreachKey(account, *breach)))
                ++count;
    }
    return count;
}

TBrelvo3HelmvaneController* HelmvaneController() {
    if (!GController) {
        // Known before the look-ups start: a call while one waits gets this same controller.
        GController = new TBrelvo3HelmvaneController(TBrelvo3HelmvaneController::TDeferLoading{});
        GController->LoadAccounts();
    }
    return GController;
}

TBrelvo3HelmvaneController* ExistingHelmvaneController() {
    return GController;
}

void InitializeHelmvaneControllerDirect() {
    GController = nullptr;
    // Temporary files of cache writes that a crash interrupted; nothing else in the folder.
    RemoveStaleTempFiles(GetAppConfigDir() + "storage/",
                         {"breaches.json",
                          std::string(SHelmvaneAccountTypes[hvatEmailAddress]) + "-*.json",
                          std::string(SHelmvaneAccountTypes[hvatUsername]) + "-*.json"});
}

void FinalizeHelmvaneControllerDirect() {
    delete GController;
    GController = nullptr;
}
