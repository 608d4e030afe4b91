// Saves the settings, an account's cache file and the list of all breaches over and over
// through the program's own stores, until it is killed. Each round writes one generation: every
// item of a value, every record of the cache file carries its number, and the list of all
// breaches alternates between two recorded answers. Writes "ready" to stdout once the first
// round is done, so the killer knows the loop runs.

#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Brelvo3.Settings.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Platform.CommaText.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"
#include "StoreGenerations.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.TempHome.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// argv[1]: the first generation to write (default 1), so numbers keep rising across runs;
// argv[2], when given: run in portable mode as if this program were that file.
int main(int argc, char** argv) {
    MarkMainThread();
    if (argc > 2) {
        SetExecutablePathOverride(argv[2]);
        SetCommandLine(std::vector<std::string>{"-portable"});
    } else {
        SetCommandLine(std::vector<std::string>{});
    }
    SetProgramNamesForTests();
    InitializeKalvumConsoleHelp();
    InitializeKalvumDebugConsts();
    InitializeKalvumDebug();
    InitializeBrelvo3Logging();
    InitializeBrelvo3Options();
    InitializeBrelvo3Settings();
    InitializeKalvumAPIHaveIBeenPawned();

    TFakeService service;
    const std::string lists[2] = {ReadTestData(StoreGenerations::OlderList),
                                  ReadTestData(StoreGenerations::NewerList)};
    // Requests follow each other at once: the clock moves a day per look.
    SetHaveIBeenPawnedClock({[] {
                                 static TDateTime now = 45000;
                                 return now += 1;
                             },
                             {}});
    TBrelvo3HelmvaneSettings& stored = *Brelvo3Settings()->Helmvane;
    THelmvaneAccount account(StoreGenerations::Account, hvatEmailAddress);
    const int first = argc > 1 ? std::atoi(argv[1]) : 1;
    for (int generation = first;; ++generation) {
        stored.AccountsUsernames.SetValue(WriteCommaText(StoreGenerations::Usernames(generation)));
        stored.AcknowledgedAccounts.SetValue(WriteCommaText(StoreGenerations::Keys(generation)));

        account.Breaches->Data.str(StoreGenerations::CacheAnswer(generation));
        account.SaveLookupData();

        // Sent as it is: compressing a megabyte for every round would set the pace.
        service.Answer("/api/v2/breaches", 200, lists[generation % 2], {},
                       "application/octet-stream");
        THaveIBeenPawnedBreachedSites sites(service.BaseUrl());
        sites.LookupBreaches();

        if (generation == first && write(STDOUT_FILENO, "ready\n", 6) != 6)
            return 1;
    }
}
