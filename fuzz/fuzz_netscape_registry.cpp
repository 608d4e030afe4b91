// libFuzzer target: the Netscape registry reader must end on any bytes, and the tree it builds
// must be consistent.

#include "Kalvum.FileFormats.Netscape.Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

size_t CheckTree(const TDataRec& node, int depth) {
    if (depth > TNSRegistry::MaxDepth || (node.IsValue && !node.Children.empty()) ||
        (!node.IsValue && !node.Value.empty()))
        std::abort();
    size_t count = 1;
    for (const auto& child : node.Children) {
        if (child->Parent != &node)
            std::abort();
        count += CheckTree(*child, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto registry =
        TNSRegistry::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const TDataRec* root = registry->Root()) {
        // Each node sits at an offset of its own.
        if (root->Parent != nullptr || CheckTree(*root, 0) > size)
            std::abort();
    }
    for (const std::string key : {"Common\\Profiles", "Users", "/\\Common"})
        for (const auto& name : registry->GetKeyNames(key))
            registry->ReadValue(key + "\\" + name + "\\directory");
    registry->GetKeyList("Common\\Profiles");
    return 0;
}
