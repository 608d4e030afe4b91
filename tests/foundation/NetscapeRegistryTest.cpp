/*
 * Tests TNSRegistry, a reader for a binary registry made of 32-byte nodes linked by file offsets,
 * using files built in memory by TNetscapeRegistryWriter and data files on disk. TSampleFile
 * builds one small tree. Each test reads it through FromBytes or from a path, then checks key
 * lists (names joined by CRLF), values looked up by backslash paths ignoring case, and the node
 * tree itself. Most tests first patch one 32-bit field of a built sample with Set32 to corrupt a
 * link, build a cycle or point a text outside the file, then check that reading ends and that only
 * the damaged part is lost.
 */
#include "Kalvum.FileFormats.Netscape.Registry.h"
#include "NetscapeRegistryWriter.h"
#include "TestSupport.TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using W = TNetscapeRegistryWriter;

// Root with "Common\Profiles" holding the profiles A and B (stored in that order) and a
// "Users" key with one value entry.
struct TSampleFile {
    // The offset fields keep where each node was written, so tests can patch a single field of a
    // single node as node offset plus a W field constant.
    W Writer;
    uint32_t Root, Common, Profiles, A, B, ADirectory, BDirectory, Users, Version;

    // All nodes are appended before any link is set, and texts come before their node. The chains
    // are hung afterwards, so A lies before B in the file and in the Profiles sub-key chain.
    TSampleFile() {
        Root = Writer.Key(0, "/");
        Common = Writer.Key(Root, "Common");
        Users = Writer.Key(Root, "Users");
        Profiles = Writer.Key(Common, "Profiles");
        Version = Writer.Entry(Common, "Version", "4.0");
        A = Writer.Key(Profiles, "A");
        ADirectory = Writer.Entry(A, "directory", "/home/a/profile");
        B = Writer.Key(Profiles, "B");
        BDirectory = Writer.Entry(B, "directory", "/home/b/profile");
        // The root offset goes into the header at byte 12. RootOffsetLimits shows that a header
        // still holding 0 reads as having no root.
        Writer.SetRoot(Root);
        Writer.SubKeys(Root, {Common, Users});
        Writer.SubKeys(Common, {Profiles});
        Writer.Values(Common, {Version});
        Writer.SubKeys(Profiles, {A, B});
        Writer.Values(A, {ADirectory});
        Writer.Values(B, {BDirectory});
    }
    // Parses a new copy of the writer's bytes on each call, so Set32 patches made through Writer
    // before Read are seen.
    std::unique_ptr<TNSRegistry> Read() const { return TNSRegistry::FromBytes(Writer.Bytes()); }
};

TEST(NetscapeRegistry, ReadsWellFormedFile) {
    const TSampleFile file;
    const auto registry = file.Read();
    ASSERT_NE(registry->Root(), nullptr);
    EXPECT_EQ(registry->Root()->Name, "/");

    // Chains stand in reverse file order; value entries before sub-keys, but only keys listed.
    EXPECT_EQ(registry->GetKeyList(""), "");
    // Common holds both the Version entry and the Profiles key, but only Profiles is listed.
    EXPECT_EQ(registry->GetKeyList("Common"), "Profiles");
    // A precedes B in the file, so the list reverses to B then A.
    EXPECT_EQ(registry->GetKeyList("Common\\Profiles"), "B\r\nA");
    // A leading "/\" names the root itself, and key names match in any case.
    EXPECT_EQ(registry->GetKeyList("/\\COMMON\\profiles"), "B\r\nA");
    EXPECT_EQ(registry->GetKeyList("Common\\Profiles\\A"), "");
    // An unknown path yields an empty list, not a failure.
    EXPECT_EQ(registry->GetKeyList("Missing"), "");
    const TDataRec* common = registry->GetKey("Common", registry->Root());
    ASSERT_NE(common, nullptr);
    ASSERT_EQ(common->Children.size(), 2u);
    // Children[0] is the Version entry, so values come before sub-keys even though the list leaves
    // them out.
    EXPECT_TRUE(common->Children[0]->IsValue);
    EXPECT_EQ(common->Children[1]->Name, "Profiles");
    // Parent points at the actual TDataRec of Common, not at a copy.
    EXPECT_EQ(common->Children[1]->Parent, common);

    // Both the key name and the entry name match ignoring case.
    EXPECT_EQ(registry->ReadValue("Common\\Profiles\\a\\DIRECTORY"), "/home/a/profile");
    EXPECT_EQ(registry->ReadValue("/\\Common\\Profiles\\B\\directory"), "/home/b/profile");
    EXPECT_EQ(registry->ReadValue("Common\\Version"), "4.0");
    EXPECT_EQ(registry->ReadValue("Version"), "");                        // no "\"
    EXPECT_EQ(registry->ReadValue("Common\\Profiles"), "");               // a key, not an entry
    EXPECT_EQ(registry->ReadValue("Common\\Profiles\\C\\directory"), ""); // missing key
}

