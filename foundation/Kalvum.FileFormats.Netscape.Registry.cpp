#include "Kalvum.FileFormats.Netscape.Registry.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.StrUtils.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace {

constexpr uint64_t NodeSize = 32;
constexpr uint16_t KeyType = 1;
// Real files store every text once, so their texts never add up to more than the file.
constexpr uint64_t TextBudgetPerFileByte = 4;

std::string_view WithoutRootPrefix(std::string_view path) {
    if (path.size() >= 2 && path[0] == '/' && path[1] == '\\')
        path.remove_prefix(2);
    return path;
}

class TTreeReader {
public:
    explicit TTreeReader(std::string_view bytes)
        : FBytes(bytes), FTextBudget(TextBudgetPerFileByte * bytes.size()) {}

    std::unique_ptr<TDataRec> ReadRoot() {
        if (FBytes.size() < 16)
            return nullptr;
        uint32_t next = 0;
        // The root has no parent to hold its siblings, so they are not read.
        return ReadNode(U32(12), 0, nullptr, 0, next);
    }

private:
    uint32_t U32(uint64_t pos) const {
        const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data() + pos);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t U16(uint64_t pos) const {
        const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data() + pos);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }

    // The format's own rule (past the header, at least 33 bytes left); computed in 64 bits so a
    // file shorter than a node accepts no offset at all.
    bool NodeOffsetValid(uint32_t offset) const {
        return offset > 12 && uint64_t(offset) + NodeSize < FBytes.size();
    }

    // Stored texts end with a zero byte; zero bytes are dropped. A text reaching past the end of
    // the file reads as empty. False when the texts outgrow their budget.
    bool ReadText(uint32_t offset, uint32_t length, std::string& text) {
        text.clear();
        if (uint64_t(offset) + length > FBytes.size())
            return true;
        if (length > FTextBudget)
            return false;
        FTextBudget -= length;
        text.reserve(length);
        for (char c : FBytes.substr(offset, length))
            if (c != '\0')
                text += c;
        return true;
    }

    // One node and its children; `next` receives its sibling's offset. None when the node is
    // out of range, was met before, or its location or parent field is wrong.
    std::unique_ptr<TDataRec> ReadNode(uint32_t offset, uint32_t expectedParent, TDataRec* parent,
                                       int depth, uint32_t& next) {
        if (!NodeOffsetValid(offset) || FVisited.count(offset) != 0)
            return nullptr;
        if (U32(offset) != offset || U32(offset + 28) != expectedParent)
            return nullptr;
        FVisited.insert(offset);

        auto rec = std::make_unique<TDataRec>();
        rec->Parent = parent;
        if (!ReadText(U32(offset + 4), U16(offset + 8), rec->Name))
            return nullptr;
        if (U16(offset + 10) == KeyType) {
            rec->IsValue = false;
            if (depth < TNSRegistry::MaxDepth) {
                // Value entries first, then sub-keys.
                ReadChain(U32(offset + 20), offset, rec.get(), depth + 1);
                ReadChain(U32(offset + 16), offset, rec.get(), depth + 1);
            }
        } else {
            rec->IsValue = true;
            if (!ReadText(U32(offset + 20), U32(offset + 24), rec->Value))
                return nullptr;
        }
        next = U32(offset + 12);
        return rec;
    }

    // A sibling chain, appended to the parent's children in reverse file order. Walked in a loop,
    // not by recursion, so a long chain cannot exhaust the stack; a bad node cuts the chain there.
    void ReadChain(uint32_t offset, uint32_t expectedParent, TDataRec* parent, int depth) {
        std::vector<std::unique_ptr<TDataRec>> chain;
        while (offset != 0) {
            uint32_t next = 0;
            auto rec = ReadNode(offset, expectedParent, parent, depth, next);
            if (!rec)
                break;
            chain.push_back(std::move(rec));
            offset = next;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            parent->Children.push_back(std::move(*it));
    }

    std::string_view FBytes;
    uint64_t FTextBudget;
    std::unordered_set<uint32_t> FVisited;
};

} // namespace

TNSRegistry::TNSRegistry(const std::string& fileName) {
    if (!FileExists(fileName))
        return;
    std::string content;
    if (!ReadFileToString(fileName, content))
        throw EInOutError("Unable to read \"" + fileName + "\": " + std::strerror(errno));
    ReadRegistry(content);
}

std::unique_ptr<TNSRegistry> TNSRegistry::FromBytes(std::string_view bytes) {
    std::unique_ptr<TNSRegistry> registry(new TNSRegistry());
    registry->ReadRegistry(bytes);
    return registry;
}

void TNSRegistry::ReadRegistry(std::string_view bytes) {
    FRoot = TTreeReader(bytes).ReadRoot();
}

const TDataRec* TNSRegistry::GetKey(const std::string& path, const TDataRec* node) const {
    std::string_view rest = path;
    while (node) {
        const size_t slash = rest.find('\\');
        const std::string_view head = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        const TDataRec* found = nullptr;
        for (const auto& child : node->Children)
            if (SameText(child->Name, head)) {
                found = child.get();
                break;
            }
        if (!found || rest.empty())
            return found;
        node = found;
    }
    return nullptr;
}

std::vector<std::string> TNSRegistry::GetKeyNames(const std::string& path) const {
    std::vector<std::string> names;
    if (const TDataRec* key = GetKey(std::string(WithoutRootPrefix(path)), Root()))
        for (const auto& child : key->Children)
            if (!child->IsValue)
                names.push_back(child->Name);
    return names;
}

std::string TNSRegistry::GetKeyList(const std::string& path) const {
    const auto names = GetKeyNames(path);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : "\r\n") + names[i];
    return text;
}

std::string TNSRegistry::ReadValue(const std::string& path) const {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return std::string();
    const std::string_view valueName = std::string_view(path).substr(slash + 1);
    const std::string keyPath(WithoutRootPrefix(std::string_view(path).substr(0, slash)));
    if (const TDataRec* key = GetKey(keyPath, Root()))
        for (const auto& child : key->Children)
            if (child->IsValue && SameText(child->Name, valueName))
                return child->Value;
    return std::string();
}
