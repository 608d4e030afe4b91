/*
 * Tests how the font helper registers its faces at start-up. Four embedded faces are registered in
 * a fixed order. A file in the working directory that has an entry's name replaces that entry's
 * embedded face. A file that is not a font drops its entry. Finalization removes every face. The
 * fixture runs each test inside a temporary working directory, and TearDown re-runs initialization
 * after returning to the old directory, so later tests again see the normal registration. The
 * helpers below read the registry that Brelvo3RegisteredFonts returns.
 */
#include "Brelvo3.UI.Style.FontHelper.h"
#include "TestSupport.TempHome.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <algorithm>
#include <unistd.h>

namespace {

// The path is built relative to the test data directory, so the copy finds the font resources
// wherever the tests run.
std::string FontSourcePath(const std::string& file) {
    return std::string(BRELVO_TEST_DATA_DIR) + "/../../resources/fonts/" + file;
}

std::vector<std::string> RegisteredEntries() {
    std::vector<std::string> entries;
    for (const TBrelvo3RegisteredFont& font : Brelvo3RegisteredFonts())
        entries.push_back(font.EntryName);
    return entries;
}

// Searches by exact entry name and returns the first match, or nullptr when no entry has that
// name.
const TBrelvo3RegisteredFont* Registered(const std::string& entry) {
    for (const TBrelvo3RegisteredFont& font : Brelvo3RegisteredFonts())
        if (font.EntryName == entry)
            return &font;
    return nullptr;
}

// Runs the font unit's start-up in a temporary working directory and restores the normal
// registration afterwards.
class FontHelperTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        char buffer[4096];
        // The old directory is saved before the chdir so that TearDown has somewhere to return.
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        FOldDirectory = buffer;
        // Initialization looks for replacement files in the current directory, so changing into
        // the temporary directory is what lets CopyFace and WriteTempFile affect registration.
        ASSERT_EQ(chdir(TempDir().c_str()), 0);
    }
    void TearDown() override {
        // The directory is restored before re-initializing, so the re-run registration no longer
        // sees this test's replacement files.
        EXPECT_EQ(chdir(FOldDirectory.c_str()), 0);
        InitializeBrelvo3UIStyleFontHelper();
        TTempHomeTest::TearDown();
    }
    // The target name is appended to TempDir() as it stands, and it must equal an entry name for
    // the helper to treat the file as a replacement.
    void CopyFace(const std::string& sourceFile, const std::string& target) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(FontSourcePath(sourceFile)),
                                QString::fromStdString(TempDir() + target)));
    }

private:
    std::string FOldDirectory;
};

TEST_F(FontHelperTest, RegistersTheFourEmbeddedFacesInOrder) {
    InitializeBrelvo3UIStyleFontHelper();
    const std::vector<std::string> order = {"WORKSANS-SEMIBOLD", "WORKSANS-THIN",
                                            "WORKSANS-REGULAR", "WORKSANS-EXTRALIGHT"};
    // Both the declared entry names and the faces actually registered must follow this order.
    EXPECT_EQ(Brelvo3FontEntryNames(), order);
    EXPECT_EQ(RegisteredEntries(), order);
    for (const TBrelvo3RegisteredFont& font : Brelvo3RegisteredFonts())
        EXPECT_FALSE(font.FromFile) << font.EntryName;
    // Each face is found by the family name the styles use.
    for (const char* family :
         {"Work Sans SemiBold", "Work Sans Thin", "Work Sans", "Work Sans ExtraLight"}) {
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(13);
        // QFontInfo reports the family Qt actually resolved, so an unregistered family would fall
        // back to another name and fail the comparison.
        EXPECT_EQ(QFontInfo(font).family().toStdString(), family);
    }
}

TEST_F(FontHelperTest, FileInWorkingDirectoryReplacesTheEmbeddedFace) {
    // The regular face is copied under the Thin entry's name.
    CopyFace("WorkSans-Regular.ttf", "WORKSANS-THIN");
    InitializeBrelvo3UIStyleFontHelper();
    // The replaced entry still counts as one of the four.
    ASSERT_EQ(RegisteredEntries().size(), 4u);
    const TBrelvo3RegisteredFont* thin = Registered("WORKSANS-THIN");
    ASSERT_NE(thin, nullptr);
    EXPECT_TRUE(thin->FromFile);
    // The file holds the regular face, so no face of the Thin family came in.
    EXPECT_EQ(std::count(thin->Families.begin(), thin->Families.end(), "Work Sans Thin"), 0);
    EXPECT_FALSE(Registered("WORKSANS-REGULAR")->FromFile);
}

TEST_F(FontHelperTest, BrokenFaceIsSkipped) {
    // Text stored under the SemiBold entry name is unreadable as a font. The helper drops that
    // entry rather than keeping its embedded face, and the other three keep their order.
    std::string garbage = WriteTempFile("WORKSANS-SEMIBOLD", "not a font at all");
    InitializeBrelvo3UIStyleFontHelper();
    EXPECT_EQ(RegisteredEntries(), (std::vector<std::string>{"WORKSANS-THIN", "WORKSANS-REGULAR",
                                                             "WORKSANS-EXTRALIGHT"}));
}

TEST_F(FontHelperTest, FinalizationRemovesTheFaces) {
    InitializeBrelvo3UIStyleFontHelper();
    FinalizeBrelvo3UIStyleFontHelper();
    EXPECT_TRUE(Brelvo3RegisteredFonts().empty());
    QFont font(QStringLiteral("Work Sans Thin"));
    // After finalization the family no longer resolves to itself.
    EXPECT_NE(QFontInfo(font).family().toStdString(), "Work Sans Thin");
}

} // namespace
