#include "Kalvum.API.HaveIBeenPawned.h"

#include "Brelvo3.Logging.h"
#include "Kalvum.Date.h"
#include "Kalvum.Downloader.h"
#include "Kalvum.Strings.URI.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"
#include "Platform.StrUtils.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <stdexcept>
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

// One parser per thread, reused by every element read there: a parser's first allocations cost
// more than reading a small answer. Buffers grown by an unusually large answer are let go.
constexpr size_t KeptParserCapacity = 16 * 1024 * 1024;

simdjson::dom::parser& ThreadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

// The bounds of every list and answer, downloaded or saved, whatever its size: at most
// MaxBreachRecords elements of at most MaxElementBytes of text each; of a breach's data classes
// the first MaxDataClasses are kept. The service's list holds under a thousand breaches of under
// 2 KB each with a few dozen data classes; a list beyond the first two bounds is not one the
// program understands and gives no records.
constexpr size_t MaxBreachRecords = 100000;
constexpr size_t MaxElementBytes = 1024 * 1024;
constexpr size_t MaxDataClasses = 100;
// Up to this size a text is parsed whole, beyond it element by element; the bounds are the same.
constexpr size_t WholeDocumentBytes = 4 * 1024 * 1024;
// An account's saved answer is read while the window waits: far above a real one (an account in
// every breach gives about 2 MB), below the cap of the list, which is read on the worker.
constexpr size_t MaxCacheFileSize = 16 * 1024 * 1024;

bool IsJSONBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// For answers that come from a stream other than a query's own Data.
std::string& ThreadBuffer() {
    thread_local std::string buffer;
    return buffer;
}

void ReleaseLargeBuffers() {
    if (ThreadParser().capacity() > KeptParserCapacity)
        ThreadParser() = simdjson::dom::parser();
    if (ThreadBuffer().capacity() > KeptParserCapacity)
        std::string().swap(ThreadBuffer());
}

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

// The fields of a breach object, in the order they are read.
enum TField {
    fName,
    fTitle,
    fDomain,
    fBreachDate,
    fAddedDate,
    fModifiedDate,
    fPwnCount,
    fDescription,
    fLogoType,
    fDataClasses,
    fIsVerified,
    fIsFabricated,
    fIsSensitive,
    fIsSpamList,
    fCount
};

// The field a key names, fCount for any other key. Sorted by length first: this runs for
// every key of every breach.
TField FieldOf(std::string_view key) {
    // The length is the case's: a comparison of a known length is a few instructions.
    auto is = [&]<size_t N>(const char(&name)[N], TField field) {
        return std::memcmp(key.data(), name, N - 1) == 0 ? field : fCount;
    };
    switch (key.size()) {
    case 4:
        return is("Name", fName);
    case 5:
        return is("Title", fTitle);
    case 6:
        return is("Domain", fDomain);
    case 8:
        return key[0] == 'P' ? is("PwnCount", fPwnCount) : is("LogoType", fLogoType);
    case 9:
        return is("AddedDate", fAddedDate);
    case 10:
        return key[0] == 'B'   ? is("BreachDate", fBreachDate)
               : key[2] == 'V' ? is("IsVerified", fIsVerified)
                               : is("IsSpamList", fIsSpamList);
    case 11:
        return key[0] == 'I'   ? is("IsSensitive", fIsSensitive)
               : key[1] == 'e' ? is("Description", fDescription)
                               : is("DataClasses", fDataClasses);
    case 12:
        return key[0] == 'M' ? is("ModifiedDate", fModifiedDate)
                             : is("IsFabricated", fIsFabricated);
    default:
        return fCount;
    }
}

// The values of the known keys, found in one pass over the object; the first of duplicate
// keys counts. Typed reads yield the default for a missing key or a value of another type.
class TFieldValues {
public:
    explicit TFieldValues(const simdjson::dom::object& json) {
        for (auto field = json.begin(); field != json.end(); ++field) {
            const TField known = FieldOf(field.key());
            if (known != fCount && !FPresent[known]) {
                FValues[known] = field.value();
                FPresent[known] = true;
            }
        }
    }

    bool Find(TField field, simdjson::dom::element& value) const {
        if (!FPresent[field])
            return false;
        value = FValues[field];
        return true;
    }

    std::string_view String(TField field) const {
        std::string_view value;
        if (!FPresent[field] || FValues[field].get_string().get(value))
            return {};
        return value;
    }

    bool Boolean(TField field) const {
        bool value = false;
        if (!FPresent[field] || FValues[field].get_bool().get(value))
            return false;
        return value;
    }

