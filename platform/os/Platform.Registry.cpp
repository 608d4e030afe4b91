/*
 * Keeps the registry as one XML file parsed into a tree of keys and values under two roots, with a
 * single process-wide cache of the last parse checked against the file's stamp. Reads go through
 * LoadTree, which reuses the cached tree while the stamp matches, or within a read batch without
 * looking again; a key opened read-only reads its own snapshot instead. Every write runs through
 * Transaction: lock, parse the file afresh, change a copy, write it whole and cache the copy.
 * Damaged files are moved aside before a write, unreadable ones refuse writes, and malformed
 * values are carried through untouched.
 */
#include "Platform.Registry.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.Process.h"
#include "Platform.StrUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

namespace {

// The index matches TRegistryRoot: 0 is the current user and 1 the machine. Parse and Serialize
// map root names to Roots[] slots through it.
const char* const RootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Deeper keys make the file count as damaged; no key path of the program comes near it.
constexpr size_t MaxKeyDepth = 512;

// One value. Only the member matching Type is filled and the others keep their defaults, which
// SameValue relies on when it compares all of them.
struct TRegValue {
    std::string Name;
    TRegDataType Type = TRegDataType::rdString;
    std::string Text;           // string values
    int32_t Integer = 0;        // integer values
    std::vector<uint8_t> Bytes; // raw values
    // A value whose text does not fit its type: it reads as absent and is written back as found,
    // so one bad value neither hides the others nor gets lost.
    bool Malformed = false;
    // The type attribute as it was found, so a malformed value is written back under its own type
    // rather than as unknown.
    std::string RawType;
};

struct TRegKey {
    std::string Name;
    // Lookup uses the lower-case name and Name keeps the spelling, so both maps also fix the order
    // in which a rewrite lists entries.
    std::map<std::string, TRegKey> Keys;     // by lower-case name
    std::map<std::string, TRegValue> Values; // by lower-case name
};

} // namespace

// Once cached, a tree is shared through a pointer to const and not changed; writers change a copy.
struct TRegistryTree {
    TRegKey Roots[2];
    bool Corrupt = false;    // not a registry file: moved aside before the next write
    bool Unreadable = false; // there but not readable: never written over
    // The reason the read failed, returned by ReadError and quoted when a write is refused.
    std::string Error;
};

namespace {

// The last parsed file of the process, shared by every TRegistry object and thread. Lock guards
// every field, the reporter included.
struct TCache {
    std::mutex Lock;
    std::string File;
    // Compared with a fresh GetFileStamp to tell whether Tree still matches the file on disk.
    TFileStamp Stamp;
    std::shared_ptr<const TRegistryTree> Tree;
    std::function<void(const std::string&)> Reporter;
};

TCache& Cache() {
    static TCache cache;
    return cache;
}

// Two lower-case digits per byte, high nibble first: {0x0a, 0xff} gives "0aff".
std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Accepts either case. It fails on an odd length or on any non-hex character, leaving bytes partly
// filled; ReadKey then discards the whole value.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f'; any character that still lands outside
        // that range is rejected.
        c = static_cast<char>(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The whole text must be a decimal int32. "12abc" stops early, "99999999999" overflows, and " 5"
// and "+5" are not accepted by from_chars. Empty text is checked explicitly.
bool ParseInteger(const std::string& text, int32_t& number) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number);
    return !text.empty() && error == std::errc() && end == last;
}

