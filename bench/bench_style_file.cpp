// Cost of reading and writing the style file, beside the raw XML parse of the same text and the
// raw XML writing of the same document.
#include "BenchTargets.h"
#include "Brelvo3.UI.Style.FileIO.XML.h"
#include "Platform.Gui.Screen.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace {

// Built once on first call: the built-in style plus its warning and critical variants derived from
// it, written to XML text; every later call returns the same string, so setup cost stays outside
// the timed loops.
const std::string& StyleText() {
    static const std::string text = [] {
        const TBrelvo3Style standard = BuiltInBrelvo3Style();
        return StyleToXMLText(standard, DeriveBrelvo3Style(standard, ColorsWarning),
                              DeriveBrelvo3Style(standard, ColorsCritical));
    }();
    return text;
}

// A hostile file: one value element with a 100 MB attribute and 100 MB of text.
const std::string& HugeText() {
    static const std::string text = [] {
        // 100 << 20 is 104,857,600 characters; used for both the attribute and the element text,
        // which gives the roughly 200 MB named in the target below.
        const std::string filler(100 << 20, 'a');
        return "<brelvo3style><standard><Window a=\"" + filler + "\"><FontName>" + filler +
               "</FontName></Window></standard></brelvo3style>";
    }();
    return text;
}

// The floor for Load: only the XML library's parse of the same text into a fresh document on each
// iteration.
void ParseOnly(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Load(benchmark::State& state, const std::string& text) {
    // Pins the pixels per inch at 96 so the loaded sizes do not depend on the machine's screen.
    SetScreenPixelsPerInchOverride(96, 96);
    const TBrelvo3Style standard = BuiltInBrelvo3Style();
    for (auto _ : state) {
        // Fresh copies on every iteration, so each load starts from the built-in style and not
        // from the previous result.
        TBrelvo3Style a = standard, b = standard, c = standard;
        LoadStyleFromXMLText(text, a, b, c);
        benchmark::DoNotOptimize(a);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_RawParseStyleFile(benchmark::State& state) {
    ParseOnly(state, StyleText());
}
void BM_LoadStyleFile(benchmark::State& state) {
    Load(state, StyleText());
}
void BM_RawParseHugeAttribute(benchmark::State& state) {
    ParseOnly(state, HugeText());
}
void BM_LoadHugeAttribute(benchmark::State& state) {
    Load(state, HugeText());
}

void BM_SaveStyleFile(benchmark::State& state) {
    SetScreenPixelsPerInchOverride(96, 96);
    const TBrelvo3Style standard = BuiltInBrelvo3Style();
    // Writes the built-in style into all three slots, not the derived variants that StyleText
    // holds.
    for (auto _ : state)
        benchmark::DoNotOptimize(StyleToXMLText(standard, standard, standard));
}

// Floor of the save: the same document written back to text by the XML library.
void BM_RawWriteStyleFile(benchmark::State& state) {
    // Parsed once before the loop, so only the writing back to text is timed.
    pugi::xml_document document;
    document.load_buffer(StyleText().data(), StyleText().size());
    for (auto _ : state) {
        std::ostringstream out;
        document.save(out);
        benchmark::DoNotOptimize(out.str());
    }
}

BENCHMARK(BM_RawParseStyleFile);
BENCHMARK(BM_RawWriteStyleFile);
BENCHMARK(BM_LoadStyleFile);
BENCHMARK(BM_SaveStyleFile);
BENCHMARK(BM_RawParseHugeAttribute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHugeAttribute)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool Targets = [] {
    // As in the start-up targets, the zero leaves out an absolute limit and the next number is the
    // allowed ratio to the floor: ten times the raw parse here.
    AddBenchTarget({"style file loaded", "BM_LoadStyleFile", "BM_RawParseStyleFile", 0, 10, "us"});
    AddBenchTarget({"style file saved", "BM_SaveStyleFile", "BM_RawWriteStyleFile", 0, 5, "us"});
    AddBenchTarget({"hostile style file of 200 MB loaded", "BM_LoadHugeAttribute",
                    "BM_RawParseHugeAttribute", 0, 2});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithTargets(argc, argv);
}
