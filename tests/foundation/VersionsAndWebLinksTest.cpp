/*
 * Tests version-string comparison, the position search for a character, reading version records
 * from the running test program, and building and opening web links. The WebLinks fixture
 * initializes the links module and installs a hook that only records each URL it is asked to open.
 * TearDown removes that hook and the executable-path override before finalizing, so no test sees
 * another test's setup.
 */
#include "Brelvo3.WebLinks.h"
#include "Kalvum.FileFormats.PE.Versions.h"
#include "Kalvum.Strings.Base.h"
#include "Platform.OpenURL.h"
#include "Platform.Process.h"

#include <gtest/gtest.h>

// In the first case the first three parts are equal, so the result is 12 - 9 = 3. In the last case
// the true difference, 2147483647 + 2147483648 = 4294967295, does not fit in int32_t, so the
// expected result stops at INT32_MAX.
TEST(CompareVersions, Cases) {
    struct TCase {
        const char* A;
        const char* B;
        int32_t Expected;
    };
    const TCase cases[] = {
        {"3.1.0.12", "3.1.0.9", 3}, // the difference, not just the sign
        {"3.0", "3.1", -1},
        {"3.2 beta", "3.2", 0}, // text after a blank is ignored
        {"3.a", "3.0", 0},      // a part that is no number counts 0
        {"3.2.0", "", 0},       // nothing to compare
        {"", "3.2.0", 0},
        {"3.1", "3.1.5", 0}, // parts beyond the shorter list are not compared
        {"4", "3.9", 1},
        {"3..2", "3.0.1", 1}, // an empty part counts 0
        {"3.", "3.1", -1},
        {"99999999999.1", "0.1", 0},              // out of range counts 0
        {"2147483647", "-2147483648", INT32_MAX}, // no wrap-around
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompareVersions(c.A, c.B), c.Expected) << c.A << " vs " << c.B;
}

TEST(FDLPos, Cases) {
    // The position is 1-based and 0 means the character is absent. The blank in "3.1 beta" sits at
    // index 3, so the result is 4.
    EXPECT_EQ(FDLPos(' ', "3.1 beta"), 4u);
    EXPECT_EQ(FDLPos(' ', "3.1"), 0u);
    EXPECT_EQ(FDLPos(' ', ""), 0u);
    EXPECT_EQ(FDLPos('3', "3.1"), 1u);
}

// The test executable carries no version record, so the call returns false and also empties the
// output, turning "x" into "".
TEST(VersionRecord, RunningExecutableHasNone) {
    std::string value = "x";
    EXPECT_FALSE(GetVersionProductVersion(ExecutablePath(), value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(GetVersionProductVersion(ExecutablePath()), "");
    EXPECT_EQ(GetVersionProduct(ExecutablePath()), "");
}

class WebLinks : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeBrelvo3WebLinks();
        // Returning true reports that the URL opened, without starting a browser, so the tests can
        // inspect exactly what would have been opened.
        SetOpenURLHook([this](const std::string& url) {
            FOpened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        SetOpenURLHook(nullptr);
        SetExecutablePathOverride("");
        FinalizeBrelvo3WebLinks();
    }
    // Holds the URLs given to the hook, in the order they were opened.
    std::vector<std::string> FOpened;
};

TEST_F(WebLinks, Texts) {
    // Every expected URL has an empty version parameter.
    const std::string base = std::string("https://") + BrelvoWebHost + "/slingshot.php";
    EXPECT_EQ(GetBrelvoURL("brelvo", "main", "manual", ""),
              base + "?source=brelvo&version=&module=main&dest=manual");
    // Nothing is escaped; the extra text is appended unchanged.
    EXPECT_EQ(GetBrelvoURL("brelvo", "main", "a b&c", "&lang=de"),
              base + "?source=brelvo&version=&module=main&dest=a b&c&lang=de");
}

// The executable's file name chooses the source and module. A Helmvane name gives brelvo/main,
// while an Ombrel name gives ombrel/Brelvo3Ombrel whatever its case, and with or without "64" and
// ".exe".
TEST_F(WebLinks, ProductLinkNamesTheSibling) {
    SetExecutablePathOverride("/opt/brelvo/Brelvo3Helmvane");
    OpenBrelvoProductURL("home", "");
    SetExecutablePathOverride("/opt/brelvo/BRELVO3OMBREL.EXE");
    OpenBrelvoProductURL("home", "");
    SetExecutablePathOverride("/opt/brelvo/brelvo3ombrel64.exe");
    OpenBrelvoProductURL("home", "");
    ASSERT_EQ(FOpened.size(), 3u);
    EXPECT_NE(FOpened[0].find("?source=brelvo&version=&module=main&dest=home"), std::string::npos);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NE(FOpened[i].find("?source=ombrel&version=&module=Brelvo3Ombrel&dest=home"),
                  std::string::npos)
            << FOpened[i];
}
