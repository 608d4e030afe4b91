/*
 * Tests for the breach record: reading one JSON object into it, reloading, copying, sorting by
 * breach date, reading the recorded breach lists, and descriptions that equal records share.
 * Describe writes every field on one line, so comparing two such strings compares whole records.
 * Each table case starts from Empty and applies its lambda, so a case names only the fields it
 * changes. The last tests check that equal descriptions share one stored copy, also across
 * threads.
 */
#include "Kalvum.API.HaveIBeenPawned.h"

#include "Kalvum.Date.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using TRecord = THaveIBeenPawnedBreachedAccount;

// Every field on one line, so a mismatch shows which field differs.
std::string Describe(const TRecord& r) {
    std::ostringstream out;
    // Dates are doubles, so they need 17 digits to show a difference. A time such as 42303.98316
    // prints as 42304 at the default precision of 6, so two dates a few seconds apart would look
    // equal.
    out.precision(17);
    out << "Name=" << r.Name << " Title=" << r.Title << " Domain=" << r.Domain
        << " Breach=" << r.BreachDate << " Added=" << r.AddedDate << " Modified=" << r.ModifiedDate
        << " Pwn=" << r.PwnCount << " Logo=" << r.LogoType << " Classes=[";
    // A ';' follows each class, so an empty list "[]" and a list holding one empty string "[;]"
    // still print differently.
    for (const auto& c : r.DataClasses)
        out << c << ';';
    out << "] V=" << r.IsVerified << " F=" << r.IsFabricated << " S=" << r.IsSensitive
        << " Spam=" << r.IsSpamList << " Description=" << r.Description;
    return out.str();
}

simdjson::dom::object Parse(simdjson::dom::parser& parser, const std::string& json) {
    // Each case's JSON must be an object: value() throws on any other kind, and the test fails.
    return parser.parse(json).get_object().value();
}

// This is the value the expected records hold for dates the JSON does not set.
const TDateTime NoDate = EncodeDate(1899, 1, 1);

TRecord Empty() {
    TRecord r;
    r.BreachDate = r.AddedDate = r.ModifiedDate = NoDate;
    return r;
}

TEST(BreachRecord, ReadsOneObject) {
    struct Case {
        const char* Json;
        bool Result;
        std::function<void(TRecord&)> Expect; // changes to Empty()
    } cases[] = {
        {R"({"Name":"Only"})", true, [](TRecord& r) { r.Name = "Only"; }},
        {R"({"Name":"A","Title":"T","Domain":"a.example","BreachDate":"2015-10-20",
             "AddedDate":"2015-10-26T23:35:45Z","ModifiedDate":"2017-12-10T21:44:27Z",
             "PwnCount":14936670,"Description":"x \u003Cb\u003E \u00E9","LogoType":"png",
             "DataClasses":["Email addresses","Passwords","Passwords"],"IsVerified":true,
             "IsFabricated":true,"IsSensitive":true,"IsSpamList":true,"IsRetired":true})",
         true,
         [](TRecord& r) {
             // This is the only case that sets every field at once. IsRetired has no counterpart
             // in Describe, so its value is not compared.
             r.Name = "A", r.Title = "T", r.Domain = "a.example";
             r.BreachDate = EncodeDate(2015, 10, 20);
             r.AddedDate = EncodeDateTime(2015, 10, 26, 23, 35, 45, 0);
             r.ModifiedDate = EncodeDateTime(2017, 12, 10, 21, 44, 27, 0);
             r.PwnCount = 14936670, r.Description = "x <b> \xC3\xA9", r.LogoType = "png";
             // Duplicate classes are kept, in their order.
             r.DataClasses = {"Email addresses", "Passwords", "Passwords"};
             r.IsVerified = r.IsFabricated = r.IsSensitive = r.IsSpamList = true;
         }},
        {R"({"BreachDate":"2015-10-20T13:00:00"})", true,
         [](TRecord& r) { r.BreachDate = EncodeDate(2015, 10, 20); }},
        {R"({"ModifiedDate":"2015-13-40","AddedDate":"2015-10-20T24:00:00"})", true,
         [](TRecord& r) { r.ModifiedDate = r.AddedDate = 0.0; }},
        {R"({"PwnCount":"12"})", true, [](TRecord&) {}},
        {R"({"PwnCount":1960000000000})", true, [](TRecord& r) { r.PwnCount = 1960000000000; }},
        {R"({"PwnCount":18446744073709551615})", true, [](TRecord& r) { r.PwnCount = INT64_MAX; }},
        {R"({"PwnCount":-5})", true, [](TRecord&) {}},
        {R"({"PwnCount":1.5e3})", true, [](TRecord& r) { r.PwnCount = 1500; }},
        {R"({"Name":5,"Title":null,"Domain":[],"IsVerified":"true","Description":{}})", true,
         [](TRecord&) {}},
        {R"({"DataClasses":"Email addresses"})", true, [](TRecord&) {}},
        {R"({"DataClasses":["a",7,true]})", true,
         [](TRecord& r) {
             // Number and boolean elements are kept as their JSON text.
             r.DataClasses = {"a", "7", "true"};
         }},
        // Reading stops at the null: the flags after it keep their old (false) values.
        {R"({"DataClasses":["a","b",null,"c"],"IsVerified":true})", false,
         [](TRecord& r) {
             r.DataClasses = {"a", "b"};
         }},
        {R"({"DataClasses":[{}]})", false, [](TRecord&) {}},
        {R"({"Name":"First","Name":"Second"})", true, [](TRecord& r) { r.Name = "First"; }},
    };
    // One parser serves every case. Each Parse result stays valid only until the next parse, so
    // LoadFromJSON must finish with it first.
    simdjson::dom::parser parser;
    for (const auto& c : cases) {
        // A default record, not Empty(): the compare then also shows what loading leaves in the
        // fields the JSON lacks.
        TRecord record;
        TRecord expected = Empty();
        c.Expect(expected);
        // Streaming the JSON names the failing case in the output.
        EXPECT_EQ(record.LoadFromJSON(Parse(parser, c.Json)), c.Result) << c.Json;
        EXPECT_EQ(Describe(record), Describe(expected)) << c.Json;
    }
}

