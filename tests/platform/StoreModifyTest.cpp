// A string value changed in place, in both stores: the change is applied to the value as the
// file holds it under the lock, so what another process wrote before is kept.

#include "Children.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"
#include "TestSupport.TempHome.h"

#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TChange = std::function<bool(std::string&)>;

// One store seen through the calls the settings make: `Open` reads the value through a new
// handle and gives a function that changes it through that same handle later.
struct TStore {
    const char* Name;
    std::function<std::string()> File;
    std::function<std::function<void(const TChange&)>()> Open;
    std::function<std::string()> Read;
};

std::string IniFile() {
    return GetAppConfigDir() + "store.ini";
}

const TStore Stores[] = {
    {"registry", [] { return TRegistry::FileName(); },
     [] {
         auto reg = std::make_shared<TRegistry>();
         auto batch = std::make_shared<TRegistryReadBatch>(); // reads look at the file once
         if (!reg->OpenKey("\\Shared", true))
             throw std::runtime_error("no key");
         reg->ReadString("List");
         return std::function<void(const TChange&)>(
             [reg, batch](const TChange& change) { reg->ModifyString("List", change); });
     },
     [] {
         TRegistry reg;
         return reg.OpenKeyReadOnly("\\Shared") ? reg.ReadString("List") : std::string();
     }},
    {"INI file", IniFile,
     [] {
         auto ini = std::make_shared<TMemIniFile>(IniFile());
         ini->ReadString("S", "List", "");
         return std::function<void(const TChange&)>([ini](const TChange& change) {
             ini->ModifyString("S", "List", change);
             ini->UpdateFile();
         });
     },
     [] { return TMemIniFile(IniFile()).ReadString("S", "List", ""); }},
};

TChange Append(const std::string& item) {
    return [item](std::string& text) {
        text += (text.empty() ? "" : ",") + item;
        return true;
    };
}

void Modify(const TStore& store, const TChange& change) {
    store.Open()(change);
}

std::multiset<std::string> Items(const std::string& text) {
    std::multiset<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.insert(item);
    return items;
}

// Runs `work` in a child process and waits for it; true when it ended well.
class StoreModifyTest : public TTempHomeTest {};

TEST_F(StoreModifyTest, AChangeByAnotherProcessAfterTheReadIsKept) {
    for (const auto& store : Stores) {
        SCOPED_TRACE(store.Name);
        Modify(store, Append("first"));
        // Read through this handle, then changed by another process before this one writes.
        auto change = store.Open();
        ASSERT_TRUE(InChildren(1, [&](int) { Modify(store, Append("other")); }));
        change(Append("mine"));
        EXPECT_EQ(store.Read(), "first,other,mine");
    }
}

TEST_F(StoreModifyTest, ProcessesChangingOneValueAtOnceLoseNothing) {
    constexpr int Writers = 4, Items_ = 25;
    for (const auto& store : Stores) {
        SCOPED_TRACE(store.Name);
        EXPECT_TRUE(InChildren(Writers, [&](int w) {
            for (int i = 0; i < Items_; ++i)
                Modify(store, Append("w" + std::to_string(w) + "i" + std::to_string(i)));
        }));
        std::multiset<std::string> expected;
        for (int w = 0; w < Writers; ++w)
            for (int i = 0; i < Items_; ++i)
                expected.insert("w" + std::to_string(w) + "i" + std::to_string(i));
        EXPECT_EQ(Items(store.Read()), expected);
    }
}

TEST_F(StoreModifyTest, NoChangeAFailedChangeOrAnUnfitValueLeaveTheFileAlone) {
    for (const auto& store : Stores) {
        SCOPED_TRACE(store.Name);
        Modify(store, Append("a"));
        const TFileStamp written = GetFileStamp(store.File());
        const struct {
            const char* Name;
            TChange Change;
            bool Raises;
        } cases[] = {
            {"declined",
             [](std::string& text) {
                 text += ",b";
                 return false;
             },
             false},
            {"same text", [](std::string& text) { return text == "a"; }, false},
            {"raises",
             [](std::string& text) -> bool {
                 text += ",b";
                 throw EConvertError("no");
             },
             true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            if (c.Raises)
                EXPECT_THROW(Modify(store, c.Change), EConvertError);
            else
                Modify(store, c.Change);
            EXPECT_EQ(GetFileStamp(store.File()), written);
            EXPECT_EQ(store.Read(), "a");
        }
    }
    // A line break: the registry holds it, the INI file refuses it whole.
    Modify(Stores[0], Append("b\nc"));
    EXPECT_EQ(Stores[0].Read(), "a,b\nc");
    EXPECT_THROW(Modify(Stores[1], Append("b\nc")), EIniFileException);
    EXPECT_EQ(Stores[1].Read(), "a");
}

} // namespace