// False when the keys nest deeper than MaxKeyDepth. Values that do not parse are kept aside and
// named in `problems`.
bool ReadKey(const pugi::xml_node& node, TRegKey& key, const std::string& path, size_t depth,
             std::vector<std::string>& problems) {
    // Checked before the children are read, so keys nested more than 512 deep fail the whole file,
    // and Parse then treats it as corrupt.
    if (depth > MaxKeyDepth)
        return false;
    // Children other than key and value elements, such as whitespace text kept by parse_ws_pcdata
    // or comments, have other names and are skipped.
    for (const auto& child : node.children()) {
        const std::string tag = child.name();
        const std::string name = child.attribute("name").as_string();
        if (tag == "key") {
            // A repeated key name, in any case, merges into the same entry; Name takes the
            // spelling read last.
            TRegKey& sub = key.Keys[LowerCase(name)];
            sub.Name = name;
            if (!ReadKey(child, sub, path + "\\" + name, depth + 1, problems))
                return false;
        } else if (tag == "value") {
            TRegValue value;
            value.Name = name;
            const std::string type = child.attribute("type").as_string();
            const std::string text = child.text().as_string();
            bool valid = true;
            if (type == "string") {
                value.Type = TRegDataType::rdString;
                // Hex text is decoded through Bytes and moved into Text, so a string holding NUL
                // characters comes back whole. Bytes is cleared so that SameValue sees an ordinary
                // string.
                if (std::string(child.attribute("encoding").as_string()) == "hex") {
                    valid = FromHex(text, value.Bytes);
                    value.Text.assign(value.Bytes.begin(), value.Bytes.end());
                    value.Bytes.clear();
                } else {
                    value.Text = text;
                }
            } else if (type == "integer") {
                value.Type = TRegDataType::rdInteger;
                valid = ParseInteger(text, value.Integer);
            } else if (type == "binary") {
                value.Type = TRegDataType::rdBinary;
                valid = FromHex(text, value.Bytes);
            } else {
                // An unrecognised type is kept as readable text, but it is written back as
                // "unknown".
                value.Type = TRegDataType::rdUnknown;
                value.Text = text;
            }
            if (!valid) {
                // Reset so no half-decoded field remains. The raw type and text are kept to be
                // written back, and FindValue and GetValueNames skip the value.
                value = TRegValue();
                value.Name = name;
                value.Malformed = true;
                value.Type = TRegDataType::rdUnknown;
                value.RawType = type;
                value.Text = text;
                problems.push_back("the value \"" + name + "\" of the key \"" + path +
                                   "\" is not a valid " + type + " and reads as absent.");
            }
            // A duplicate value name replaces the earlier one, so only the last survives a
            // rewrite.
            key.Values[LowerCase(name)] = std::move(value);
        }
    }
    return true;
}

std::shared_ptr<TRegistryTree> Parse(const std::string& content,
                                     std::vector<std::string>& problems) {
    auto tree = std::make_shared<TRegistryTree>();
    pugi::xml_document doc;
    // Values keep their text exactly: a value of blanks only is not dropped as layout, and a
    // carriage return (written raw, as the writer does not escape it) is not turned into a
    // line feed.
    constexpr unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
    // A failed parse and a document with no registry element both give a null node, and so a
    // corrupt tree.
    const pugi::xml_node registry = doc.load_buffer(content.data(), content.size(), options)
                                        ? doc.child("registry")
                                        : pugi::xml_node();
    if (!registry) {
        tree->Corrupt = true;
        return tree;
    }
    // Roots with other names are ignored; a repeated root name merges into the same slot.
    for (const auto& root : registry.children("root")) {
        const std::string name = root.attribute("name").as_string();
        for (int i = 0; i < 2; ++i)
            if (name == RootNames[i] && !ReadKey(root, tree->Roots[i], "", 0, problems)) {
                // A new empty tree replaces the partly read one, so no key read before the depth
                // failure is used. The value problems are dropped because the file is reported as
                // a whole when it is moved aside.
                problems.clear();
                auto broken = std::make_shared<TRegistryTree>();
                broken->Corrupt = true;
                return broken;
            }
    }
    return tree;
}

