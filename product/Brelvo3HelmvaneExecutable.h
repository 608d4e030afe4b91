#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The program: starts the units, runs the window and the message loop, finalises the units.
int RunBrelvo3Helmvane(int argc, char** argv);

// Tells the user that the program is already running, when a second copy could not hand its
// command line over: a line on `errors` and a message through the dialogs.
void TellAlreadyRunning(std::ostream& errors);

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

// ---- user-interface language ---------------------------------------------------------------

// The language code (environment or switch) and the fallback code (always the first two
// characters of the environment's language).
struct TLocalizeLanguage {
    std::string Language;
    std::string Fallback;
};

// The environment's language is the first non-empty of LC_ALL, LC_MESSAGES and LANG; the
// argument after the last "--LANG", "-l" or "--lang" replaces the language code (a switch in the
// last position has none and is ignored).
TLocalizeLanguage ChooseLanguage(const std::function<std::string(const std::string&)>& environment,
                                 const std::vector<std::string>& arguments);

struct TLocalizeCatalogue {
    std::string FileName;
    // The unit whose texts it translates; empty: every text of the program.
    std::string UnitName;
};

// The catalogues of `folder` that exist, in the order they are applied: the library's texts
// (fallback, then language), then the program's texts (fallback, then language).
std::vector<TLocalizeCatalogue> LocalizeCatalogues(const std::string& folder,
                                                   const TLocalizeLanguage& language);

// Chooses the language from the environment and the command line and applies the catalogues of
// the folder "locale" beside the executable.
void Localize();
