#pragma once
// The program's units in start-up order. Each unit starts after the units it uses and is
// finalised in reverse order.

#include <vector>

struct TUnitEntry {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

const std::vector<TUnitEntry>& StartupUnits();
// Initialises every unit in order; safe to call once per process (and again after FinalizeUnits).
void InitializeUnits();
// Finalises the initialised units in reverse order.
void FinalizeUnits();
