#pragma once
// Path templates: symbolic names for well-known folders and for the current date and time,
// written "<$" + name + ">" in a path text and replaced by Solve.

#include "Platform.DateUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TPathSource { psCLSID, psWinAPI, psEnvironment, psCopy, psCustom };

extern const std::array<std::string_view, 5> SPathSource;

// A set of path sources, bit n standing for the source of value n.
struct TPathSources {
    uint32_t Bits = 0;

    static TPathSources Of(TPathSource source) { return {1u << source}; }
    bool Contains(TPathSource source) const { return (Bits & (1u << source)) != 0; }
    void Include(TPathSource source) { Bits |= 1u << source; }
    bool operator==(const TPathSources&) const = default;
};

struct TPathItem {
    std::string Path; // without a trailing path delimiter
    TPathSources Sources;
};

// The paths of one template; the first is its value.
class TPathList {
public:
    explicit TPathList(std::string name) : FName(std::move(name)) {}

    const std::string& Name() const { return FName; } // as first asked for
    std::string GetBracketedTemplateName() const { return "<$" + FName + ">"; }
    size_t Count() const { return FItems.size(); }
    TPathItem* GetPath(size_t index) const { return FItems.at(index).get(); }

    // Makes Path the first item with exactly {Source}; none for an empty Path.
    TPathItem* SetPath(const std::string& path, TPathSource source);
    // Adds Source to the item of the same path (compared without regard to case), or appends a
    // new item; none for an empty Path.
    TPathItem* UpdatePath(const std::string& path, TPathSource source);

private:
    std::string FName;
    std::vector<std::unique_ptr<TPathItem>> FItems;
};

class TPathTemplates {
public:
    TPathTemplates() = default;
    virtual ~TPathTemplates() { Clear(); }
    TPathTemplates(const TPathTemplates&) = delete;
    TPathTemplates& operator=(const TPathTemplates&) = delete;

    // The list stored under the upper-case Name, created (named Name) when missing.
    TPathList& GetPaths(const std::string& name);
    // The handler given to every filler.
    virtual void DoPathFound(const std::string& templateName, const std::string& path,
                             TPathSource source);
    // Template with every placeholder of a template that has a path replaced by that path,
    // templates taken in key order.
    std::string Solve(const std::string& templateText, bool ignoreCase);
    // Fills the table: dates, fillers' reports, derived templates.
    void Add();
    void Clear();

    // The clock read for "DATE", "TIME" and "DATETIME"; empty means the local time.
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }

    const std::map<std::string, std::unique_ptr<TPathList>>& Lists() const { return FLists; }

private:
    void RefreshDates();
    TDateTime ReadClock() const { return FClock ? FClock() : Now(); }

    std::map<std::string, std::unique_ptr<TPathList>> FLists; // byte order of the keys
    std::function<TDateTime()> FClock;
};

// The process-wide table; created and filled on first use, freed by the unit's finalisation.
TPathTemplates& PathTemplates();

void InitializeKalvumFilesPaths();
void FinalizeKalvumFilesPaths();
