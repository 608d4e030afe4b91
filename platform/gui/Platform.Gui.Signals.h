#pragma once
// Ends the program the orderly way on SIGTERM, SIGINT and SIGHUP (a log-out, Ctrl+C in a
// terminal): the signal handler only writes the signal's number to a socket pair, and the event
// loop, watching the other end, runs the handler on the main thread.

#include <functional>

// Call on the main thread once the QApplication exists. `onSignal` runs on the main thread with
// the signal's number, once per signal received while the event loop runs (signals received
// before it runs are handled as soon as it does).
void InstallTerminationSignals(std::function<void(int)> onSignal);
// Once the program has begun to end, before the QApplication goes away: the signals are ignored
// from then on, so that one arriving during the rest of the end does not end the process by the
// signal. Whatever ignored them before stays so.
void IgnoreTerminationSignals();
