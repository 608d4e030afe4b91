#pragma once
// Whether the desktop is in dark mode, for the dark-mode choice "follow the system".
//
// Read from the XDG desktop portal (org.freedesktop.appearance "color-scheme", 1 = dark) once at
// start and kept current through the portal's SettingChanged signal; without that value, the GTK
// theme name (GTK_THEME, else the GNOME interface setting "gtk-theme" through the portal) is dark
// when its upper-case form contains "DARK". Nothing found means not dark. Each portal call waits
// at most 100 ms, so a missing or silent session bus does not hold up the start.

#include <functional>
#include <optional>
#include <string>

bool SystemIsInDarkMode();

// Reads the desktop's setting and starts following its changes; `onChange` (may be empty) runs
// on the main thread when the answer changes.
void StartFollowingSystemDarkMode(std::function<void()> onChange = {});
void StopFollowingSystemDarkMode();

// Fixes the answer (tests); nullopt returns to the desktop's.
void SetSystemDarkModeOverride(std::optional<bool> dark);

// The rules, exposed for tests: a portal colour scheme (1 dark, 0 no preference, 2 light), a
// theme name.
bool ColorSchemeIsDark(unsigned scheme);
bool ThemeNameIsDark(const std::string& name);
