// Data class names held once for the process, and the table of shared descriptions under texts
// crafted to collide in it.

#include "Kalvum.API.HaveIBeenPawned.h"

#include "TestSupport.Floor.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TRecord = THaveIBeenPawnedBreachedAccount;

std::vector<std::string> Names(const TRecord& record) {
    return {record.DataClasses.begin(), record.DataClasses.end()};
}

// Records whose lists are shared (read from the recorded list), their own (a name too long for
// the table, names added in place) or mixed, copied and moved every way, then freed in many
// orders, some on other threads: every record left reads its own names throughout.
TEST(DataClassListTest, NamesStayRightThroughCopiesMovesAndFrees) {
    THaveIBeenPawnedBreachedSites sites("http://unused.invalid");
    std::stringstream list(ReadTestData("hibp/breaches_v3_2025-02-25_escaped.json"));
    ASSERT_EQ(sites.ParseData(list), lbsSuccess);
    const std::string longName(300, 'n');
    THaveIBeenPawnedBreachedAccounts answer("http://unused.invalid");
    std::stringstream text(R"([{"Name":"Own","DataClasses":["Passwords",")" + longName +
                           R"(",7,"Email addresses"]},{"Name":"Empty","DataClasses":[]}])");
    ASSERT_EQ(answer.ParseData(text), lasBreached);

    std::vector<std::unique_ptr<TRecord>> records;
    std::vector<std::vector<std::string>> expected;
    auto keep = [&](std::unique_ptr<TRecord> record) {
        expected.push_back(Names(*record));
        records.push_back(std::move(record));
    };
    for (size_t i = 0; i < sites.Count(); i += 40) {
        const TRecord& source = *sites.GetSite(i);
        auto copy = std::make_unique<TRecord>(source);
        auto assigned = std::make_unique<TRecord>();
        source.AssignTo(*assigned);
        auto changed = std::make_unique<TRecord>(source);
        changed->DataClasses.push_back("Added " + std::to_string(i));
        changed->DataClasses.push_back("Passwords");
        auto moved = std::make_unique<TRecord>(std::move(*changed));
        EXPECT_TRUE(changed->DataClasses.empty());
        keep(std::move(copy));
        keep(std::move(assigned));
        keep(std::move(moved));
        keep(std::move(changed));
    }
    for (const auto& record : answer.Records()) {
        keep(std::make_unique<TRecord>(*record));
        auto overwritten = std::make_unique<TRecord>(*sites.GetSite(3));
        *overwritten = *record;
        keep(std::move(overwritten));
    }
    EXPECT_EQ(Names(*answer.GetAccount(0)),
              (std::vector<std::string>{"Passwords", longName, "7", "Email addresses"}));
    EXPECT_TRUE(answer.GetAccount(1)->DataClasses.empty());
    TRecord& self = *records.back();
    self = self;
    self.DataClasses = self.DataClasses;
    EXPECT_EQ(Names(self), expected.back());
    sites.Clear(); // the lists read stay with the copies
    answer.Clear();

    const auto check = [&](const std::vector<std::unique_ptr<TRecord>>& left,
                           const std::vector<std::vector<std::string>>& names) {
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(Names(*left[i]), names[i]) << i;
    };
    check(records, expected);
    std::mt19937 random(47);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<TRecord>> copies;
        for (const auto& record : records)
            copies.push_back(std::make_unique<TRecord>(*record));
        std::vector<size_t> order(copies.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // Half freed here in a random order, the other half on another thread.
        std::vector<std::unique_ptr<TRecord>> elsewhere;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i % 2)
                elsewhere.push_back(std::move(copies[order[i]]));
            else
                copies[order[i]].reset();
        }
        std::thread freeing([&elsewhere] { elsewhere.clear(); });
        check(records, expected);
        freeing.join();
    }
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        records[order[i]].reset();
        const size_t last = order.back();
        ASSERT_EQ(Names(*records[last]), expected[last]);
    }
}

TEST(DataClassListTest, ReadsAsAListOfTexts) {
    TDataClassList list = {"Email addresses", "Passwords"};
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], "Passwords");
    EXPECT_EQ(list.front(), "Email addresses");
    EXPECT_EQ(list.back(), "Passwords");
    EXPECT_THROW(list.at(2), std::out_of_range);
    EXPECT_EQ(list, (std::vector<std::string>{"Email addresses", "Passwords"}));
    const std::vector<std::string> copy = list;
    EXPECT_EQ(copy.size(), 2u);
    list = std::vector<std::string>{"x"};
    EXPECT_EQ(std::vector<std::string>(list), std::vector<std::string>{"x"});
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

// Descriptions made to collide in the table of shared texts, read from an account's cache file:
// some sharing the whole hash (equal where it is taken), more sharing only the bits that pick the
// bucket. Reading and freeing them costs about what as many random descriptions do, measured in
// the same run.
class SharedTextCollisionTest : public TTempHomeTest {};

