// Saves the settings, an account's cache file and the list of all breaches over and over
// through the program's own stores, until it is killed. Each round writes one generation: every
// item of a value, every record of the cache file carries its number, and the list of all
// breaches alternates between two recorded answers. Writes "ready" to stdout once the first
// round is done, so the killer knows the loop runs.
//
// In its "copy" mode it is one of two copies of the program on one store instead: it adds and
// removes accounts and acknowledgements through the controller (see SharedStore.h), starting
// when a line comes on stdin, and ends normally.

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
#include "SharedStore.h"
#include "StoreGenerations.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.TempHome.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

const THaveIBeenPawnedBreachedAccount* FindBreach(const THelmvaneAccount& account, int n) {
    for (const auto& breach : account.Breaches->Records())
        if (breach->Name == SharedStore::BreachName(n))
            return breach.get();
    return nullptr;
}

int RunCopy(const std::string& copy) {
    using namespace SharedStore;
    TFakeService service;
    service.HandlePrefix("/api/v2/breachedaccount/", [](const httplib::Request& request,
                                                        httplib::Response& response) {
        if (request.target.find("shared") != std::string::npos)
            response.set_content(SharedAnswer(), "application/json");
        else
            response.status = request.target.find("owed") != std::string::npos ? 500 : 404;
    });
    setenv("BRELVO_BREACH_SERVICE_URL", service.BaseUrl().c_str(), 1);
    SetHaveIBeenPawnedClock({[] {
                                 static TDateTime now = 45000;
                                 return now += 1;
                             },
                             [](std::chrono::milliseconds) {}});
    InitializeHelmvaneControllerDirect();
    TBrelvo3HelmvaneController& controller = *HelmvaneController();
    THelmvaneAccounts& accounts = *controller.Accounts;
    const THelmvaneAccount* shared = accounts.FindAccount(Shared, hvatEmailAddress);
    if (!shared || shared->Breaches->Count() != 2 * Rounds) {
        std::cerr << "the shared account is not there with its breaches" << std::endl;
        return 1;
    }
    std::string line;
    if (write(STDOUT_FILENO, "ready\n", 6) != 6 || !std::getline(std::cin, line))
        return 1;

    for (int i = 0; i < Rounds; ++i) {
        accounts.AddAccount(Own(copy, i), hvatEmailAddress);
        controller.AddAcknowledgedBreach(*shared, *FindBreach(*shared, 2 * i + Half(copy)));
    }
    for (int i = 0; i < Rounds; ++i) {
        if (!AccountKept(i))
            accounts.Remove(static_cast<size_t>(
                accounts.IndexOf(accounts.FindAccount(Own(copy, i), hvatEmailAddress))));
        if (!AcknowledgementKept(i))
            controller.RemoveAcknowledgedBreach(*shared, *FindBreach(*shared, 2 * i + Half(copy)));
    }
    accounts.AddAccount(Owed(copy), hvatEmailAddress);
    // The run's end: the owed account is named for the next run.
    FinalizeHelmvaneControllerDirect();
    return 0;
}

} // namespace

// argv[1]: the first generation to write (default 1), so numbers keep rising across runs, or
// "copy" and then argv[2] the copy's name ("a" or "b"); the next argument, when given: run in
// portable mode as if this program were that file.
int main(int argc, char** argv) {
    MarkMainThread();
    const bool copy = argc > 2 && std::string(argv[1]) == "copy";
    if (argc > 3 || (argc > 2 && !copy)) {
        SetExecutablePathOverride(argv[copy ? 3 : 2]);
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
    if (copy) {
        try {
            return RunCopy(argv[2]);
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
            return 1;
        }
    }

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
