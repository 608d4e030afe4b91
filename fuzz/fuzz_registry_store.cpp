// libFuzzer target: the registry store must read any bytes without crashing, and a write after
// reading must keep every value that was readable exactly as it was (or, for a damaged file,
// move it aside first).

#include "Platform.Files.h"
#include "Platform.Registry.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TSnapshot = std::map<std::string, std::tuple<int, std::string, int32_t>>;

// Every readable value under the current user's root, by path; keys whose names cannot be
// spelt as a path are left out.
TSnapshot Snapshot() {
    TSnapshot values;
    std::vector<std::pair<std::string, int>> pending = {{"", 0}};
    TRegistry reg;
    while (!pending.empty() && values.size() < 2000) {
        auto [path, depth] = pending.back();
        pending.pop_back();
        if (!reg.OpenKeyReadOnly(path.empty() ? "\\" : path))
            continue;
        for (const auto& name : reg.GetValueNames()) {
            const TRegDataType type = reg.GetDataType(name);
            std::string text;
            int32_t number = 0;
            if (type == TRegDataType::rdString)
                text = reg.ReadString(name);
            else if (type == TRegDataType::rdInteger)
                number = reg.ReadInteger(name);
            else if (type == TRegDataType::rdBinary) {
                const auto bytes = reg.ReadBinaryData(name);
                text.assign(bytes.begin(), bytes.end());
            }
            values[path + "|" + name] = {static_cast<int>(type), text, number};
        }
        for (const auto& key : reg.GetKeyNames())
            if (!key.empty() && key.find('\\') == std::string::npos && depth < 64)
                pending.push_back({path + "\\" + key, depth + 1});
    }
    return values;
}

std::string Folder() {
    static const std::string folder = [] {
        char templ[] = "/tmp/fuzz-registry-XXXXXX";
        const std::string dir = mkdtemp(templ);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        TRegistry::SetErrorReporter([](const std::string&) {});
        return dir;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Folder();
    const std::string file = TRegistry::FileName();
    ForceDirectories(ExtractFilePath(file));
    WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size));
    unlink((file + ".bad").c_str());
    TRegistry::FlushCache();
    const TSnapshot before = Snapshot();
    {
        TRegistry reg;
        if (!reg.OpenKey("\\FuzzProbe", true))
            std::abort();
        reg.WriteString("Probe", std::string("x\0y", 3));
    }
    TRegistry::FlushCache();
    TSnapshot after = Snapshot();
    if (after.erase("\\FuzzProbe|Probe") != 1)
        std::abort();
    // A damaged file was moved aside and the store started empty; otherwise nothing changed.
    if (after != before && !(FileExists(file + ".bad") && after.empty()))
        std::abort();
    return 0;
}
