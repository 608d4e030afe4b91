#pragma once

#include <exception>
#include <functional>
#include <iosfwd>

// The program: starts the units, runs the window and the message loop, finalises the units.
int RunBrelvo3Helmvane(int argc, char** argv);

// Runs the program body. An exception it lets through (a unit's start, the message loop) is
// written as one line to the application log and as a message to `errors`, and gives status 1
// instead of ending the process.
int RunGuarded(const std::function<int()>& body, std::ostream& errors);

// Keeps an exception raised by an event handler from unwinding through the event loop: the
// first one is held and the loop ends with status 1; RethrowPending raises it after the loop.
class TEventExceptionTrap {
public:
    bool Deliver(const std::function<bool()>& deliver) noexcept;
    void RethrowPending();
    bool HasPending() const { return static_cast<bool>(FPending); }

private:
    std::exception_ptr FPending;
};
