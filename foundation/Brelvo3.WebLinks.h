#pragma once
// Links to the redirect page of the maker's web site, which leads each link to the right page.

#include <string>

// The maker's web host; the only place it is named.
inline constexpr const char* BrelvoWebHost = "www.feldrane.example";

// "https://" + host + "/slingshot.php?source=...&version=...&module=...&dest=..." + extra,
// with no escaping: callers pass fixed words.
std::string GetBrelvoURL(const std::string& source, const std::string& module,
                         const std::string& dest, const std::string& extra);
void OpenBrelvoURL(const std::string& source, const std::string& module, const std::string& dest,
                   const std::string& extra);
// A link for the running product: source "brelvo" and module "main", or source "ombrel" and
// module "Brelvo3Ombrel" when the executable is the sibling's.
void OpenBrelvoProductURL(const std::string& dest, const std::string& extra);

void InitializeBrelvo3WebLinks();
void FinalizeBrelvo3WebLinks();
