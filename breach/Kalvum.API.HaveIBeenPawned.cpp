#include "Kalvum.API.HaveIBeenPawned.h"

#include "Kalvum.Date.h"
#include "Kalvum.Downloader.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

namespace {

constexpr char DefaultServiceURL[] = "https://haveibeenpwned.com";
constexpr char UserAgent[] = "Brelvo-Helm-Vane/3.0";
constexpr TDateTime QuerySpacing = 1.5 / 86400.0;
constexpr std::chrono::milliseconds WaitStep(10);

// The time the last request was let through.
TDateTime LastQueryTime = 0;
THaveIBeenPawnedClock Clock;

TDateTime ClockNow() {
    return Clock.Now ? Clock.Now() : Now();
}

void ClockSleep(std::chrono::milliseconds duration) {
    if (Clock.Sleep)
        Clock.Sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

// Keeps requests 1.5 s apart, counted between the moments they are let through, while the
// window goes on handling its messages.
void WaitForQuerySlot() {
    TDateTime now = ClockNow();
    if (now >= LastQueryTime) {
        while (now < LastQueryTime + QuerySpacing) {
            ProcessMessages();
            const auto left = std::chrono::milliseconds(static_cast<int64_t>(
                std::ceil((LastQueryTime + QuerySpacing - now) * MSecsPerDay)));
            ClockSleep(std::clamp(left, std::chrono::milliseconds(1), WaitStep));
            now = ClockNow();
        }
    }
    LastQueryTime = now;
}

// The account as one path segment: everything but the unreserved characters percent-encoded
// (UTF-8 bytes for the rest), so "/", "?", "#" or "%" cannot change the request. "." and ".."
// are encoded too, as a client would otherwise drop them as dot segments.
std::string EncodePathSegment(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const bool dotsOnly = text == "." || text == "..";
    std::string result;
    result.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~' ||
                                (c == '.' && !dotsOnly);
        if (unreserved) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

// Typed reads that yield the default for a missing key or a value of another JSON type.
std::string_view ReadString(const simdjson::dom::object& json, std::string_view key) {
    std::string_view value;
    if (json.at_key(key).get_string().get(value))
        return {};
    return value;
}

bool ReadBoolean(const simdjson::dom::object& json, std::string_view key) {
    bool value = false;
    if (json.at_key(key).get_bool().get(value))
        return false;
    return value;
}

int64_t ReadInteger(const simdjson::dom::object& json, std::string_view key) {
    simdjson::dom::element element;
    if (json.at_key(key).get(element))
        return 0;
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        return element.get_int64().value_unsafe();
    case simdjson::dom::element_type::DOUBLE: {
        const double real = element.get_double().value_unsafe();
        return std::isfinite(real) && std::fabs(real) < 9.2e18 ? std::llround(real) : 0;
    }
    default: // strings, flags, and numbers beyond the signed 64-bit range
        return 0;
    }
}

// The date, 0 for a date that does not exist; a missing date reads as an empty text.
TDateTime ReadDate(const simdjson::dom::object& json, std::string_view key) {
    try {
        return ISO_8601_2004_DateTime(std::string(ReadString(json, key)), false);
    } catch (const EConvertError&) {
        return 0.0;
    }
}

// The text value of a data class: strings as they are, numbers and flags as written; null,
// objects and arrays have none.
bool TryReadText(const simdjson::dom::element& element, std::string& text) {
    switch (element.type()) {
    case simdjson::dom::element_type::STRING:
        text = std::string_view(element.get_string().value_unsafe());
        return true;
    case simdjson::dom::element_type::INT64:
        text = std::to_string(element.get_int64().value_unsafe());
        return true;
    case simdjson::dom::element_type::UINT64:
        text = std::to_string(element.get_uint64().value_unsafe());
        return true;
    case simdjson::dom::element_type::DOUBLE: {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, element.get_double().value_unsafe());
        text.assign(buffer, end.ptr);
        return true;
    }
    case simdjson::dom::element_type::BOOL:
        text = element.get_bool().value_unsafe() ? "true" : "false";
        return true;
    default:
        return false;
    }
}

} // namespace

// Breach record

