/*
 * Holds process-wide facts in one static state guarded by a mutex: the argument list, a test
 * override for the executable path, the vendor hook and the title. The executable path comes from
 * the override when it is set, otherwise from /proc/self/exe, resolved once. The configuration
 * folder joins the XDG root with the vendor and the title, each ending in a slash.
 */
#include "Platform.Process.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

struct TProcessState {
    std::mutex Lock;
    std::vector<std::string> Arguments;
    std::string ExecutableOverride;
    std::function<std::string()> VendorHook;
    std::string Title;
};

TProcessState& State() {
    static TProcessState state;
    return state;
}

std::string RealExecutablePath() {
    char buffer[PATH_MAX];
    // A failed readlink returns -1, which gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // Starts at 1 so the program name is left out: argv {"app", "-x"} gives {"-x"}.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetCommandLine(std::move(arguments));
}

void SetCommandLine(std::vector<std::string> arguments) {
    std::lock_guard guard(State().Lock);
    State().Arguments = std::move(arguments);
}

const std::vector<std::string>& ProcessArguments() {
    return State().Arguments;
}

std::string ExecutablePath() {
    {
        std::lock_guard guard(State().Lock);
        if (!State().ExecutableOverride.empty())
            return State().ExecutableOverride;
    }
    // Resolved on the first call without an override and reused after that.
    static const std::string real = RealExecutablePath();
    return real;
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const auto slash = path.find_last_of('/');
    // Keeps the slash: "/opt/app/bin" gives "/opt/app/". A path with no slash, an empty one
    // included, gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetExecutablePathOverride(const std::string& path) {
    std::lock_guard guard(State().Lock);
    State().ExecutableOverride = path;
}

std::string GetEnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

void SetAppVendorNameHook(std::function<std::string()> hook) {
    std::lock_guard guard(State().Lock);
    State().VendorHook = std::move(hook);
}

void SetApplicationTitle(const std::string& title) {
    std::lock_guard guard(State().Lock);
    State().Title = title;
}

std::string ApplicationTitle() {
    std::lock_guard guard(State().Lock);
    return State().Title;
}

std::string GetAppConfigDir() {
    std::string root = GetEnvironmentVariable("XDG_CONFIG_HOME");
    if (root.empty())
        root = GetEnvironmentVariable("HOME") + "/.config";
    if (root.back() != '/')
        root += '/';
    std::function<std::string()> hook;
    std::string title;
    {
        std::lock_guard guard(State().Lock);
        hook = State().VendorHook;
        title = State().Title;
    }
    // Called outside the lock, so the hook may itself call back into this state.
    const std::string vendor = hook ? hook() : std::string();
    if (!vendor.empty())
        root += vendor + '/';
    if (!title.empty())
        root += title + '/';
    return root;
}