constexpr size_t LongBytes = 120, ShortBytes = 7;

// Writes `number` in `count` letters at `at`.
void Write(std::string& text, uint64_t number, size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i, number /= 26)
        text[at + i] = static_cast<char>('a' + number % 26);
}

// The table's hash of a text under 8 bytes (one mixing step of its bytes), worked out here so
// that millions of texts can be tried; every text kept is checked against TSharedText::Hash.
uint64_t ShortTextHash(const std::string& text) {
    uint64_t value = 0;
    std::memcpy(&value, text.data(), text.size());
    uint64_t hash = text.size() * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ value) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 32;
    return hash ^ (hash >> 29);
}

std::string CacheFile(const std::vector<std::string>& descriptions) {
    std::string text = "[";
    for (size_t i = 0; i < descriptions.size(); ++i)
        text += (i ? ",{\"Name\":\"B" : "{\"Name\":\"B") + std::to_string(i) +
                "\",\"Description\":\"" + descriptions[i] + "\"}";
    return text + "]";
}

// Milliseconds to read the file into records and free them again, the best of `runs`.
double ReadAndFree(const std::string& file, size_t expected, int runs) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        {
            THaveIBeenPawnedBreachedAccounts account("http://unused.invalid");
            EXPECT_TRUE(account.LoadFromFile(file));
            EXPECT_EQ(account.Count(), expected);
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    return best;
}

TEST_F(SharedTextCollisionTest, CraftedDescriptionsCostWhatRandomOnesDo) {
    // The table has fewer than 2^14 buckets while it holds fewer texts than that: texts whose
    // hashes agree in their low 14 bits share a bucket at every size it passes through.
    constexpr uint64_t BucketBits = (1u << 14) - 1;
    constexpr size_t SameHash = 20000, SameBucket = 12000;
    // Equal where the hash reads them (eight-byte words at 0, 8, every sixth of the text and the
    // last 16 bytes): bytes 28 to 35 lie between.
    std::vector<std::string> sameHash;
    std::string text(LongBytes, 'h');
    for (uint64_t i = 0; sameHash.size() < SameHash; ++i) {
        Write(text, i, 28, 8);
        sameHash.push_back(text);
    }
    const uint64_t hash = TSharedText::Hash(sameHash.front());
    ASSERT_EQ(TSharedText::Hash(sameHash.back()), hash);
    std::vector<std::string> sameBucket;
    text.assign(ShortBytes, 'a');
    while (sameBucket.size() < SameBucket) {
        // The next text in the order of an odometer of letters.
        for (size_t at = 0; at < ShortBytes && ++text[at] > 'z'; ++at)
            text[at] = 'a';
        const uint64_t other = ShortTextHash(text);
        if ((other & BucketBits) == (hash & BucketBits) && other != hash) {
            ASSERT_EQ(TSharedText::Hash(text), other) << text;
            sameBucket.push_back(text);
        }
    }
    // A few of one hash first, then the ones of the bucket, then the rest of that hash: every
    // text meets the longest chain the table would allow.
    std::vector<std::string> crafted(sameHash.begin(), sameHash.begin() + 8);
    crafted.insert(crafted.end(), sameBucket.begin(), sameBucket.end());
    crafted.insert(crafted.end(), sameHash.begin() + 8, sameHash.end());
    // Random texts of the same sizes in the same places.
    std::vector<std::string> random;
    std::mt19937_64 generator(47);
    for (const std::string& craftedText : crafted) {
        std::string randomText(craftedText.size(), 'r');
        Write(randomText, generator(), 0, std::min<size_t>(craftedText.size(), 13));
        random.push_back(std::move(randomText));
    }

    const std::string craftedFile = WriteTempFile("email-crafted.json", CacheFile(crafted));
    const std::string randomFile = WriteTempFile("email-random.json", CacheFile(random));
    // The crafted file first, while the table is small enough for all of its bucket to collide
    // (the random texts grow it); read once before, as the random file is by its first run. Runs
    // after the random ones meet a grown table: one hash still shares a bucket, the rest two.
    ReadAndFree(craftedFile, crafted.size(), 1);
    const auto readRandom = [&] { return ReadAndFree(randomFile, random.size(), 3); };
    const TAgainstFloor measured = TimeAgainstFloor(
        std::to_string(crafted.size()) + " crafted descriptions against random ones", readRandom(),
        [&] { return ReadAndFree(craftedFile, crafted.size(), 3); }, readRandom,
        [](double craftedRun, double randomRun) { return craftedRun < 3 * randomRun; });
    EXPECT_TRUE(measured.Held) << measured.Case << " ms against " << measured.Floor << " ms";
}

} // namespace