bool THaveIBeenPawnedBreachedAccount::LoadFromJSON(const simdjson::dom::object& JSON) {
    try {
        Name = ReadString(JSON, "Name");
        Title = ReadString(JSON, "Title");
        Domain = ReadString(JSON, "Domain");
        BreachDate = std::trunc(ReadDate(JSON, "BreachDate"));
        AddedDate = ReadDate(JSON, "AddedDate");
        ModifiedDate = ReadDate(JSON, "ModifiedDate");
        PwnCount = ReadInteger(JSON, "PwnCount");
        Description = ReadString(JSON, "Description");
        LogoType = ReadString(JSON, "LogoType");
        DataClasses.clear();
        simdjson::dom::array classes;
        if (!JSON.at_key("DataClasses").get_array().get(classes)) {
            for (const simdjson::dom::element element : classes) {
                std::string text;
                if (!TryReadText(element, text))
                    return false;
                DataClasses.push_back(std::move(text));
            }
        }
        IsVerified = ReadBoolean(JSON, "IsVerified");
        IsFabricated = ReadBoolean(JSON, "IsFabricated");
        IsSensitive = ReadBoolean(JSON, "IsSensitive");
        IsSpamList = ReadBoolean(JSON, "IsSpamList");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void THaveIBeenPawnedBreachedAccount::AssignTo(THaveIBeenPawnedBreachedAccount& Target) const {
    if (&Target != this)
        Target = *this;
}

int THaveIBeenPawnedBreachedAccount::CompareBreachDate(const THaveIBeenPawnedBreachedAccount& a,
                                                       const THaveIBeenPawnedBreachedAccount& b) {
    return static_cast<int>(std::lround(b.BreachDate - a.BreachDate));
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
        // The callers percent-encode what they put into the URL.
        const bool result = downloader->Download(URL, Data, true);
        StatusCode = downloader->StatusCode;
        LastError = downloader->StatusText;
        return result;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomHaveIBeenPawnedQuery::ParseRecords(std::istream& Stream) {
    try {
        Stream.clear();
        Stream.seekg(0, std::ios::end);
        const std::streamoff size = Stream.tellg();
        Stream.seekg(0, std::ios::beg);
        if (size < 0 || !Stream)
            throw EInOutError("Unable to read the answer");
        const auto length = static_cast<size_t>(size);
        FBuffer.resize(length + simdjson::SIMDJSON_PADDING);
        Stream.read(FBuffer.data(), size);
        if (Stream.gcount() != size)
            throw EInOutError("Unable to read the answer");

        simdjson::dom::element document;
        if (const auto error = FParser.parse(FBuffer.data(), length, false).get(document)) {
            LastError = simdjson::error_message(error);
            return false;
        }
        simdjson::dom::array array;
        if (document.get_array().get(array))
            return false;
        for (const simdjson::dom::element element : array) {
            simdjson::dom::object object;
            if (element.get_object().get(object))
                return false;
            auto record = std::make_unique<THaveIBeenPawnedBreachedAccount>();
            if (!record->LoadFromJSON(object))
                return false;
            FItems.push_back(std::move(record));
        }
        return true;
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
}

// All breaches

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::LookupBreaches() {
    TLookupBreachesStatus result = lbsUnknown;
    WaitForQuerySlot();
    try {
        const std::string fileName = GetAppConfigDir() + "storage/breaches.json";
        if (!Retrieve(ServiceURL() + "/api/v2/breaches"))
            result = lbsLookupFailed;
        else if (StatusCode != 200)
            result = lbsLookupException;
        else
            result = ParseData(Data);
        try {
            ForceDirectories(ExtractFilePath(fileName));
            WriteFileAtomic(fileName, Data.str());
        } catch (const std::exception&) {
            // The copy is only kept for the user; the list in memory is what counts.
        }
    } catch (const std::exception& e) {
        result = lbsLookupException;
        LastError = e.what();
    }
    return result;
}

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::QueryOnce() {
    return Count() > 0 ? lbsAlreadyQueried : LookupBreaches();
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
        if (__builtin_add_overflow(sum, item->PwnCount, &sum))
            sum = item->PwnCount > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

TLookupBreachesStatus THaveIBeenPawnedBreachedSites::ParseData(std::istream& Stream) {
    return ParseRecords(Stream) ? lbsSuccess : lbsParsingFailed;
}

// Breaches of one account

TLookupAccountStatus
THaveIBeenPawnedBreachedAccounts::LookupEmailAddress(const std::string& Account) {
    TLookupAccountStatus result = lasUnknown;
    WaitForQuerySlot();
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

bool THaveIBeenPawnedBreachedAccounts::LoadFromFile(const std::string& FileName) {
    try {
        std::string content;
        if (!ReadFileToString(FileName, content))
            return false;
        Data.str(std::move(content));
        Data.clear();
        const TLookupAccountStatus status = ParseData(Data);
        return status == lasNotBreached || status == lasBreached;
    } catch (const std::exception&) {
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

// Unit

void SetHaveIBeenPawnedClock(THaveIBeenPawnedClock NewClock) {
    Clock = std::move(NewClock);
}

void InitializeKalvumAPIHaveIBeenPawned() {
    LastQueryTime = 0;
}

void FinalizeKalvumAPIHaveIBeenPawned() {
    Clock = {};
}