// The fixture supplies TempDir and WriteTempFile, so the test can read from a real path.
class NetscapeRegistryFile : public TTempHomeTest {};

TEST_F(NetscapeRegistryFile, ReadsFileAndToleratesMissingOne) {
    const std::string path = WriteTempFile("registry.dat", TSampleFile().Writer.Bytes());
    EXPECT_EQ(TNSRegistry(path).GetKeyList("Common\\Profiles"), "B\r\nA");
    // A file that does not exist gives a registry with no root, and every lookup returns an empty
    // string rather than failing.
    const TNSRegistry missing(TempDir() + "missing.dat");
    EXPECT_EQ(missing.Root(), nullptr);
    EXPECT_EQ(missing.GetKeyList("Common\\Profiles"), "");
    EXPECT_EQ(missing.ReadValue("Common\\Profiles\\A\\directory"), "");
}

// A node at offset X needs at least 33 bytes from X to the end of the file.
TEST(NetscapeRegistry, RootOffsetLimits) {
    // Builds a file of size zero bytes, copies the writer's 16-byte header (root field set to
    // offset) over its start, and stores offset as the node's own location field. Each copy is
    // clipped to size.
    auto fileWithRootAt = [](uint32_t offset, uint32_t size) {
        W w;
        w.Set32(12, offset);
        std::string bytes(size, '\0');
        const std::string header = w.Bytes().substr(0, 16);
        bytes.replace(0, std::min<size_t>(16, size), header.substr(0, std::min<size_t>(16, size)));
        // i is 64-bit, so offset + i cannot wrap. For 0xFFFFFFFF the test is already false at i =
        // 0, and nothing is written past the buffer.
        for (uint64_t i = 0; i < 4 && offset + i < size; ++i)
            bytes[offset + i] = static_cast<char>(offset >> (8 * i));
        return bytes;
    };
    // Worked limits: in a 100-byte file, offset 67 leaves exactly 33 bytes and is read, while 68
    // leaves 32 and is refused. In a 49-byte file, 16 + 33 = 49 is read and 48 is not. Offsets 0
    // and 12 lie inside the header and are refused.
    struct Case {
        uint32_t Offset, Size;
        bool Read;
    } cases[] = {
        {0, 100, false},          {12, 100, false},       {16, 100, true},
        {100 - 33, 100, true},    {100 - 32, 100, false}, {99, 100, false},
        {0xFFFFFFFF, 100, false}, {16, 20, false}, // shorter than a node
        {16, 48, false},          {16, 49, true},
    };
    for (const auto& c : cases) {
        const auto registry = TNSRegistry::FromBytes(fileWithRootAt(c.Offset, c.Size));
        EXPECT_EQ(registry->Root() != nullptr, c.Read) << c.Offset << " in " << c.Size;
    }
    for (size_t size : {0, 1, 12, 15})
        EXPECT_EQ(TNSRegistry::FromBytes(std::string(size, '\x0d'))->Root(), nullptr);
}

