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

// Keeps memory that is freed in the process for the next allocation instead of handing it back
// to the system: the C library maps a large block (a layer, a temporary image) anew for each
// allocation and unmaps it when freed, so every page of the next one faults in again, which a
// virtual machine pays dearly for. Called once at start, before much is allocated.
void KeepFreedMemoryForReuse();

// Vendor and title name the per-user configuration folder.
void SetAppVendorNameHook(std::function<std::string()> hook);
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();
// $XDG_CONFIG_HOME (or $HOME/.config) + vendor + "/" + title + "/".
std::string GetAppConfigDir();
