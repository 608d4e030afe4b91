#pragma once
// Reader of the old binary Netscape registry file ("registry.dat", "nsreg.dat"), in which
// browsers of the Mozilla family kept their profile locations.
//
// The file is untrusted: every offset is checked against the file, a node met twice ends its
// chain, nesting is limited and the texts together may not grow past a multiple of the file's
// size, so any sequence of bytes gives a (possibly empty or partial) tree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TDataRec {
    TDataRec* Parent = nullptr; // borrowed; none for the root
    bool IsValue = false;       // false for keys, true for value entries
    std::string Name;
    std::string Value; // empty for keys
    std::vector<std::unique_ptr<TDataRec>> Children;
};

class TNSRegistry {
public:
    // Reads the whole tree when the file exists, otherwise the tree is empty. Raises
    // EInOutError when the file exists but cannot be read.
    explicit TNSRegistry(const std::string& fileName);
    // The tree of a file's content already in memory.
    static std::unique_ptr<TNSRegistry> FromBytes(std::string_view bytes);

    TNSRegistry(const TNSRegistry&) = delete;
    TNSRegistry& operator=(const TNSRegistry&) = delete;

    // Names of the sub-keys (not the value entries) of the key at Path, joined by CR LF;
    // empty when the key is missing. A leading "/\" is ignored.
    std::string GetKeyList(const std::string& path) const;
    // The same names as a list.
    std::vector<std::string> GetKeyNames(const std::string& path) const;
    // Value of the entry named by the last component of Path in the key named by the rest.
    std::string ReadValue(const std::string& path) const;
    // The record reached from Node by the "\"-separated components of Path, names compared
    // without regard to case; none when missing.
    const TDataRec* GetKey(const std::string& path, const TDataRec* node) const;

    const TDataRec* Root() const { return FRoot.get(); }

    // Sub-keys nested deeper than this are not read.
    static constexpr int MaxDepth = 100;

private:
    TNSRegistry() = default;
    void ReadRegistry(std::string_view bytes);

    std::unique_ptr<TDataRec> FRoot;
};