    // A number of accounts: never below 0, and a number beyond the 64-bit range is the
    // largest one rather than nothing. Texts and flags are of another type and read as 0, like
    // any other field of the wrong type. `negative` reports a count that was raised to 0.
    int64_t Count(TField field, bool& negative) const {
        negative = false;
        if (!FPresent[field])
            return 0;
        const simdjson::dom::element& element = FValues[field];
        switch (element.type()) {
        case simdjson::dom::element_type::INT64: {
            const int64_t value = element.get_int64().value_unsafe();
            negative = value < 0;
            return std::max<int64_t>(value, 0);
        }
        case simdjson::dom::element_type::UINT64:
            return INT64_MAX;
        case simdjson::dom::element_type::DOUBLE: {
            const double real = element.get_double().value_unsafe();
            negative = real < 0;
            if (!(real >= 0)) // negative or not a number
                return 0;
            // 2^63 is the first double above the range.
            return real >= 9223372036854775808.0 ? INT64_MAX : std::llround(real);
        }
        default:
            return 0;
        }
    }

    // The date, 0 for a date that does not exist; a missing date reads as an empty text.
    TDateTime Date(TField field) const {
        try {
            return ISO_8601_2004_DateTime(String(field), false);
        } catch (const EConvertError&) {
            return 0.0;
        }
    }

private:
    simdjson::dom::element FValues[fCount];
    bool FPresent[fCount] = {};
};

// The text value of a data class: strings as they are, numbers and flags as written (into
// `buffer`); null, objects and arrays have none.
bool TryReadText(const simdjson::dom::element& element, std::string& buffer,
                 std::string_view& text) {
    switch (element.type()) {
    case simdjson::dom::element_type::STRING:
        text = element.get_string().value_unsafe();
        return true;
    case simdjson::dom::element_type::INT64:
        buffer = std::to_string(element.get_int64().value_unsafe());
        break;
    case simdjson::dom::element_type::UINT64:
        buffer = std::to_string(element.get_uint64().value_unsafe());
        break;
    case simdjson::dom::element_type::DOUBLE: {
        char digits[32];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, element.get_double().value_unsafe());
        buffer.assign(digits, end.ptr);
        break;
    }
    case simdjson::dom::element_type::BOOL:
        text = element.get_bool().value_unsafe() ? "true" : "false";
        return true;
    default:
        return false;
    }
    text = buffer;
    return true;
}

// The log is written from the main thread only; answers are read on the look-up worker.
void LogLineFromAnyThread(const std::string& line) {
    if (!IsMainThread() && PostToMainThread([line] { Brelvo3Logger()->LogLine(line); }))
        return;
    Brelvo3Logger()->LogLine(line);
}

// The log hears of the first negative count of a run only: a list could hold hundreds.
std::atomic<bool> NegativeCountReported{false};

void ReportNegativeCount(const std::string& name) {
    if (NegativeCountReported.exchange(true))
        return;
    LogLineFromAnyThread("The breach \"" + name +
                         "\" gives a negative number of accounts; it counts as 0.");
}

