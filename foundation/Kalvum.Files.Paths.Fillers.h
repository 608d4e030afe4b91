#pragma once
// Objects that report well-known folders to the path templates, and the process-wide list of
// them. This program registers none; the templates only need the reports.

#include "Kalvum.Files.Paths.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TPathFoundEvent =
    std::function<void(const std::string& templateName, const std::string& path, TPathSource)>;

class TCustomPathTemplatesFiller {
public:
    virtual ~TCustomPathTemplatesFiller() = default;
    // Set by the templates before they ask for a report.
    TPathFoundEvent OnPathFound;
    // Reports every path the filler knows through OnPathFound.
    virtual void ReportPaths() = 0;
};

class TCustomPathTemplateFillers {
public:
    // The process-wide list; created on first use, freed by the unit's finalisation.
    static TCustomPathTemplateFillers& Instance();
    static void FreeInstance();

    void Add(std::unique_ptr<TCustomPathTemplatesFiller> filler);
    size_t Count() const { return FItems.size(); }
    TCustomPathTemplatesFiller& Items(size_t index) const { return *FItems.at(index); }
    // Frees every filler, last first.
    void RemoveAll();

    ~TCustomPathTemplateFillers() { RemoveAll(); }

private:
    std::vector<std::unique_ptr<TCustomPathTemplatesFiller>> FItems;
};

void InitializeKalvumFilesPathsFillers();
void FinalizeKalvumFilesPathsFillers();
