#pragma once
// Vendor and title that name the per-user configuration folder; set before any unit that
// computes per-user paths.

#include <string>

std::string GetAppVendorName();
void InitializeHelmvaneAppName();
void FinalizeHelmvaneAppName();