// The code unit of the escape "\uXXXX" at `at`, -1 when there is none.
int32_t EscapedUnit(const char* text, size_t length, size_t at) {
    if (at + 6 > length || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int32_t unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Rewrites in place, at the same length, the two things that make the parser refuse a whole
// answer for one value: an escaped surrogate without its other half becomes "\ufffd", and an
// integer beyond 64 bits drops its last two digits for "e2", so it reads as a real number
// (which a count saturates). True when something was rewritten.
bool RepairAnswerText(char* text, size_t length) {
    bool changed = false;
    bool inString = false;
    for (size_t at = 0; at < length;) {
        const char c = text[at];
        if (inString) {
            if (c == '"')
                inString = false;
            if (c != '\\') {
                ++at;
                continue;
            }
            const int32_t unit = EscapedUnit(text, length, at);
            if (unit < 0xD800 || unit > 0xDFFF) {
                at += 2;
                continue;
            }
            if (unit <= 0xDBFF) {
                const int32_t low = EscapedUnit(text, length, at + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    at += 12;
                    continue;
                }
            }
            std::memcpy(text + at + 2, "fffd", 4);
            changed = true;
            at += 6;
            continue;
        }
        if (c == '"') {
            inString = true;
            ++at;
            continue;
        }
        if (!IsDigit(c)) {
            ++at;
            continue;
        }
        size_t end = at;
        bool integer = true;
        auto inNumber = [](char d) {
            return IsDigit(d) || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-';
        };
        for (; end < length && inNumber(text[end]); ++end)
            integer = integer && IsDigit(text[end]);
        if (integer && end - at > 19) {
            std::memcpy(text + end - 2, "e2", 2);
            changed = true;
        }
        at = end;
    }
    return changed;
}

// The end of the string whose opening quote is at `at`, npos when the text ends first. A quote
// is escaped when an odd number of backslashes stands before it.
size_t StringEnd(const char* text, size_t length, size_t at) {
    for (size_t from = at + 1; from < length;) {
        const void* found = std::memchr(text + from, '"', length - from);
        if (!found)
            return std::string::npos;
        const size_t quote = static_cast<size_t>(static_cast<const char*>(found) - text);
        size_t backslashes = 0;
        while (quote - backslashes > at + 1 && text[quote - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
    return std::string::npos;
}

// The end of the JSON value that starts at `at`, found by its brackets and quotes only (the
// parser checks the value itself); npos when the text ends first or no value starts there.
size_t ValueEnd(const char* text, size_t length, size_t at) {
    if (at >= length)
        return std::string::npos;
    const char first = text[at];
    if (first == '"')
        return StringEnd(text, length, at);
    if (first == '{' || first == '[') {
        size_t depth = 0;
        for (size_t i = at; i < length; ++i) {
            const char c = text[i];
            if (c == '"') {
                const size_t end = StringEnd(text, length, i);
                if (end == std::string::npos)
                    return end;
                i = end - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::string::npos;
    }
    if (first == ',' || first == ']' || first == '}' || first == ':' || IsJSONBlank(first))
        return std::string::npos;
    size_t end = at;
    while (end < length && !IsJSONBlank(text[end]) && text[end] != ',' && text[end] != ']')
        ++end;
    return end;
}

// The length of the largest element of the array the parser has just read whole, measured as
// ValueEnd measures it: from its first character to its last. Found from the parser's index of
// structural characters (brackets, commas, colons and the first character of every value), so
// the text itself is read only where an element begins or ends.
size_t LargestElement(const simdjson::dom::parser& parser, const char* text) {
    const uint32_t* const at = parser.implementation->structural_indexes.get();
    const size_t count = parser.implementation->n_structural_indexes;
    size_t largest = 0, depth = 0, start = 0;
    const auto measure = [&](size_t end) {
        while (end > start && IsJSONBlank(text[end - 1]))
            --end;
        largest = std::max(largest, end - start);
    };
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at[i]];
        if (c == '[' || c == '{') {
            if (depth++ == 0 && i + 1 < count)
                start = at[i + 1];
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                measure(at[i]);
                break;
            }
        } else if (c == ',' && depth == 1) {
            measure(at[i]);
            if (i + 1 < count)
                start = at[i + 1];
        }
    }
    return largest;
}

// Reads an array of breach objects within the bounds above. A text of up to WholeDocumentBytes is
// parsed whole; a larger one element by element, so neither a tree nor an index of the whole text
// is ever held: memory follows the largest element and the records. As the reading of one
// document: text that is not JSON, a list too long or an element too large gives no records; at
// an element that is not a breach the reading stops, keeping the records before it, and the rest
// is only checked. An element the parser refuses is read once more from a repaired copy. Gives
// up, without records, when `abort` turns true.
bool ReadBreachList(const char* text, size_t length,
                    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>>& items,
                    const std::atomic<bool>* abort, std::string& lastError) {
    const size_t before = items.size();
    const auto invalid = [&](std::string message) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(before), items.end());
        lastError = std::move(message);
        return false;
    };
    const auto skipBlanks = [&](size_t& at) {
        while (at < length && IsJSONBlank(text[at]))
            ++at;
    };
    const auto tooMany = [&] {
        return invalid("The list holds more than " + std::to_string(MaxBreachRecords) +
                       " breaches.");
    };
    const auto tooLarge = [&] {
        return invalid("An element of the list is larger than " +
                       std::to_string(MaxElementBytes / 1024) + " KB.");
    };
    const char* const syntax = simdjson::error_message(simdjson::TAPE_ERROR);
    size_t at = 0;
    skipBlanks(at);
    if (at == length || text[at] != '[')
        return invalid(at == length ? simdjson::error_message(simdjson::EMPTY) : syntax);
    ++at;
    skipBlanks(at);
    bool stopped = false;
    // A record from each element, until one is not a breach; the rest is only checked.
    const auto take = [&](simdjson::dom::element element) {
        if (stopped)
            return;
        simdjson::dom::object fields;
        if (element.get_object().get(fields)) {
            stopped = true;
            return;
        }
        auto record = std::make_unique<THaveIBeenPawnedBreachedAccount>();
        if (record->LoadFromJSON(fields))
            items.push_back(std::move(record));
        else
            stopped = true;
    };
    // A list of the size the service sends is parsed whole: splitting it costs more than the
    // parse, and its tree stays a few times the size of a text this small.
    if (length <= WholeDocumentBytes) {
        simdjson::dom::element document;
        if (!ThreadParser().parse(text, length, false).get(document)) {
            simdjson::dom::array elements;
            if (document.get_array().get(elements))
                return invalid(syntax);
            if (elements.size() > MaxBreachRecords)
                return tooMany();
            if (length > MaxElementBytes && LargestElement(ThreadParser(), text) > MaxElementBytes)
                return tooLarge();
            // Room for all of them in one piece: a list grown step by step leaves its smaller
            // copies behind as holes among the records.
            items.reserve(before + elements.size());
            for (simdjson::dom::element element : elements)
                take(element);
            return !stopped;
        }
        // A text the parser refuses is read element by element, each repaired on its own.
    }
    std::string repaired;
    const auto parseOne = [&](size_t from, size_t to) -> simdjson::error_code {
        // The element lies inside the text, which has the padding after its end.
        simdjson::dom::element element;
        auto error = ThreadParser().parse(text + from, to - from, false).get(element);
        if (error) {
            repaired.assign(text + from, to - from);
            repaired.reserve(repaired.size() + simdjson::SIMDJSON_PADDING);
            if (!RepairAnswerText(repaired.data(), repaired.size()))
                return error;
            error = ThreadParser().parse(repaired.data(), repaired.size(), false).get(element);
            if (error)
                return error;
        }
        take(element);
        return simdjson::SUCCESS;
    };
    if (at < length && text[at] == ']') {
        ++at;
    } else {
        for (size_t count = 0;; ++count) {
            if (count % 1024 == 0 && abort && abort->load())
                return invalid("Aborted.");
            // Checked after a stop as well, so the rest costs no more than a list may hold.
            if (count == MaxBreachRecords)
                return tooMany();
            const size_t end = ValueEnd(text, length, at);
            if (end == std::string::npos)
                return invalid(syntax);
            if (end - at > MaxElementBytes)
                return tooLarge();
            if (const auto error = parseOne(at, end))
                return invalid(simdjson::error_message(error));
            at = end;
            skipBlanks(at);
            if (at < length && text[at] == ',') {
                ++at;
                skipBlanks(at);
                continue;
            }
            if (at < length && text[at] == ']') {
                ++at;
                break;
            }
            return invalid(syntax);
        }
    }
    skipBlanks(at);
    if (at != length)
        return invalid(syntax);
    return !stopped;
}

// Hashes a text by its length and a few words spread over it: descriptions differ there, and
// hashing every byte of each would cost more than reading the list. Texts that differ only
// elsewhere share a hash, which the table bounds (MaxChain).
size_t HashText(std::string_view text) {
    const char* const data = text.data();
    const size_t size = text.size();
    auto word = [data](size_t at) {
        uint64_t value;
        std::memcpy(&value, data + at, sizeof value);
        return value;
    };
    uint64_t hash = size * 0x9E3779B97F4A7C15ULL;
    auto mix = [&hash](uint64_t value) {
        hash = (hash ^ value) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    };
    if (size < 8) {
        uint64_t value = 0;
        std::memcpy(&value, data, size);
        mix(value);
    } else if (size <= 64) {
        for (size_t at = 0; at + 8 <= size; at += 8)
            mix(word(at));
        mix(word(size - 8));
    } else {
        mix(word(0));
        mix(word(8));
        for (size_t part = 1; part < 6; ++part)
            mix(word(size * part / 6));
        mix(word(size - 16));
        mix(word(size - 8));
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
}

// A bucket holds this many texts at most: a new text that finds none equal among them goes
// unshared. So a hostile list of texts that share a hash, or only the bits of it that pick the
// bucket, costs no more than its size to read and to free; the table grows with its texts, so
// ordinary buckets hold one or two.
constexpr size_t MaxChain = 8;

// Hashes every byte: data class names and lists of them are short.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t hash = seed ^ (size * 0x9E3779B97F4A7C15ULL);
    auto mix = [&hash](uint64_t value) {
        hash = (hash ^ value) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    };
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t value;
        std::memcpy(&value, bytes + at, sizeof value);
        mix(value);
    }
    uint64_t rest = 0;
    if (size > at)
        std::memcpy(&rest, bytes + at, size - at);
    mix(rest);
    return hash ^ (hash >> 29);
}

// Differs from run to run, so no file can be made to crowd out the service's names.
uint64_t ProcessSeed() {
    static const uint64_t seed = [] {
        uint64_t value =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        value ^= reinterpret_cast<uintptr_t>(&value) * 0x9E3779B97F4A7C15ULL;
        return HashBytes(&value, sizeof value, 0x243F6A8885A308D3ULL);
    }();
    return seed;
}

// Data class names and lists of them, each held once for the whole process and never freed: the
// service uses a few hundred names, in about as many lists as it has breaches. The tables are
// small, so a fresh process touches few pages for them, and bounded: a name or list they cannot
// take stays with its record, as any name a caller adds does. Entries are found without the lock
// (they are only ever added, each whole before it is published) and added under it.
constexpr size_t NameSlots = 1024, MaxNames = 512, MaxNameBytes = 64;
constexpr size_t ListSlots = 4096, MaxLists = 2048, MaxListItems = 64 * 1024;
constexpr size_t MaxProbes = 16;

template <class T, size_t Slots> struct TInternTable {
    std::atomic<const T*> Slot[Slots] = {};
    std::mutex Lock;
    size_t Count = 0;
    size_t Items = 0; // names in all lists

    // The entry `equal` accepts, searched from `hash`; null when there is none.
    template <class TEqual> const T* Find(uint64_t hash, TEqual equal) const {
        for (size_t probe = 0; probe < MaxProbes; ++probe) {
            const T* entry = Slot[(hash + probe) & (Slots - 1)].load(std::memory_order_acquire);
            if (!entry)
                return nullptr;
            if (equal(*entry))
                return entry;
        }
        return nullptr;
    }

    // Publishes `entry` (made by `make`) in a free slot near `hash`; null when there is none.
    template <class TMake> const T* Add(uint64_t hash, TMake make) {
        for (size_t probe = 0; probe < MaxProbes; ++probe) {
            auto& slot = Slot[(hash + probe) & (Slots - 1)];
            if (!slot.load(std::memory_order_relaxed)) {
                const T* entry = make();
                slot.store(entry, std::memory_order_release);
                ++Count;
                return entry;
            }
        }
        return nullptr;
    }
};

} // namespace

