// Reading the full recorded breach list into records, against a plain DOM parse of the same
// bytes. Beside the time, the page faults ("faults") and allocations per breach record
// ("allocs_per_record") of each.

#include "BenchAllocations.h"
#include "BenchSupport.h"
#include "BenchTargets.h"
#include "Kalvum.API.HaveIBeenPawned.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the file's bytes unchanged in binary mode, so the byte count reported as throughput is the
// file's size.
std::string ReadList() {
    std::ifstream file(BRELVO_TEST_DATA_DIR "/hibp/breaches_v3_2025-02-25_escaped.json",
                       std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The file is read once, on the first call, and then shared by both benchmarks and BreachCount, so
// no file reading falls inside a timed loop.
const std::string& List() {
    static const std::string list = ReadList();
    return list;
}

// Allocations per record of the timed loop, as the counter "allocs_per_record".
class TAllocationsPerRecord {
public:
    // The process-wide count is read at construction, after BreachCount has run as the argument,
    // so that parse is not counted; allocations of other threads are counted too.
    TAllocationsPerRecord(benchmark::State& state, size_t records)
        : FState(state), FRecords(records), FStart(BenchAllocations()) {}
    ~TAllocationsPerRecord() {
        // Iterations are clamped to at least 1 before dividing. For example, 3000 allocations over
        // 3 iterations with 1000 records gives 1 allocation per record.
        const double perIteration = static_cast<double>(BenchAllocations() - FStart) /
                                    static_cast<double>(std::max<int64_t>(FState.iterations(), 1));
        FState.counters["allocs_per_record"] = perIteration / static_cast<double>(FRecords);
    }
    TAllocationsPerRecord(const TAllocationsPerRecord&) = delete;
    TAllocationsPerRecord& operator=(const TAllocationsPerRecord&) = delete;

private:
    benchmark::State& FState;
    size_t FRecords;
    uint64_t FStart;
};

size_t BreachCount() {
    simdjson::dom::parser parser;
    return parser.parse(simdjson::padded_string(List())).get_array().size();
}

void PlainDomParse(benchmark::State& state) {
    simdjson::dom::parser parser;
    const simdjson::padded_string bytes(List());
    {
        TAllocationsPerRecord allocations(state, BreachCount());
        TBenchPageFaults faults(state);
        for (auto _ : state) {
            simdjson::dom::element document;
            if (parser.parse(bytes).get(document))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(document);
        }
    }
    // Bytes per iteration times iterations give Google Benchmark's throughput figure.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(List().size()));
}
BENCHMARK(PlainDomParse)->Unit(benchmark::kMillisecond);

void BreachRecords(benchmark::State& state) {
    THaveIBeenPawnedBreachedSites sites("https://unused.invalid");
    std::stringstream stream(List());
    {
        TAllocationsPerRecord allocations(state, BreachCount());
        TBenchPageFaults faults(state);
        for (auto _ : state) {
            sites.Clear();
            if (sites.ParseData(stream) != lbsSuccess)
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(sites.Count());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(List().size()));
    // This counter comes from the last iteration. Its name holds none of "faults", "allocs" or
    // "per_record", so ReportBenchCosts does not print it.
    state.counters["breaches"] = static_cast<double>(sites.Count());
}
BENCHMARK(BreachRecords)->Unit(benchmark::kMillisecond);

// A MaxValue of 0 sets no bound in milliseconds. Only the ratio counts: with a floor median of 4
// ms, up to 10 ms is met.
[[maybe_unused]] const bool Target = AddBenchTarget(
    {"full breach list read into records", "BreachRecords", "PlainDomParse", 0, 2.5});

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithTargets(argc, argv);
}
