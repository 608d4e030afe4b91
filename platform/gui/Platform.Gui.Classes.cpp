/*
 * Keeps a process-wide list of class descriptors that are looked up by class name, ignoring case,
 * and turns a type's mangled name into its bare class name. Registering a name that is already
 * present replaces that entry in place, so lookups keep the order of first registration. Removal
 * matches by object address only.
 */
#include "Platform.Gui.Classes.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <vector>

namespace {

std::vector<const TClassDescriptor*>& Registry() {
    static std::vector<const TClassDescriptor*> registry;
    return registry;
}

// Only the ASCII letters A to Z are folded; every other byte must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

std::string DemangledClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespaces in front of the name (not those inside template arguments).
    const size_t end = name.find('<');
    // Searches back from the first '<', so "ns::TFoo<ns::TBar>" keeps "TFoo<ns::TBar>". With no
    // '<', the search starts from the end of the name.
    const size_t qualifier = name.rfind("::", end);
    if (qualifier != std::string::npos)
        name.erase(0, qualifier + 2);
    return name;
}

void RegisterClass(const TClassDescriptor& descriptor) {
    auto& registry = Registry();
    const std::string name = descriptor.ClassName();
    for (auto& entry : registry)
        if (SameNameIgnoringCase(entry->ClassName(), name)) {
            entry = &descriptor;
            return;
        }
    registry.push_back(&descriptor);
}

void UnRegisterClass(const TClassDescriptor& descriptor) {
    auto& registry = Registry();
    // Removes by address, so another descriptor of the same name stays registered.
    registry.erase(std::remove(registry.begin(), registry.end(), &descriptor), registry.end());
}

const TClassDescriptor* FindClass(std::string_view className) {
    for (const TClassDescriptor* entry : Registry())
        if (SameNameIgnoringCase(entry->ClassName(), className))
            return entry;
    return nullptr;
}

const TClassDescriptor& GetClass(std::string_view className) {
    if (const TClassDescriptor* found = FindClass(className))
        return *found;
    throw EClassNotFound("Class \"" + std::string(className) + "\" not found");
}