// The second load must clear Name, PwnCount, DataClasses and IsVerified from the first, leaving
// only Title.
TEST(BreachRecord, ReloadingReplacesEveryField) {
    simdjson::dom::parser parser;
    TRecord record;
    ASSERT_TRUE(record.LoadFromJSON(
        Parse(parser, R"({"Name":"A","PwnCount":3,"DataClasses":["x"],"IsVerified":true})")));
    ASSERT_TRUE(record.LoadFromJSON(Parse(parser, R"({"Title":"B"})")));
    TRecord expected = Empty();
    expected.Title = "B";
    EXPECT_EQ(Describe(record), Describe(expected));
}

TEST(BreachRecord, AssignToCopiesEveryField) {
    simdjson::dom::parser parser;
    TRecord source, target;
    // A PwnCount of 5000000000 needs more than 32 bits, so a narrowed copy would show in the
    // compare.
    ASSERT_TRUE(source.LoadFromJSON(Parse(parser, R"({"Name":"A","Title":"T","Domain":"d",
        "BreachDate":"2012-01-01","AddedDate":"2013-02-02T01:02:03Z","PwnCount":5000000000,
        "Description":"x","LogoType":"svg","DataClasses":["a","b"],"IsSpamList":true})")));
    source.AssignTo(target);
    EXPECT_EQ(Describe(target), Describe(source));
    source.DataClasses.push_back("c");
    EXPECT_EQ(target.DataClasses.size(), 2u); // a copy, not shared
    // Assigning a record to itself must leave its fields intact.
    target.AssignTo(target);
    EXPECT_EQ(target.Name, "A");
}

TEST(BreachRecord, SortsNewestBreachFirst) {
    THaveIBeenPawnedBreachedAccounts accounts("http://unused.invalid");
    // The repeated date checks that equal breach dates sort next to each other.
    for (const char* date : {"2012-01-01", "2016-05-05", "2014-03-03", "2016-05-05"}) {
        auto record = std::make_unique<TRecord>();
        record->BreachDate = ISO_8601_2004_DateTime(date);
        record->Name = date;
        accounts.Add(std::move(record));
    }
    accounts.SortByBreachDate();
    std::vector<std::string> order;
    for (const auto& r : accounts.Records())
        order.push_back(r->Name);
    EXPECT_EQ(order,
              (std::vector<std::string>{"2016-05-05", "2016-05-05", "2014-03-03", "2012-01-01"}));
    // A negative result means the first record's breach is newer, matching the newest-first order:
    // 2016-05-05 against 2012-01-01 gives below zero.
    EXPECT_LT(TRecord::CompareBreachDate(*accounts.GetAccount(0), *accounts.GetAccount(3)), 0);
    EXPECT_EQ(TRecord::CompareBreachDate(*accounts.GetAccount(0), *accounts.GetAccount(1)), 0);
}

// Each file is read from the test data under hibp/, and the parser's LastError is shown on
// failure. The lines are returned so that whole lists compare as vectors.
std::vector<std::string> ReadList(const std::string& file, THaveIBeenPawnedBreachedSites& sites) {
    std::stringstream stream(ReadTestData("hibp/" + file));
    EXPECT_EQ(sites.ParseData(stream), lbsSuccess) << file << ": " << sites.LastError;
    std::vector<std::string> described;
    for (const auto& r : sites.Records())
        described.push_back(Describe(*r));
    return described;
}

TEST(BreachRecord, ReadsTheRecordedListsWithEveryField) {
    THaveIBeenPawnedBreachedSites escaped("http://unused.invalid");
    THaveIBeenPawnedBreachedSites literal("http://unused.invalid");
    THaveIBeenPawnedBreachedSites later("http://unused.invalid");
    // The escaped and literal UTF-8 files hold the same 871 breaches and must read to equal lines.
    // The later pretty-printed list holds 875.
    const auto escapedRecords = ReadList("breaches_v3_2025-02-25_escaped.json", escaped);
    EXPECT_EQ(escapedRecords.size(), 871u);
    EXPECT_EQ(ReadList("breaches_v3_2025-02-25_literal-utf8.json", literal), escapedRecords);
    EXPECT_EQ(ReadList("breaches_v3_2025-03-04_pretty.json", later).size(), 875u);

    const TRecord& first = *escaped.GetSite(0);
    EXPECT_EQ(first.Name, "000webhost");
    EXPECT_EQ(first.Domain, "000webhost.com");
    EXPECT_EQ(first.BreachDate, EncodeDate(2015, 3, 1));
    EXPECT_EQ(first.AddedDate, EncodeDateTime(2015, 10, 26, 23, 35, 45, 0));
    EXPECT_EQ(first.PwnCount, 14936670);
    EXPECT_EQ(first.DataClasses.size(), 4u);
    EXPECT_TRUE(first.IsVerified);
    EXPECT_EQ(first.Description.str().rfind("In approximately March 2015, the free web hosting "
                                            "provider <a href=\"http://www.troyhunt.com/",
                                            0),
              0u);
    EXPECT_EQ(escaped.GetPwndAccountCountSum(), 14945322321); // beyond 32 bits
    EXPECT_EQ(escaped.GetNewestBreach()->ModifiedDate, EncodeDateTime(2025, 2, 25, 19, 25, 18, 0));
    for (const auto& r : escaped.Records()) {
        EXPECT_FALSE(r->Name.empty());
        EXPECT_GT(r->AddedDate, EncodeDate(2013, 1, 1)) << r->Name;
        EXPECT_GE(r->ModifiedDate, r->AddedDate) << r->Name;
        // A breach date has no time of day; case 3 shows a time after the date being dropped.
        EXPECT_EQ(r->BreachDate, std::trunc(r->BreachDate)) << r->Name;
    }
}

// Records holding equal descriptions share one copy; each still reads its own text when another
// changes or goes, also while other threads make and drop the same texts.
TEST(SharedTextTest, EqualTextsShareOneCopyThatGoesWithItsLastHolder) {
    auto a = std::make_unique<TRecord>();
    auto b = std::make_unique<TRecord>();
    a->Description = std::string("About the breach");
    b->Description = "About the breach";
    // Equal addresses show that the two descriptions share one copy.
    EXPECT_EQ(&a->Description.str(), &b->Description.str());
    // Assigning b a new text moves only b to another copy; a keeps its own text.
    b->Description = "Another text";
    EXPECT_EQ(a->Description, "About the breach");
    EXPECT_EQ(b->Description, "Another text");
    a.reset();
    TRecord c;
    c.Description = "About the breach"; // made anew after its last holder went
    EXPECT_EQ(c.Description, "About the breach");
    // An empty text is a valid value, not a missing one.
    c.Description = "";
    EXPECT_TRUE(c.Description.empty());

    // There are 4 threads with 2000 rounds each, and their texts overlap, so shared copies are
    // made and dropped at once. For t=1, i=3, the copy gets "Text 4", then the record moves to
    // "Text 3", and the copy must still read "Text 4".
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                TRecord record, copy;
                record.Description = "Text " + std::to_string((i + t) % 7);
                copy = record;
                record.Description = "Text " + std::to_string(i % 5);
                EXPECT_EQ(copy.Description, "Text " + std::to_string((i + t) % 7));
            }
        });
    for (auto& thread : threads)
        thread.join();
}

