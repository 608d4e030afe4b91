/*
 * Holds every registered text in one process-wide table guarded by a shared mutex: reading a text
 * or the key list takes it shared, while registering, applying and resetting take it exclusively.
 * Each applied catalogue is copied and kept with its unit prefix, so a text registered later is
 * translated by the same catalogues in the same order. Resetting drops that history together with
 * every translation.
 */
#include "Kalvum.ResourceStrings.h"

#include "Kalvum.PoFile.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace {

std::string LowerAscii(std::string_view s) {
    std::string result(s);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

// As the friend of TResourceString, the only code that rewrites a text's current value.
class TResourceStringTable {
public:
    mutable std::shared_mutex Lock;
    // Node-based, so the entries never move.
    std::map<std::string, std::unique_ptr<TResourceString>, std::less<>> Entries;
    // Catalogues applied so far with the unit prefix they were limited to, replayed in order on
    // texts registered later.
    std::vector<std::pair<std::string, std::shared_ptr<const TPOFile>>> Applied;

    static bool Applies(const std::string& prefix, const std::string& key) {
        // An empty prefix matches every key; "brelvo3.ui." matches
        // "brelvo3.ui.form.base.rsmenuitemhelp" but not "brelvo3.uix.a".
        return key.compare(0, prefix.size(), prefix) == 0;
    }
    static void Translate(TResourceString& entry, const std::string& prefix,
                          const TPOFile& catalogue) {
        if (!Applies(prefix, entry.Key()))
            return;
        // Looks up by the lower-case key first and by the English default second.
        if (const std::string* translation = catalogue.Find(entry.Key(), entry.Default()))
            entry.FText = *translation;
    }

    static void Reset(TResourceString& entry) { entry.FText = entry.FDefault; }
};

namespace {

// Never freed: entries are handed out by reference for the life of the process.
TResourceStringTable& Table() {
    static auto* table = new TResourceStringTable;
    return *table;
}

} // namespace

TResourceString::TResourceString(std::string key, std::string defaultText)
    : FKey(std::move(key)), FDefault(std::move(defaultText)), FText(FDefault) {}

std::string TResourceString::Text() const {
    // The text can be replaced concurrently by a catalogue, so it is read under the shared lock
    // and returned as a copy.
    std::shared_lock guard(Table().Lock);
    return FText;
}

std::string FormatResourceString(const TResourceString& text,
                                 std::initializer_list<TFormatArg> args) {
    try {
        // When formatting the translation throws, the default is formatted instead; a throw from
        // that second call is not caught.
        return Format(text.Text(), args);
    } catch (const std::exception&) {
        return Format(text.Default(), args);
    }
}

const TResourceString& ResourceString(std::string_view key, std::string_view defaultText) {
    std::string lowerKey = LowerAscii(key);
    TResourceStringTable& table = Table();
    {
        // The common case, an existing key, needs only the shared lock.
        std::shared_lock guard(table.Lock);
        auto it = table.Entries.find(lowerKey);
        if (it != table.Entries.end())
            return *it->second;
    }
    std::unique_lock guard(table.Lock);
    // Another thread may have inserted the key between the two locks; try_emplace then returns its
    // entry, and that entry's default is kept.
    auto [it, inserted] = table.Entries.try_emplace(lowerKey);
    if (inserted) {
        it->second = std::make_unique<TResourceString>(lowerKey, std::string(defaultText));
        // Replays every catalogue applied so far, in order, so the new text matches ones
        // registered earlier.
        for (const auto& [prefix, catalogue] : table.Applied)
            TResourceStringTable::Translate(*it->second, prefix, *catalogue);
    }
    return *it->second;
}

void ApplyTranslations(const TPOFile& catalogue, std::string_view unitName) {
    // Unit "Brelvo3.UI" gives the prefix "brelvo3.ui.", limiting the catalogue to that unit's
    // keys; no unit gives an empty prefix matching all.
    const std::string prefix = unitName.empty() ? std::string() : LowerAscii(unitName) + ".";
    // The copy is kept for replay, so the caller's catalogue need not outlive this call.
    auto copy = std::make_shared<const TPOFile>(catalogue);
    TResourceStringTable& table = Table();
    std::unique_lock guard(table.Lock);
    for (auto& [key, entry] : table.Entries)
        TResourceStringTable::Translate(*entry, prefix, *copy);
    table.Applied.emplace_back(prefix, std::move(copy));
}

bool TranslateResourceStrings(const std::string& fileName, std::string_view unitName) {
    TPOFile catalogue;
    if (!catalogue.LoadFromFile(fileName))
        return false;
    ApplyTranslations(catalogue, unitName);
    return true;
}

void ResetTranslations() {
    TResourceStringTable& table = Table();
    std::unique_lock guard(table.Lock);
    // Clearing the history keeps texts registered later from being translated by earlier
    // catalogues.
    table.Applied.clear();
    for (auto& [key, entry] : table.Entries)
        TResourceStringTable::Reset(*entry);
}

std::vector<std::string> ResourceStringKeys() {
    TResourceStringTable& table = Table();
    std::shared_lock guard(table.Lock);
    std::vector<std::string> keys;
    // Keys come out sorted because the entries are in a std::map.
    keys.reserve(table.Entries.size());
    for (const auto& [key, entry] : table.Entries)
        keys.push_back(key);
    return keys;
}