// Values come before subkeys, each in lower-case name order, so a rewrite lists them in that order
// whatever order the file had.
void WriteKey(pugi::xml_node node, const TRegKey& key) {
    for (const auto& [lower, value] : key.Values) {
        auto element = node.append_child("value");
        element.append_attribute("name") = value.Name.c_str();
        switch (value.Type) {
        case TRegDataType::rdString:
            element.append_attribute("type") = "string";
            // XML cannot hold a NUL character; such a text goes in hexadecimal, whole.
            if (value.Text.find('\0') != std::string::npos) {
                element.append_attribute("encoding") = "hex";
                element.text() =
                    ToHex(std::vector<uint8_t>(value.Text.begin(), value.Text.end())).c_str();
            } else {
                element.text() = value.Text.c_str();
            }
            break;
        case TRegDataType::rdInteger:
            element.append_attribute("type") = "integer";
            element.text() = std::to_string(value.Integer).c_str();
            break;
        case TRegDataType::rdBinary:
            element.append_attribute("type") = "binary";
            element.text() = ToHex(value.Bytes).c_str();
            break;
        case TRegDataType::rdUnknown:
            // A malformed value goes back with its original type and text, so the next reader
            // meets the same damage instead of losing the value.
            element.append_attribute("type") = value.Malformed ? value.RawType.c_str() : "unknown";
            element.text() = value.Text.c_str();
            break;
        }
    }
    for (const auto& [lower, sub] : key.Keys) {
        auto element = node.append_child("key");
        element.append_attribute("name") = sub.Name.c_str();
        WriteKey(element, sub);
    }
}

// Both roots are written every time, even empty ones.
std::string Serialize(const TRegistryTree& tree) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto registry = doc.append_child("registry");
    registry.append_attribute("version") = "1";
    for (int i = 0; i < 2; ++i) {
        auto root = registry.append_child("root");
        root.append_attribute("name") = RootNames[i];
        WriteKey(root, tree.Roots[i]);
    }
    std::ostringstream out;
    doc.save(out, "  ");
    // Indenting a store of many small values adds a fifth; near the size the reader accepts,
    // the file goes without it rather than past that size.
    if (out.view().size() > MaxStoreFileSize) {
        // Cleared and saved again with no indentation. The size limit is then enforced by
        // WriteFileAtomic in Transaction.
        out.str(std::string());
        doc.save(out, "", pugi::format_raw);
    }
    return std::move(out).str();
}

// The reporter is copied out and called without the lock, so it may use the registry itself.
// Without one, messages go to standard error.
void Report(const std::string& message) {
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard guard(Cache().Lock);
        reporter = Cache().Reporter;
    }
    if (reporter)
        reporter(message);
    else
        std::cerr << message << std::endl;
}

// Read batches held on this thread (see TRegistryReadBatch), and whether the file was looked at
// in the outermost one.
thread_local int GReadBatches = 0;
// Cleared only when the outermost batch ends, so nested batches share one look at the file.
thread_local bool GLookedInBatch = false;

// The parsed file, read again only when the file changed. A file that is there but cannot be
// read gives an empty tree marked unreadable, which is not kept: the next call tries again.
// Within a read batch the file is looked at once; `fresh` looks at it whatever (a write).
std::shared_ptr<const TRegistryTree> LoadTree(bool fresh = false) {
    // The file name is worked out on each call, so a change of title, vendor or environment makes
    // the cached tree miss.
    const std::string file = TRegistry::FileName();
    TCache& cache = Cache();
    // Inside a batch that has already looked, the cached tree is returned without taking the
    // file's stamp. A tree cached for another file name falls through.
    if (!fresh && GReadBatches > 0 && GLookedInBatch) {
        std::lock_guard guard(cache.Lock);
        if (cache.Tree && cache.File == file)
            return cache.Tree;
    }
    const TFileStamp stamp = GetFileStamp(file);
    {
        std::lock_guard guard(cache.Lock);
        // For example, a second read outside a batch finds the same stamp and gets the shared tree
        // without reading or parsing.
        if (cache.Tree && cache.File == file && cache.Stamp == stamp) {
            // Marks the batch as having looked, so later reads in it skip GetFileStamp.
            GLookedInBatch = GReadBatches > 0;
            return cache.Tree;
        }
    }
    std::shared_ptr<TRegistryTree> tree;
    std::string content, error;
    std::vector<std::string> problems;
    switch (ReadFileContent(file, content, &error, 0, MaxStoreFileSize)) {
    // A missing file becomes an empty tree that is neither corrupt nor unreadable, so the first
    // write simply creates the file.
    case TReadResult::rrMissing:
        tree = std::make_shared<TRegistryTree>();
        break;
    case TReadResult::rrFailed:
        tree = std::make_shared<TRegistryTree>();
        tree->Unreadable = true;
        tree->Error = error;
        // Returned before caching, so each later call tries the file again, and the batch is not
        // marked as having looked.
        return tree;
    case TReadResult::rrRead:
        tree = Parse(content, problems);
        break;
    }
    {
        std::lock_guard guard(cache.Lock);
        cache.File = file;
        cache.Stamp = stamp;
        cache.Tree = tree;
    }
    GLookedInBatch = GReadBatches > 0;
    // After the tree is cached: the reporter may read the store itself.
    for (const auto& problem : problems)
        Report("The registry file \"" + file + "\": " + problem);
    return tree;
}

