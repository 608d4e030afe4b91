/*
 * Keeps one replaceable link opener behind a mutex and calls it for each link, returning false
 * when none is set.
 */
#include "Platform.OpenURL.h"

#include <mutex>

namespace {

std::mutex GLock;

std::function<bool(const std::string&)>& Hook() {
    static auto* hook = new std::function<bool(const std::string&)>();
    return *hook;
}

} // namespace

void SetOpenURLHook(std::function<bool(const std::string&)> hook) {
    std::lock_guard guard(GLock);
    Hook() = std::move(hook);
}

bool OpenURL(const std::string& url) {
    std::function<bool(const std::string&)> hook;
    {
        std::lock_guard guard(GLock);
        // Copied out so the opener runs without the lock held.
        hook = Hook();
    }
    return hook ? hook(url) : false;
}
