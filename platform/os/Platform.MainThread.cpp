/*
 * Keeps the process-wide hooks through which another layer runs work on the main thread, together
 * with which thread that is. Every function copies a hook under the one mutex and calls the copy
 * after releasing it. A hook may therefore set hooks itself, or be replaced while it runs, without
 * deadlock.
 */
#include "Platform.MainThread.h"

#include <mutex>
#include <thread>

namespace {

struct THooks {
    std::mutex Lock;
    // Set by the first call of Hooks(), on whatever thread makes it, until MarkMainThread records
    // another.
    std::thread::id MainThread = std::this_thread::get_id();
    std::function<void()> ProcessMessages;
    std::function<void(const std::function<void()>&)> RunOnMain;
    std::function<void(std::function<void()>)> Post;
};

// Never freed: a worker thread may still hand over while the process exits.
THooks& Hooks() {
    static auto* hooks = new THooks;
    return *hooks;
}

} // namespace

void MarkMainThread() {
    std::lock_guard guard(Hooks().Lock);
    Hooks().MainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    std::lock_guard guard(Hooks().Lock);
    return Hooks().MainThread == std::this_thread::get_id();
}

void SetProcessMessagesHook(std::function<void()> hook) {
    std::lock_guard guard(Hooks().Lock);
    Hooks().ProcessMessages = std::move(hook);
}

void ProcessMessages() {
    std::function<void()> hook;
    {
        std::lock_guard guard(Hooks().Lock);
        hook = Hooks().ProcessMessages;
    }
    if (hook)
        hook();
}

void SetRunOnMainThreadHook(std::function<void(const std::function<void()>&)> hook) {
    std::lock_guard guard(Hooks().Lock);
    Hooks().RunOnMain = std::move(hook);
}

void RunOnMainThreadAndWait(const std::function<void()>& work) {
    std::function<void(const std::function<void()>&)> hook;
    {
        std::lock_guard guard(Hooks().Lock);
        // On the main thread the work runs directly, and on any thread it runs inline when no hook
        // is set.
        if (Hooks().MainThread != std::this_thread::get_id())
            hook = Hooks().RunOnMain;
    }
    if (hook)
        hook(work);
    else
        work();
}

void SetPostToMainThreadHook(std::function<void(std::function<void()>)> hook) {
    std::lock_guard guard(Hooks().Lock);
    Hooks().Post = std::move(hook);
}

bool CanPostToMainThread() {
    std::lock_guard guard(Hooks().Lock);
    return static_cast<bool>(Hooks().Post);
}

bool PostToMainThread(std::function<void()> work) {
    std::function<void(std::function<void()>)> hook;
    {
        std::lock_guard guard(Hooks().Lock);
        hook = Hooks().Post;
    }
    // Without a hook the work is not run and is destroyed here; false reports that.
    if (!hook)
        return false;
    hook(std::move(work));
    return true;
}
