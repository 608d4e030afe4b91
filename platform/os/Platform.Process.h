#pragma once
// Facts about the running process: its executable, arguments, environment and per-user folder.

#include <functional>
#include <string>
#include <vector>

// Called once from main; tests may call it with arguments of their own.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(std::vector<std::string> arguments);
// The arguments after the program name.
const std::vector<std::string>& ProcessArguments();

// Full path of the running executable; tests may place it elsewhere.
std::string ExecutablePath();
// Folder of the executable with a trailing separator.
std::string ExecutableFolder();
void SetExecutablePathOverride(const std::string& path); // empty restores the real one

std::string GetEnvironmentVariable(const std::string& name);

// Vendor and title name the per-user configuration folder.
void SetAppVendorNameHook(std::function<std::string()> hook);
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();
// $XDG_CONFIG_HOME (or $HOME/.config) + vendor + "/" + title + "/".
std::string GetAppConfigDir();
