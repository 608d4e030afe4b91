/*
 * Registers the vendor-name hook and sets the title at start; finalising does nothing.
 */
#include "Helmvane.AppName.h"

#include "Platform.Process.h"

std::string GetAppVendorName() {
    return "Feldrane Ltd.";
}

void InitializeHelmvaneAppName() {
    SetAppVendorNameHook(&GetAppVendorName);
    SetApplicationTitle("Brelvo Helmvane");
}

void FinalizeHelmvaneAppName() {}
