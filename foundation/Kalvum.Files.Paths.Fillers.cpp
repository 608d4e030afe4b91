/*
 * Keeps the process-wide filler list in an owner created on first use; the unit's initialise and
 * finalise calls create and free it, and Instance after freeing makes a fresh, empty list.
 */
#include "Kalvum.Files.Paths.Fillers.h"

namespace {

std::unique_ptr<TCustomPathTemplateFillers> GInstance;

} // namespace

TCustomPathTemplateFillers& TCustomPathTemplateFillers::Instance() {
    if (!GInstance)
        GInstance = std::make_unique<TCustomPathTemplateFillers>();
    return *GInstance;
}

void TCustomPathTemplateFillers::FreeInstance() {
    GInstance.reset();
}

// A null filler is not stored, so every item that Items dereferences is set.
void TCustomPathTemplateFillers::Add(std::unique_ptr<TCustomPathTemplatesFiller> filler) {
    if (filler)
        FItems.push_back(std::move(filler));
}

void TCustomPathTemplateFillers::RemoveAll() {
    while (!FItems.empty())
        FItems.pop_back();
}

void InitializeKalvumFilesPathsFillers() {
    TCustomPathTemplateFillers::Instance();
}

void FinalizeKalvumFilesPathsFillers() {
    TCustomPathTemplateFillers::FreeInstance();
}
