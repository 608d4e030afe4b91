#pragma once
// The program's units in start-up order. Each unit starts after the units it uses and is
// finalised in reverse order.

#include <cstddef>
#include <vector>

struct TUnitEntry {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

const std::vector<TUnitEntry>& StartupUnits();
// Initialises every unit in order; safe to call once per process (and again after FinalizeUnits).
// A unit that raises stops the start; the units before it count as initialised.
void InitializeUnits();
// Finalises the initialised units in reverse order.
void FinalizeUnits();

// The same over any list: `initialized` counts the units of `units` started so far.
void InitializeUnitList(const std::vector<TUnitEntry>& units, size_t& initialized);
void FinalizeUnitList(const std::vector<TUnitEntry>& units, size_t& initialized);
