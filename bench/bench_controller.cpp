// Start-up of the accounts controller with 100 cached accounts of 30 breaches each, and the
// count of new breaches over those 3,000 pairs with 1,500 of them acknowledged.

#include "BenchSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace {

constexpr int AccountCount = 100, BreachesPerAccount = 30;

class TControllerFixture {
public:
    TControllerFixture() {
        // Nothing may reach the network: every account is read from its cache.
        setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9", 1);
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();

        // Cache files of 30 breaches each, cut from the recorded list.
        std::string list;
        ReadFileToString(
            std::string(BRELVO_TEST_DATA_DIR) + "/hibp/breaches_v3_2025-02-25_escaped.json", list);
        simdjson::dom::parser parser;
        simdjson::dom::array all = parser.parse(list).get_array();
        std::vector<std::string> breaches;
        for (auto element : all)
            breaches.push_back(simdjson::minify(element));
        std::vector<std::string> identifiers;
        for (int a = 0; a < AccountCount; ++a) {
            identifiers.push_back("user" + std::to_string(a) + "@example.com");
            std::string body = "[";
            for (int b = 0; b < BreachesPerAccount; ++b)
                body += (b ? "," : "") + breaches[(a * 7 + b) % breaches.size()];
            body += "]";
            const std::string file =
                GetAppConfigDir() + "storage/email-" + identifiers.back() + ".json";
            ForceDirectories(ExtractFilePath(file));
            WriteFileAtomic(file, body);
        }
        auto& stored = *Brelvo3Settings()->Helmvane;
        stored.AccountsEmailAddresses.SetValue(WriteCommaText(identifiers));
        stored.LastModifiedDate.SetValue(45700);
        stored.ThisModifiedDate.SetValue(45700);
    }

    ~TControllerFixture() {
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
    }

private:
    TBenchFoundation FFoundation;
};

TControllerFixture& Fixture() {
    static TControllerFixture fixture;
    return fixture;
}

void BM_CreateControllerFromCache(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        auto controller = std::make_unique<TBrelvo3HelmvaneController>();
        benchmark::DoNotOptimize(controller->Accounts->Count());
        state.PauseTiming();
        controller.reset(); // stores the dates: not part of start-up
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateControllerFromCache)->Unit(benchmark::kMillisecond);

void BM_NewBreachCount(benchmark::State& state) {
    Fixture();
    TBrelvo3HelmvaneController controller;
    std::vector<std::string> keys;
    for (size_t a = 0; a < controller.Accounts->Count(); ++a) {
        const THelmvaneAccount& account = *controller.Accounts->GetAccount(a);
        for (size_t b = 0; b < account.Breaches->Count(); b += 2)
            keys.push_back(TBrelvo3HelmvaneController::GetBreachKey(
                account, *account.Breaches->GetAccount(b)));
    }
    Brelvo3Settings()->Helmvane->AcknowledgedAccounts.SetValue(WriteCommaText(keys));
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.GetNewBreachCount());
    state.counters["pairs"] = controller.GetTotalBreachCount();
    state.counters["acknowledged"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_NewBreachCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
