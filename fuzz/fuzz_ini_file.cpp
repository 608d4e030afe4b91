// libFuzzer target: the INI reader must read any bytes without crashing, and a rewrite with one
// changed key must keep every other value exactly as it was read.

#include "Platform.Files.h"
#include "Platform.IniFiles.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

std::map<std::string, std::string> Snapshot(const TMemIniFile& ini) {
    std::map<std::string, std::string> values;
    for (const auto& section : ini.ReadSections())
        for (const auto& key : ini.ReadSection(section))
            values[section + "|" + key] = ini.ReadString(section, key, "(empty)");
    return values;
}

std::string Folder() {
    static const std::string folder = [] {
        char templ[] = "/tmp/fuzz-ini-XXXXXX";
        return std::string(mkdtemp(templ)) + "/";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Folder() + "Brelvo3.ini";
    WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size));
    std::map<std::string, std::string> before;
    {
        TMemIniFile ini(file);
        before = Snapshot(ini);
        ini.WriteString("FuzzProbe", "Probe", "value");
        ini.UpdateFile();
    }
    auto after = Snapshot(TMemIniFile(file));
    // Names compare without regard to case, so the probe may have replaced a value.
    for (auto* values : {&before, &after})
        std::erase_if(*values, [](const auto& item) {
            std::string lower = item.first;
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            return lower.rfind("fuzzprobe|", 0) == 0;
        });
    if (after != before)
        std::abort();
    return 0;
}