// The path given by ResolveWriteTarget is renamed. Names are tried in the order .bad, .bad.1,
// .bad.2 and so on until one is free.
void MoveAside(const std::string& link) {
    const std::string file = ResolveWriteTarget(link);
    std::string target = file + ".bad";
    // With reg.xml.bad and reg.xml.bad.1 taken, the file becomes reg.xml.bad.2.
    for (int n = 1; FileExists(target); ++n)
        target = file + ".bad." + std::to_string(n);
    // Throws before anything is written, so the damaged file stays in place and is not
    // overwritten.
    if (!RenameFile(file, target))
        throw EInOutError("The registry file \"" + file +
                              "\" is damaged and cannot be moved aside; nothing was written.",
                          errno);
    Report("The registry file \"" + file + "\" could not be read and was moved to \"" + target +
           "\".");
}

// Null when any part of the path is missing. An empty path yields the root key itself.
const TRegKey* FindKey(const TRegistryTree& tree, TRegistryRoot root,
                       const std::vector<std::string>& path) {
    const TRegKey* key = &tree.Roots[root];
    for (const auto& part : path) {
        auto it = key->Keys.find(LowerCase(part));
        if (it == key->Keys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

TRegKey* FindKey(TRegistryTree& tree, TRegistryRoot root, const std::vector<std::string>& path) {
    // The const overload does the search; casting its result back is sound because this overload's
    // tree is not const.
    return const_cast<TRegKey*>(FindKey(static_cast<const TRegistryTree&>(tree), root, path));
}

TRegKey& CreateKey(TRegistryTree& tree, TRegistryRoot root, const std::vector<std::string>& path) {
    TRegKey* key = &tree.Roots[root];
    for (const auto& part : path) {
        // operator[] creates each missing level. An existing key keeps its first spelling, so
        // opening "Foo" after "FOO" leaves the name FOO.
        TRegKey& sub = key->Keys[LowerCase(part)];
        if (sub.Name.empty())
            sub.Name = part;
        key = &sub;
    }
    return *key;
}

// A malformed value equals nothing, so writing over it always replaces it. Name takes part in the
// comparison, so a change of case alone is written.
bool SameValue(const TRegValue& a, const TRegValue& b) {
    return !a.Malformed && !b.Malformed && a.Name == b.Name && a.Type == b.Type &&
           a.Text == b.Text && a.Integer == b.Integer && a.Bytes == b.Bytes;
}

// Runs `change` on a fresh copy of the file under the lock and replaces the file when it
// reports a change.
template <typename F> bool Transaction(F&& change) {
    // The order is fixed: lock, reload, check for unreadable and corrupt, copy, change, write,
    // then cache. A change that returns false leaves both the file and the cache alone. The lock
    // is released when the function returns.
    const std::string file = TRegistry::FileName();
    TFileLock lock(file);
    if (!lock.Locked())
        throw EFileLockError("Unable to lock the registry file \"" + file +
                                 "\": " + std::strerror(lock.Error()) + ".",
                             lock.Error());
    // Looked at again under the lock, also within a read batch: another copy's change stays.
    auto current = LoadTree(true);
    if (current->Unreadable) {
        const std::string message = "The registry file \"" + file + "\" cannot be read (" +
                                    current->Error + "); nothing was written to it.";
        Report(message);
        // Throws rather than write over a file whose content could not be seen.
        throw EUnreadableStoreError(message);
    }
    if (current->Corrupt) {
        MoveAside(file);
        // After the move, the change starts from an empty tree.
        current = std::make_shared<TRegistryTree>();
    }
    // The current tree may be shared with readers and snapshots, so the change works on a copy.
    auto copy = std::make_shared<TRegistryTree>(*current);
    if (!change(*copy))
        return false;
    // Never larger than the next start reads: refused, the file stays as it was.
    WriteFileAtomic(file, Serialize(*copy), MaxStoreFileSize);
    std::lock_guard guard(Cache().Lock);
    Cache().File = file;
    // The stamp is taken after the write while the lock is still held, so the next read matches it
    // and does not parse this process's own write again.
    Cache().Stamp = GetFileStamp(file);
    Cache().Tree = copy;
    return true;
}

// `hold` keeps the tree alive while the caller uses the returned pointer. A read-only key's
// snapshot is used in place of the file. Malformed values come back as null, like absent ones.
const TRegValue* FindValue(TRegistryRoot root, const std::vector<std::string>& path, bool open,
                           const std::string& name, std::shared_ptr<const TRegistryTree>& hold,
                           const std::shared_ptr<const TRegistryTree>& snapshot) {
    if (!open)
        return nullptr;
    hold = snapshot ? snapshot : LoadTree();
    const TRegKey* key = FindKey(*hold, root, path);
    if (!key)
        return nullptr;
    auto it = key->Values.find(LowerCase(name));
    return it == key->Values.end() || it->second.Malformed ? nullptr : &it->second;
}

} // namespace

TRegistry::TRegistry(TRegistryRoot root) : FRootKey(root) {}
TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(TRegistryRoot root) {
    // Closes first, so a key path opened under one root is never used under another.
    CloseKey();
    FRootKey = root;
}

std::string TRegistry::FileName() {
    // Follows GetAppConfigDir, so the file moves when the title, vendor or environment changes.
    return GetAppConfigDir() + "reg.xml";
}

std::string TRegistry::ReadError() {
    const auto tree = LoadTree();
    // Unreadable trees are not cached, so this tries the file again rather than repeat a past
    // failure.
    return tree->Unreadable ? tree->Error : std::string();
}

void TRegistry::SetErrorReporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard guard(Cache().Lock);
    Cache().Reporter = std::move(reporter);
}

void TRegistry::FlushCache() {
    std::lock_guard guard(Cache().Lock);
    // Only the tree is dropped. The next LoadTree finds no Tree and parses the file again.
    Cache().Tree.reset();
}

// A path that starts with a backslash, or any path while no key is open, starts at the root. An
// empty path also names the root, not the open key. Empty parts from doubled or trailing
// backslashes are dropped: with key A open, "B\\C\" gives {A, B, C}.
std::vector<std::string> TRegistry::Resolve(const std::string& path) const {
    std::vector<std::string> parts;
    if (!path.empty() && path[0] != '\\' && FKeyOpen)
        parts = FCurrentKey;
    std::string part;
    // The appended backslash flushes the last part.
    for (char c : path + '\\') {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

bool TRegistry::OpenKeyReadOnly(const std::string& path) {
    auto parts = Resolve(path);
    // Deeper than the reader accepts, so such a key could never be read back from the file.
    if (parts.size() > MaxKeyDepth)
        return false;
    auto tree = LoadTree();
    if (!FindKey(*tree, FRootKey, parts))
        return false;
    FCurrentKey = std::move(parts);
    FKeyOpen = true;
    FReadOnly = true;
    // The tree as it was at opening. Every read through this key uses it until the key is closed
    // or opened again.
    FSnapshot = std::move(tree);
    return true;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
    auto parts = Resolve(path);
    if (parts.size() > MaxKeyDepth)
        return false;
    auto tree = LoadTree();
    // Also taken when the file is corrupt, even for the root path that always exists, so the
    // transaction moves the damaged file aside. The lambda then finds the key and adds nothing.
    if (!FindKey(*tree, FRootKey, parts) || tree->Corrupt) {
        if (!canCreate)
            return false;
        const TRegistryRoot root = FRootKey;
        // The result is not checked because false only means the key already exists in the fresh
        // tree. A failed lock or write throws instead.
        Transaction([&](TRegistryTree& t) {
            // Looked up again in the tree read under the lock, since another copy may have created
            // the key in the meantime.
            if (FindKey(t, root, parts))
                return false;
            CreateKey(t, root, parts);
            return true;
        });
    }
    FCurrentKey = std::move(parts);
    FKeyOpen = true;
    FReadOnly = false;
    // A key opened for writing reads the file at each call, not a snapshot.
    FSnapshot.reset();
    return true;
}

void TRegistry::CloseKey() {
    FCurrentKey.clear();
    FKeyOpen = false;
    FSnapshot.reset();
    FReadOnly = true;
}

bool TRegistry::KeyExists(const std::string& path) {
    // Ignores any snapshot and checks the file as it is now.
    return FindKey(*LoadTree(), FRootKey, Resolve(path)) != nullptr;
}

bool TRegistry::DeleteKey(const std::string& path) {
    auto parts = Resolve(path);
    // An empty path names the root itself, which cannot be deleted.
    if (parts.empty())
        return false;
    const TRegistryRoot root = FRootKey;
    return Transaction([&](TRegistryTree& t) {
        // Erasing from the parent's map drops the whole subtree, values included.
        std::vector<std::string> parent(parts.begin(), parts.end() - 1);
        TRegKey* found = FindKey(t, root, parent);
        // False, with nothing written, when the parent or the key is missing.
        return found && found->Keys.erase(LowerCase(parts.back())) > 0;
    });
}

std::string TRegistry::CurrentPath() const {
    std::string path;
    for (const auto& part : FCurrentKey)
        path += '\\' + part;
    return path;
}

// Malformed values count as absent here, as in every read.
bool TRegistry::ValueExists(const std::string& name) {
    std::shared_ptr<const TRegistryTree> hold;
    return FindValue(FRootKey, FCurrentKey, FKeyOpen, name, hold, FSnapshot) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
    std::shared_ptr<const TRegistryTree> hold;
    const TRegValue* value = FindValue(FRootKey, FCurrentKey, FKeyOpen, name, hold, FSnapshot);
    return value ? value->Type : TRegDataType::rdUnknown;
}

std::vector<std::string> TRegistry::GetValueNames() {
    std::vector<std::string> names;
    if (!FKeyOpen)
        return names;
    // A read-only key lists from its snapshot and a writable one from the current file. Names come
    // in lower-case order with their stored spelling.
    auto tree = FSnapshot ? FSnapshot : LoadTree();
    if (const TRegKey* key = FindKey(*tree, FRootKey, FCurrentKey))
        for (const auto& [lower, value] : key->Values)
            if (!value.Malformed)
                names.push_back(value.Name);
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() {
    std::vector<std::string> names;
    if (!FKeyOpen)
        return names;
    auto tree = FSnapshot ? FSnapshot : LoadTree();
    if (const TRegKey* key = FindKey(*tree, FRootKey, FCurrentKey))
        for (const auto& [lower, sub] : key->Keys)
            names.push_back(sub.Name);
    return names;
}

bool TRegistry::DeleteValue(const std::string& name) {
    // A closed or read-only key returns false here, where the writes raise.
    if (!FKeyOpen || FReadOnly)
        return false;
    const TRegistryRoot root = FRootKey;
    const auto path = FCurrentKey;
    return Transaction([&](TRegistryTree& t) {
        TRegKey* key = FindKey(t, root, path);
        return key && key->Values.erase(LowerCase(name)) > 0;
    });
}

std::string TRegistry::ReadString(const std::string& name) {
    std::shared_ptr<const TRegistryTree> hold;
    const TRegValue* value = FindValue(FRootKey, FCurrentKey, FKeyOpen, name, hold, FSnapshot);
    // A missing or malformed value gives an empty string; only a present value of another type
    // raises.
    if (!value)
        return std::string();
    if (value->Type != TRegDataType::rdString)
        throw ERegistryException("Invalid registry data type for value \"" + name + "\"");
    return value->Text;
}

int32_t TRegistry::ReadInteger(const std::string& name) {
    std::shared_ptr<const TRegistryTree> hold;
    const TRegValue* value = FindValue(FRootKey, FCurrentKey, FKeyOpen, name, hold, FSnapshot);
    if (!value || value->Type != TRegDataType::rdInteger)
        throw ERegistryException("Invalid registry data type for value \"" + name + "\"");
    return value->Integer;
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) {
    std::shared_ptr<const TRegistryTree> hold;
    const TRegValue* value = FindValue(FRootKey, FCurrentKey, FKeyOpen, name, hold, FSnapshot);
    if (!value || value->Type != TRegDataType::rdBinary)
        throw ERegistryException("Invalid registry data type for value \"" + name + "\"");
    return value->Bytes;
}

// Raises before copying when the bytes do not fit, leaving the buffer untouched. For example, 8
// bytes raise with a 4-byte buffer; with 16 bytes they fill the first 8 and 8 is returned.
size_t TRegistry::ReadBinaryData(const std::string& name, void* buffer, size_t size) {
    const auto bytes = ReadBinaryData(name);
    if (bytes.size() > size)
        throw ERegistryException("Buffer too small for value \"" + name + "\"");
    // With no bytes, memcpy is not called, so a null buffer of size 0 never reaches it.
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
}

// `change` fills a new value from scratch and sees the current one only to read it; returning
// false ends the transaction with nothing written. CreateKey brings back the open key if another
// copy deleted it after it was opened.
template <typename F> void TRegistry::Write(const std::string& name, F&& change) {
    if (!FKeyOpen || FReadOnly)
        throw ERegistryException("Unable to write value \"" + name + "\": no key open for writing");
    const TRegistryRoot root = FRootKey;
    const auto path = FCurrentKey;
    Transaction([&](TRegistryTree& t) {
        TRegKey& key = CreateKey(t, root, path);
        const auto found = key.Values.find(LowerCase(name));
        const TRegValue* current = found == key.Values.end() ? nullptr : &found->second;
        TRegValue updated;
        updated.Name = name;
        if (!change(updated, current))
            return false;
        // The same value again leaves the file alone: no write, no flush.
        if (current && SameValue(*current, updated))
            return false;
        // Stored under the lower-case name, so a write with a new spelling also takes that
        // spelling.
        key.Values[LowerCase(name)] = std::move(updated);
        return true;
    });
}

void TRegistry::WriteString(const std::string& name, const std::string& text) {
    Write(name, [&](TRegValue& v, const TRegValue*) {
        v.Type = TRegDataType::rdString;
        v.Text = text;
        return true;
    });
}

void TRegistry::WriteInteger(const std::string& name, int32_t number) {
    Write(name, [&](TRegValue& v, const TRegValue*) {
        v.Type = TRegDataType::rdInteger;
        v.Integer = number;
        return true;
    });
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, size_t size) {
    Write(name, [&](TRegValue& v, const TRegValue*) {
        v.Type = TRegDataType::rdBinary;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        v.Bytes.assign(bytes, bytes + size);
        return true;
    });
}

void TRegistry::ModifyString(const std::string& name,
                             const std::function<bool(std::string&)>& change) {
    Write(name, [&](TRegValue& v, const TRegValue* current) {
        v.Type = TRegDataType::rdString;
        // Starts from the stored text only when it is a proper string, otherwise from empty.
        // Changing an integer value this way turns it into a string.
        if (current && !current->Malformed && current->Type == TRegDataType::rdString)
            v.Text = current->Text;
        // The result of `change` decides whether anything is written. If it raises, the exception
        // leaves Transaction before the write.
        return change(v.Text);
    });
}

TRegistryReadBatch::TRegistryReadBatch() {
    // Counts nesting per thread; only the outermost destructor clears the flag.
    ++GReadBatches;
}

TRegistryReadBatch::~TRegistryReadBatch() {
    if (--GReadBatches == 0)
        GLookedInBatch = false;
}
