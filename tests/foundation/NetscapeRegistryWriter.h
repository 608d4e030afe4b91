#pragma once
// Builds small Netscape registry files for tests: texts and 32-byte nodes appended in the order
// they are added, links set afterwards.

#include <cstdint>
#include <initializer_list>
#include <string>

class TNetscapeRegistryWriter {
public:
    // Field offsets inside a node.
    enum : uint32_t {
        fLocation = 0,
        fNameOffset = 4,
        fNext = 12,
        fFirstSubKey = 16,
        fFirstValue = 20,
        fValueLength = 24,
        fParent = 28
    };

    TNetscapeRegistryWriter() : FBytes(16, '\0') {}

    uint32_t Key(uint32_t parent, const std::string& name) { return Node(parent, name, 1, ""); }
    uint32_t Entry(uint32_t parent, const std::string& name, const std::string& value) {
        return Node(parent, name, 2, value);
    }

    void SetRoot(uint32_t offset) { Set32(12, offset); }
    // Chains the nodes through their next fields and hangs the chain on the key.
    void SubKeys(uint32_t key, std::initializer_list<uint32_t> chain) {
        Chain(key + fFirstSubKey, chain);
    }
    void Values(uint32_t key, std::initializer_list<uint32_t> chain) {
        Chain(key + fFirstValue, chain);
    }
    void Set32(uint32_t at, uint32_t value) {
        if (FBytes.size() < at + 4)
            FBytes.resize(at + 4, '\0');
        for (int i = 0; i < 4; ++i)
            FBytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    uint32_t Size() const { return static_cast<uint32_t>(FBytes.size()); }
    // The file's bytes; a trailing pad keeps the last node inside the accepted range.
    std::string Bytes() const { return FBytes + std::string(4, '\0'); }

private:
    uint32_t Text(const std::string& text) {
        const uint32_t at = Size();
        FBytes += text;
        FBytes += '\0';
        return at;
    }

    uint32_t Node(uint32_t parent, const std::string& name, uint16_t type,
                  const std::string& value) {
        const uint32_t nameAt = Text(name);
        const uint32_t valueAt = type == 1 ? 0 : Text(value);
        const uint32_t at = Size();
        FBytes.append(32, '\0');
        Set32(at + fLocation, at);
        Set32(at + fNameOffset, nameAt);
        Set32(at + 8, static_cast<uint32_t>(name.size() + 1) | uint32_t(type) << 16);
        if (type != 1) {
            Set32(at + fFirstValue, valueAt);
            Set32(at + fValueLength, static_cast<uint32_t>(value.size() + 1));
        }
        Set32(at + fParent, parent);
        return at;
    }

    void Chain(uint32_t field, std::initializer_list<uint32_t> chain) {
        for (uint32_t node : chain) {
            Set32(field, node);
            field = node + fNext;
        }
    }

    std::string FBytes;
};
