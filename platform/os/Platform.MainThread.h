#pragma once
// Hooks through which the core reaches the GUI's event loop without knowing it.

#include <functional>

// Records the calling thread as the main thread; called first thing in main.
void MarkMainThread();
bool IsMainThread();

// Handles pending window messages except user input (which waits for the main loop); the GUI
// installs it, without it nothing happens.
void SetProcessMessagesHook(std::function<void()> hook);
void ProcessMessages();

// Runs `work` on the main thread and waits for it. The GUI installs the hand-over; without it,
// or when called on the main thread, `work` runs at once on the calling thread.
void SetRunOnMainThreadHook(std::function<void(const std::function<void()>&)> hook);
void RunOnMainThreadAndWait(const std::function<void()>& work);

// Queues `work` for the main thread's event loop and returns at once, from any thread. The GUI
// installs the hand-over; without it nothing is queued and the result is false, so the caller
// keeps the work (a core without an event loop does it itself).
void SetPostToMainThreadHook(std::function<void(std::function<void()>)> hook);
bool CanPostToMainThread();
bool PostToMainThread(std::function<void()> work);