// Long texts that differ only between the places the table hashes: each record reads its own
// text, equal ones still share, however many such texts there are; copies and moves keep it.
TEST(SharedTextTest, TextsEqualWhereHashedStayApart) {
    // Each text is 1000 'x' with four digits at offset 100. For i=39, "1039" sits at positions 100
    // to 103, so the 40 texts differ only there.
    auto text = [](int i) {
        std::string value(1000, 'x');
        value.replace(100, 4, std::to_string(1000 + i));
        return value;
    };
    std::vector<TRecord> first(40), second(40);
    for (int i = 0; i < 40; ++i) {
        first[static_cast<size_t>(i)].Description = text(i);
        second[static_cast<size_t>(i)].Description = text(i);
    }
    for (int i = 0; i < 40; ++i) {
        const auto at = static_cast<size_t>(i);
        EXPECT_EQ(first[at].Description, text(i)) << i;
        EXPECT_EQ(second[at].Description, text(i)) << i;
    }
    // Equal texts from the two vectors still share one copy.
    EXPECT_EQ(&first[0].Description.str(), &second[0].Description.str());
    TRecord moved = std::move(second[39]);
    EXPECT_EQ(moved.Description, text(39));
    // Clearing first drops one holder of each text; second's records must still read theirs.
    first.clear();
    TRecord copy = moved;
    EXPECT_EQ(copy.Description, text(39));
    EXPECT_EQ(second[1].Description, text(1));
}

} // namespace