TEST(NetscapeRegistry, CorruptNodeCutsOnlyItsChain) {
    struct Case {
        const char* Name;
        // A pointer to member selects which of the sample's node offsets gets patched, so one
        // table covers nodes of both kinds.
        uint32_t TSampleFile::*Node;
        uint32_t Field;
        // Profiles is the expected key list under Common\Profiles, and CommonValue is the expected
        // text of Common\Version.
        std::string Profiles, CommonValue;
    } cases[] = {
        // B is second in the chain A, B: A stays.
        {"parent of B", &TSampleFile::B, W::fParent, "A", "4.0"},
        {"location of B", &TSampleFile::B, W::fLocation, "A", "4.0"},
        {"parent of A", &TSampleFile::A, W::fParent, "", "4.0"},
        {"parent of Version", &TSampleFile::Version, W::fParent, "B\r\nA", ""},
    };
    for (const auto& c : cases) {
        TSampleFile file;
        // Overwrites the chosen field with an offset that leads nowhere valid. For example, the
        // case "parent of B" writes 7777 at B + 28.
        file.Writer.Set32(file.*c.Node + c.Field, 7777);
        const auto registry = file.Read();
        EXPECT_EQ(registry->GetKeyList("Common\\Profiles"), c.Profiles) << c.Name;
        EXPECT_EQ(registry->ReadValue("Common\\Version"), c.CommonValue) << c.Name;
        // Whatever node was damaged, the lists of the root and of Common come out unchanged, so
        // the loss stays inside one chain.
        EXPECT_EQ(registry->GetKeyList(""), "") << c.Name;
        EXPECT_EQ(registry->GetKeyList("Common"), "Profiles") << c.Name;
    }
}

TEST(NetscapeRegistry, CyclesEnd) {
    {
        TSampleFile file; // B's next points back to A, then A's next to B
        // B's next now leads back to A, making the chain A, B, A and so on. Each node is still
        // listed once.
        file.Writer.Set32(file.B + W::fNext, file.A);
        EXPECT_EQ(file.Read()->GetKeyList("Common\\Profiles"), "B\r\nA");
    }
    {
        TSampleFile file; // A's next points to itself
        // With A's next pointing at A, B is no longer reachable, so only A is listed.
        file.Writer.Set32(file.A + W::fNext, file.A);
        EXPECT_EQ(file.Read()->GetKeyList("Common\\Profiles"), "A");
    }
    {
        TSampleFile file; // the value chain and the sub-key chain share their nodes
        // The value chain of Profiles now starts at A, the head of its sub-key chain. The
        // unchanged count of 2 shows a node reached twice is attached only once.
        file.Writer.Set32(file.Profiles + W::fFirstValue, file.A);
        const auto registry = file.Read();
        EXPECT_EQ(registry->GetKeyList("Common\\Profiles"), "B\r\nA");
        EXPECT_EQ(registry->GetKey("Common\\Profiles", registry->Root())->Children.size(), 2u);
    }
}

TEST(NetscapeRegistry, DeepAndLongStructuresEnd) {
    W deep;
    // Builds 5000 keys nested one inside the next, each with exactly one sub-key.
    uint32_t parent = deep.Key(0, "root");
    deep.SetRoot(parent);
    for (int i = 0; i < 5000; ++i) {
        const uint32_t child = deep.Key(parent, "k");
        deep.SubKeys(parent, {child});
        parent = child;
    }
    const auto deepRegistry = TNSRegistry::FromBytes(deep.Bytes());
    int depth = 0;
    // Follows first children down from the root and counts the levels that have a child.
    for (const TDataRec* node = deepRegistry->Root(); !node->Children.empty();
         node = node->Children[0].get())
        ++depth;
    // The reader stops attaching nodes at MaxDepth, so the nesting below that level is cut off,
    // not recursed into.
    EXPECT_EQ(depth, TNSRegistry::MaxDepth);

    // A chain far longer than any stack could recurse through.
    W flat;
    const uint32_t root = flat.Key(0, "root");
    flat.SetRoot(root);
    // Zero marks that no node is linked yet, so the first node is hung on the root's first sub-key
    // field.
    uint32_t previous = 0;
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        const uint32_t node = flat.Key(root, "k" + std::to_string(i));
        flat.Set32(previous == 0 ? root + W::fFirstSubKey : previous + W::fNext, node);
        previous = node;
    }
    const auto flatRegistry = TNSRegistry::FromBytes(flat.Bytes());
    ASSERT_EQ(flatRegistry->Root()->Children.size(), size_t(count));
    // The node written last comes first, matching the reverse file order seen in the sample.
    EXPECT_EQ(flatRegistry->Root()->Children.front()->Name, "k" + std::to_string(count - 1));
}