struct alignas(uintptr_t) TDataClassList::TBlock {
    uint32_t Count = 0;
    uint32_t Capacity = 0;
    bool Shared = false; // held by the table of lists, never freed
    uintptr_t* Items() { return reinterpret_cast<uintptr_t*>(this + 1); }
    const uintptr_t* Items() const { return reinterpret_cast<const uintptr_t*>(this + 1); }

    static TBlock* Allocate(size_t capacity) {
        void* memory = ::operator new(sizeof(TBlock) + capacity * sizeof(uintptr_t));
        auto* block = new (memory) TBlock;
        block->Capacity = static_cast<uint32_t>(capacity);
        return block;
    }
};

namespace {

using TNameTable = TInternTable<std::string, NameSlots>;
using TListTable = TInternTable<TDataClassList::TBlock, ListSlots>;

TNameTable& NameTable() {
    static auto* table = new TNameTable;
    return *table;
}

TListTable& ListTable() {
    static auto* table = new TListTable;
    return *table;
}

const std::string* FindName(std::string_view name, uint64_t hash) {
    return NameTable().Find(hash, [name](const std::string& entry) { return entry == name; });
}

// The process's copy of a data class name; null when the table cannot take it.
const std::string* InternName(std::string_view name) {
    if (name.size() > MaxNameBytes)
        return nullptr;
    const uint64_t hash = HashBytes(name.data(), name.size(), ProcessSeed());
    if (const std::string* found = FindName(name, hash))
        return found;
    TNameTable& table = NameTable();
    std::lock_guard guard(table.Lock);
    if (const std::string* found = FindName(name, hash))
        return found;
    if (table.Count >= MaxNames)
        return nullptr;
    return table.Add(hash, [name] { return new std::string(name); });
}

// The hash of a list of names under which the table of lists files it: of each name its length
// and its first, middle and last bytes, which tell the service's names apart; the entries found
// are compared whole, and a run of lists this hash does not tell apart is bounded (MaxProbes).
uint64_t ListHash(const std::string_view* names, size_t count) {
    uint64_t hash = ProcessSeed() ^ count;
    for (const std::string_view name : std::span(names, count)) {
        const size_t size = name.size();
        const auto byte = [&name](size_t at) { return static_cast<unsigned char>(name[at]); };
        const uint64_t value = size == 0 ? 0
                                         : size | uint64_t(byte(0)) << 32 |
                                               uint64_t(byte(size / 2)) << 40 |
                                               uint64_t(byte(size - 1)) << 48;
        hash = (hash ^ value) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 29;
    }
    return hash;
}

// The process's list of these names; null when there is none yet.
const TDataClassList::TBlock* FindList(const std::string_view* names, size_t count, uint64_t hash) {
    return ListTable().Find(hash, [names, count](const TDataClassList::TBlock& entry) {
        if (entry.Count != count)
            return false;
        const uintptr_t* items = entry.Items();
        for (size_t i = 0; i < count; ++i)
            if (*reinterpret_cast<const std::string*>(items[i]) != names[i])
                return false;
        return true;
    });
}

// The process's list of these names (`items` their copies in the table of names); null when the
// table of lists cannot take it.
const TDataClassList::TBlock* InternList(const std::string_view* names, const uintptr_t* items,
                                         size_t count, uint64_t hash) {
    TListTable& table = ListTable();
    std::lock_guard guard(table.Lock);
    if (const auto* found = FindList(names, count, hash))
        return found;
    if (table.Count >= MaxLists || table.Items + count > MaxListItems)
        return nullptr;
    const auto* added = table.Add(hash, [items, count] {
        TDataClassList::TBlock* block = TDataClassList::TBlock::Allocate(count);
        std::memcpy(block->Items(), items, count * sizeof *items);
        block->Count = static_cast<uint32_t>(count);
        block->Shared = true;
        return block;
    });
    if (added)
        table.Items += count;
    return added;
}

} // namespace

