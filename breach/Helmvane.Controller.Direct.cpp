#include "Helmvane.Controller.Direct.h"

#include "Brelvo3.Logging.h"
#include "Brelvo3.Settings.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"
#include "Platform.Process.h"
#include "Platform.StrUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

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

} // namespace

// --- THelmvaneAccount ---------------------------------------------------------------------------

THelmvaneAccount::THelmvaneAccount(std::string identifier, THelmvaneAccountType accountType)
    : AccountType(accountType), Breaches(std::make_unique<THaveIBeenPawnedBreachedAccounts>()),
      Identifier(std::move(identifier)) {}

std::string THelmvaneAccount::LookupDataFileName() const {
    return GetAppConfigDir() + "storage/" + SHelmvaneAccountTypes[AccountType] + "-" +
           EscapeFileNamePart(Identifier) + ".json";
}

void THelmvaneAccount::Lookup() {
    const TDateTime thisDate = Stored().ThisModifiedDate.GetValue();
    const TDateTime lastDate = Stored().LastModifiedDate.GetValue();
    // Without a cache file there is nothing to show, so ask the service.
    if (lastDate < thisDate || lastDate == 0 || !FileExists(LookupDataFileName())) {
        LookupOnline();
    } else {
        Load();
        Brelvo3Logger()->LogLine("Loaded " + Identifier + " (no newer information available).");
    }
}

void THelmvaneAccount::LookupOnline() {
    Breaches->Clear();
    const TLookupAccountStatus status = Breaches->LookupEmailAddress(Identifier);
    if (status == lasNotBreached || status == lasBreached) {
        FLookedUpOnline = true;
        SaveLookupData();
    } else {
        // Show the last known answer rather than a partly read one.
        Breaches->Clear();
        Load();
    }
    Brelvo3Logger()->LogLine("Queryied " + Identifier + " (last results were outdated).");
}

void THelmvaneAccount::Load() {
    Breaches->LoadFromFile(LookupDataFileName());
}

void THelmvaneAccount::SaveLookupData() {
    try {
        const std::string fileName = LookupDataFileName();
        ForceDirectories(ExtractFilePath(fileName));
        WriteFileAtomic(fileName, Breaches->Data.str());
    } catch (const std::exception&) {
        // The previous cache file stays whole.
    }
}

// --- THelmvaneAccounts --------------------------------------------------------------------------

THelmvaneAccount* THelmvaneAccounts::AddAccount(const std::string& identifier,
                                                THelmvaneAccountType accountType) {
    auto account = std::make_unique<THelmvaneAccount>(identifier, accountType);
    try {
        account->Lookup();
    } catch (const std::exception&) {
        account->Load();
    }
    FItems.push_back(std::move(account));
    if (!Loading)
        SaveAccounts();
    return FItems.back().get();
}

void THelmvaneAccounts::Delete(size_t index) {
    if (index < FItems.size())
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
}

void THelmvaneAccounts::LoadAccounts() {
    struct TLoadingGuard {
        bool& Flag;
        ~TLoadingGuard() { Flag = false; }
    } guard{Loading};
    Loading = true;
    FItems.clear();
    for (const auto& item : ReadCommaText(Stored().AccountsEmailAddresses.GetValue()))
        if (!item.empty())
            AddAccount(item, hvatEmailAddress);
    for (const auto& item : ReadCommaText(Stored().AccountsUsernames.GetValue()))
        if (!item.empty())
            AddAccount(item, hvatUsername);
}

void THelmvaneAccounts::SaveAccounts() {
    std::vector<std::string> emails, usernames;
    for (const auto& account : FItems)
        (account->AccountType == hvatEmailAddress ? emails : usernames)
            .push_back(account->Identifier);
    Stored().AccountsEmailAddresses.SetValue(WriteCommaText(emails));
    Stored().AccountsUsernames.SetValue(WriteCommaText(usernames));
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

TBrelvo3HelmvaneController::TBrelvo3HelmvaneController()
    : Accounts(std::make_unique<THelmvaneAccounts>()) {
    try {
        Accounts->LoadAccounts();
    } catch (const std::exception&) {
        // The accounts read before the failure stay.
    }
    BreachedSites = std::make_unique<THaveIBeenPawnedBreachedSites>();
}

TBrelvo3HelmvaneController::~TBrelvo3HelmvaneController() {
    try {
        Stored().LastModifiedDate.SetValue(Stored().ThisModifiedDate.GetValue());
    } catch (const std::exception&) {
        // Nothing to report to at shut-down; the next run looks the accounts up again.
    }
}

TLookupBreachesStatus TBrelvo3HelmvaneController::QueryOnce() {
    const TLookupBreachesStatus result = BreachedSites->QueryOnce();
    const THaveIBeenPawnedBreachedAccount* newest = BreachedSites->GetNewestBreach();
    if (!newest)
        return result;
    try {
        Stored().ThisModifiedDate.SetValue(newest->ModifiedDate);
    } catch (const std::exception&) {
        return result;
    }
    // The service knows of changes since the last run: answers read from the cache at start
    // may be outdated, so ask again for every account without a fresh answer.
    if (newest->ModifiedDate > Stored().LastModifiedDate.GetValue())
        for (size_t i = 0; i < Accounts->Count(); ++i) {
            THelmvaneAccount* account = Accounts->GetAccount(i);
            if (!account->LookedUpOnline())
                account->LookupOnline();
        }
    return result;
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
    const std::string key = GetBreachKey(account, breach);
    auto keys = ReadCommaText(Stored().AcknowledgedAccounts.GetValue());
    if (std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return SameText(k, key); }))
        return;
    keys.push_back(key);
    Stored().AcknowledgedAccounts.SetValue(WriteCommaText(keys));
}

void TBrelvo3HelmvaneController::RemoveAcknowledgedBreach(
    const THelmvaneAccount& account, const THaveIBeenPawnedBreachedAccount& breach) {
    const std::string key = GetBreachKey(account, breach);
    auto keys = ReadCommaText(Stored().AcknowledgedAccounts.GetValue());
    auto it =
        std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return SameText(k, key); });
    if (it == keys.end())
        return;
    keys.erase(it);
    Stored().AcknowledgedAccounts.SetValue(WriteCommaText(keys));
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
    if (!GController)
        GController = new TBrelvo3HelmvaneController();
    return GController;
}

void InitializeHelmvaneControllerDirect() {
    GController = nullptr;
}

void FinalizeHelmvaneControllerDirect() {
    delete GController;
    GController = nullptr;
}