TEST(NetscapeRegistry, TextsOutsideTheFileReadEmpty) {
    TSampleFile file;
    // The value offset of A's entry points almost to the end of the 32-bit range, far outside the
    // file.
    file.Writer.Set32(file.ADirectory + W::fFirstValue, 0xFFFFFFF0);
    // The value length of B's entry exceeds the file. Both entries read empty, while their keys
    // still list.
    file.Writer.Set32(file.BDirectory + W::fValueLength, 0xFFFFFFFF);
    const auto registry = file.Read();
    EXPECT_EQ(registry->GetKeyList("Common\\Profiles"), "B\r\nA");
    EXPECT_EQ(registry->ReadValue("Common\\Profiles\\A\\directory"), "");
    EXPECT_EQ(registry->ReadValue("Common\\Profiles\\B\\directory"), "");
}

TEST(NetscapeRegistry, TextsAreBoundedByTheFileSize) {
    // Many entries all naming the whole file as their value: the reader stops adding texts once
    // they outgrow the file several times over instead of growing with the square of its size.
    W w;
    // Creates 2000 entries under the root, then chains them as its values, with every entry's
    // value starting at offset 0.
    const uint32_t root = w.Key(0, "root");
    w.SetRoot(root);
    std::vector<uint32_t> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back(w.Entry(root, "e", ""));
    uint32_t previous = 0;
    for (uint32_t entry : entries) {
        w.Set32(previous == 0 ? root + W::fFirstValue : previous + W::fNext, entry);
        w.Set32(entry + W::fFirstValue, 0);
        previous = entry;
    }
    // Captured after all nodes exist. Later Set32 calls overwrite bytes in place, so the file
    // keeps this size.
    const std::string bytes = w.Bytes();
    for (uint32_t entry : entries)
        w.Set32(entry + W::fValueLength, static_cast<uint32_t>(bytes.size()));
    const auto registry = TNSRegistry::FromBytes(w.Bytes());
    size_t total = 0;
    for (const auto& child : registry->Root()->Children)
        total += child->Value.size();
    // Each entry asks for the whole file. The sum of texts read must stay within four times the
    // file size, and at least one entry must still be read.
    EXPECT_LE(total, 4 * bytes.size());
    EXPECT_GT(registry->Root()->Children.size(), 0u);
}

// Crafted files (fuzz/make_netscape_corpus.py), also the fuzzer's seeds: each must read as
// expected, and every file of the folder must simply end.
TEST(NetscapeRegistry, CorpusFiles) {
    struct Case {
        const char* File;
        const char* KeyPath;
        const char* Keys;
    } cases[] = {
        {"registry-profiles.dat", "Common\\Profiles", "Work\r\ndefault"},
        {"nsreg-users.dat", "Users", "Work\r\ndefault"},
        {"sibling-self-loop.dat", "Common\\Profiles", "default"},
        {"sibling-cycle.dat", "Common\\Profiles", "Work\r\ndefault"},
        {"shared-chains.dat", "Common\\Profiles", "Work\r\ndefault"},
        {"corrupt-parent.dat", "Common\\Profiles", "default"},
        {"corrupt-location.dat", "Common\\Profiles", ""},
        {"texts-outside.dat", "Common\\Profiles", "Work\r\n"},
        {"offsets-outside.dat", "Common\\Profiles", "Work\r\ndefault"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNSRegistry(TestDataPath("netscape/") + c.File).GetKeyList(c.KeyPath), c.Keys)
            << c.File;
    // The key and entry names are matched ignoring case.
    EXPECT_EQ(TNSRegistry(TestDataPath("netscape/registry-profiles.dat"))
                  .ReadValue("Common\\Profiles\\DEFAULT\\Directory"),
              "/home/user/.mozilla/default");
    // These two files mark the boundary between accepted and refused root positions.
    EXPECT_NE(TNSRegistry(TestDataPath("netscape/root-last-accepted.dat")).Root(), nullptr);
    EXPECT_EQ(TNSRegistry(TestDataPath("netscape/root-first-refused.dat")).Root(), nullptr);

    // Opens every non-.md file in the folder and walks its profile and user keys. The results are
    // ignored, so the only demand is that each read ends.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("netscape"))) {
        if (entry.path().extension() == ".md")
            continue;
        ++files;
        const TNSRegistry registry(entry.path().string());
        for (const std::string key : {"Common\\Profiles", "Users"})
            for (const auto& name : registry.GetKeyNames(key))
                registry.ReadValue(key + "\\" + name + "\\directory");
    }
    // The folder must hold at least one file per table case.
    EXPECT_GE(files, std::size(cases));
}

} // namespace