// The text follows the node in the same allocation.
struct TSharedText::TNode {
    std::atomic<size_t> Holders{1};
    size_t Hash = 0;
    TNode* Next = nullptr; // in its bucket; guarded by the table's lock, like Listed
    uint32_t Size = 0;
    bool Listed = false;
    std::atomic<std::string*> Str{nullptr}; // made when asked for

    std::string_view Text() const { return {reinterpret_cast<const char*>(this + 1), Size}; }

    static TNode* Make(std::string_view text, size_t hash) {
        auto* node = new (::operator new(sizeof(TNode) + text.size())) TNode;
        node->Hash = hash;
        node->Size = static_cast<uint32_t>(text.size());
        std::memcpy(reinterpret_cast<char*>(node + 1), text.data(), text.size());
        return node;
    }
    static void Free(TNode* node) noexcept {
        delete node->Str.load(std::memory_order_acquire);
        node->~TNode();
        ::operator delete(node);
    }
};

namespace {

// The texts held by records, each once, chained by their hashes; an entry leaves with the last
// holder of its text.
struct TSharedTexts {
    std::mutex Lock;
    std::vector<TSharedText::TNode*> Buckets; // a power of two of them
    size_t Count = 0;

    TSharedText::TNode*& Bucket(size_t hash) { return Buckets[hash & (Buckets.size() - 1)]; }

    void Unlink(TSharedText::TNode* node) {
        for (TSharedText::TNode** at = &Bucket(node->Hash); *at; at = &(*at)->Next)
            if (*at == node) {
                *at = node->Next;
                node->Listed = false;
                --Count;
                return;
            }
    }

    void Grow() {
        std::vector<TSharedText::TNode*> old(Buckets.empty() ? 1024 : Buckets.size() * 2);
        old.swap(Buckets);
        for (TSharedText::TNode* node : old)
            while (node) {
                TSharedText::TNode* next = node->Next;
                TSharedText::TNode*& bucket = Bucket(node->Hash);
                node->Next = bucket;
                bucket = node;
                node = next;
            }
    }
};

// Never freed: a record may outlive the units (a worker's answer at the end of the run).
TSharedTexts& SharedTexts() {
    static auto* texts = new TSharedTexts;
    return *texts;
}

// A holder more for a text whose holders have not all gone; false when they have.
bool Hold(TSharedText::TNode* node) {
    size_t holders = node->Holders.load(std::memory_order_relaxed);
    while (holders != 0)
        if (node->Holders.compare_exchange_weak(holders, holders + 1, std::memory_order_relaxed))
            return true;
    return false;
}

// The node of an equal text, or a new one, with a holder for the caller.
TSharedText::TNode* InternText(std::string_view text) {
    const size_t hash = HashText(text);
    TSharedTexts& shared = SharedTexts();
    std::lock_guard guard(shared.Lock);
    if (shared.Buckets.empty())
        shared.Grow();
    size_t chain = 0;
    for (TSharedText::TNode** at = &shared.Bucket(hash); *at;) {
        TSharedText::TNode* node = *at;
        if (node->Hash == hash && node->Text() == text) {
            if (Hold(node))
                return node;
            // Its last holder is letting it go: the new text takes its place.
            *at = node->Next;
            node->Listed = false;
            --shared.Count;
            continue;
        }
        ++chain;
        at = &node->Next;
    }
    // The walk above is bounded too: no bucket is ever given more.
    const bool listed = chain < MaxChain;
    if (text.size() > UINT32_MAX)
        throw std::length_error("text too long to share");
    auto* node = TSharedText::TNode::Make(text, hash);
    if (!listed)
        return node;
    if (shared.Count >= shared.Buckets.size())
        shared.Grow();
    TSharedText::TNode*& bucket = shared.Bucket(hash);
    node->Next = bucket;
    node->Listed = true;
    bucket = node;
    ++shared.Count;
    return node;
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

// Shared text

TSharedText::TSharedText(const TSharedText& other) noexcept : FNode(other.FNode) {
    if (FNode)
        FNode->Holders.fetch_add(1, std::memory_order_relaxed);
}

TSharedText& TSharedText::operator=(const TSharedText& other) noexcept {
    if (other.FNode)
        other.FNode->Holders.fetch_add(1, std::memory_order_relaxed);
    Release(std::exchange(FNode, other.FNode));
    return *this;
}

TSharedText& TSharedText::operator=(TSharedText&& other) noexcept {
    if (this != &other)
        Release(std::exchange(FNode, std::exchange(other.FNode, nullptr)));
    return *this;
}

TSharedText& TSharedText::operator=(std::string_view text) {
    if (FNode && FNode->Text() == text)
        return *this;
    TNode* const node = text.empty() ? nullptr : InternText(text);
    Release(std::exchange(FNode, node));
    return *this;
}

void TSharedText::Release(TNode* node) noexcept {
    if (!node || node->Holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    {
        TSharedTexts& shared = SharedTexts();
        std::lock_guard guard(shared.Lock);
        // A text equal to it may have taken its place already.
        if (node->Listed)
            shared.Unlink(node);
    }
    TNode::Free(node);
}

size_t TSharedText::Hash(std::string_view text) {
    return HashText(text);
}

const std::string& TSharedText::str() const {
    static const std::string empty;
    if (!FNode)
        return empty;
    std::string* text = FNode->Str.load(std::memory_order_acquire);
    if (text)
        return *text;
    // Made once for all holders, on whichever thread asks first.
    auto made = std::make_unique<std::string>(FNode->Text());
    if (FNode->Str.compare_exchange_strong(text, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *text;
}

std::string_view TSharedText::view() const {
    return FNode ? FNode->Text() : std::string_view();
}

// Data classes

TDataClassList::TDataClassList(std::initializer_list<std::string_view> names) {
    *this = names;
}

TDataClassList::TDataClassList(const TDataClassList& other) {
    if (!other.FBlock || other.FBlock->Shared) {
        FBlock = other.FBlock;
        return;
    }
    TBlock* block = TBlock::Allocate(other.FBlock->Count);
    struct TGuard {
        TBlock*& Block;
        ~TGuard() { Free(Block); }
    } guard{block};
    for (const uintptr_t item : std::span(other.FBlock->Items(), other.FBlock->Count)) {
        block->Items()[block->Count] =
            item & 1 ? reinterpret_cast<uintptr_t>(new std::string(*Name(item))) | 1 : item;
        ++block->Count;
    }
    FBlock = std::exchange(block, nullptr);
}

TDataClassList& TDataClassList::operator=(const TDataClassList& other) {
    if (this != &other) {
        TDataClassList copy(other);
        std::swap(FBlock, copy.FBlock);
    }
    return *this;
}

TDataClassList& TDataClassList::operator=(TDataClassList&& other) noexcept {
    if (this != &other)
        Free(std::exchange(FBlock, std::exchange(other.FBlock, nullptr)));
    return *this;
}

TDataClassList& TDataClassList::operator=(std::initializer_list<std::string_view> names) {
    TDataClassList list;
    list.reserve(names.size());
    for (const std::string_view name : names)
        list.push_back(name);
    return *this = std::move(list);
}

TDataClassList& TDataClassList::operator=(const std::vector<std::string>& names) {
    TDataClassList list;
    list.reserve(names.size());
    for (const std::string& name : names)
        list.push_back(name);
    return *this = std::move(list);
}

size_t TDataClassList::size() const {
    return FBlock ? FBlock->Count : 0;
}

const std::string& TDataClassList::at(size_t index) const {
    if (index >= size())
        throw std::out_of_range("data class " + std::to_string(index) + " of " +
                                std::to_string(size()));
    return (*this)[index];
}

TDataClassList::const_iterator TDataClassList::begin() const {
    return const_iterator(FBlock ? FBlock->Items() : nullptr);
}

void TDataClassList::push_back(std::string_view name) {
    MakeOwn(size() + 1);
    // A name the process holds already costs nothing; any other is the list's own.
    const std::string* shared =
        name.size() <= MaxNameBytes
            ? FindName(name, HashBytes(name.data(), name.size(), ProcessSeed()))
            : nullptr;
    FBlock->Items()[FBlock->Count] = shared
                                         ? reinterpret_cast<uintptr_t>(shared)
                                         : reinterpret_cast<uintptr_t>(new std::string(name)) | 1;
    ++FBlock->Count;
}

void TDataClassList::clear() {
    Free(std::exchange(FBlock, nullptr));
}

void TDataClassList::reserve(size_t count) {
    if (count > size())
        MakeOwn(count);
}

void TDataClassList::MakeOwn(size_t capacity) {
    if (FBlock && !FBlock->Shared && FBlock->Capacity >= capacity)
        return;
    if (capacity > UINT32_MAX)
        throw std::length_error("too many data classes");
    if (FBlock && !FBlock->Shared)
        capacity =
            std::max<size_t>(capacity, std::min<size_t>(FBlock->Capacity * 2ULL, UINT32_MAX));
    TBlock* block = TBlock::Allocate(std::max<size_t>(capacity, 4));
    if (FBlock) {
        // The names move over: a shared list's are the table's, an own list's now the new one's.
        std::memcpy(block->Items(), FBlock->Items(), FBlock->Count * sizeof(uintptr_t));
        block->Count = FBlock->Count;
        if (!FBlock->Shared)
            ::operator delete(FBlock);
    }
    FBlock = block;
}

void TDataClassList::Free(TBlock* block) noexcept {
    if (!block || block->Shared)
        return;
    for (const uintptr_t item : std::span(block->Items(), block->Count))
        if (item & 1)
            delete Name(item);
    ::operator delete(block);
}

TDataClassList TDataClassList::Make(const std::string_view* names, size_t count) {
    TDataClassList list;
    if (count == 0)
        return list;
    // Most breaches carry a list some other breach has carried before.
    const uint64_t hash = ListHash(names, count);
    if (const TBlock* shared = FindList(names, count, hash)) {
        list.FBlock = const_cast<TBlock*>(shared);
        return list;
    }
    list.reserve(count);
    TBlock& block = *list.FBlock;
    bool allShared = true;
    for (const std::string_view name : std::span(names, count)) {
        const std::string* shared = InternName(name);
        allShared = allShared && shared;
        block.Items()[block.Count] = shared
                                         ? reinterpret_cast<uintptr_t>(shared)
                                         : reinterpret_cast<uintptr_t>(new std::string(name)) | 1;
        ++block.Count;
    }
    if (allShared)
        if (const TBlock* shared = InternList(names, block.Items(), count, hash)) {
            list.clear();
            list.FBlock = const_cast<TBlock*>(shared);
        }
    return list;
}

// Breach record

bool THaveIBeenPawnedBreachedAccount::LoadFromJSON(const simdjson::dom::object& JSON) {
    try {
        const TFieldValues fields(JSON);
        Name = fields.String(fName);
        Title = fields.String(fTitle);
        Domain = fields.String(fDomain);
        BreachDate = std::trunc(fields.Date(fBreachDate));
        AddedDate = fields.Date(fAddedDate);
        ModifiedDate = fields.Date(fModifiedDate);
        bool negative = false;
        PwnCount = fields.Count(fPwnCount, negative);
        if (negative)
            ReportNegativeCount(Name);
        Description = fields.String(fDescription);
        LogoType = fields.String(fLogoType);
        DataClasses.clear();
        simdjson::dom::element classes;
        simdjson::dom::array array;
        if (fields.Find(fDataClasses, classes) && !classes.get_array().get(array)) {
            std::string_view names[MaxDataClasses];
            // Texts of numbers and flags, kept in place while the list is made.
            std::vector<std::string> written;
            size_t count = 0;
            bool complete = true;
            std::string buffer;
            for (const simdjson::dom::element element : array) {
                if (count == MaxDataClasses)
                    break;
                if (!TryReadText(element, buffer, names[count])) {
                    complete = false;
                    break;
                }
                if (names[count].data() == buffer.data()) {
                    if (written.empty())
                        written.reserve(MaxDataClasses);
                    names[count] = written.emplace_back(std::move(buffer));
                    buffer = std::string();
                }
                ++count;
            }
            DataClasses = TDataClassList::Make(names, count);
            if (!complete)
                return false;
        }
        IsVerified = fields.Boolean(fIsVerified);
        IsFabricated = fields.Boolean(fIsFabricated);
        IsSensitive = fields.Boolean(fIsSensitive);
        IsSpamList = fields.Boolean(fIsSpamList);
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
        std::string& buffer = ThreadBuffer();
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
        ~TRelease() { ReleaseLargeBuffers(); }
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
    std::lock_guard guard(SlotLock);
    LastQueryTime = 0;
    NegativeCountReported = false;
    NotBefore = 0;
}

void FinalizeKalvumAPIHaveIBeenPawned() {
    Clock = {};
}
