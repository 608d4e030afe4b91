#pragma once
// Gives each test its own HOME and XDG_CONFIG_HOME, so no test touches the real per-user folder.

#include <gtest/gtest.h>
#include <string>

// Names the per-user folder like the program does ("Feldrane Ltd./Brelvo Helmvane/").
void SetProgramNamesForTests();

class TTempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder, with a trailing separator.
    const std::string& TempDir() const { return FTempDir; }
    // Writes `content` to `TempDir() + relative`, creating folders on the way; returns the path.
    std::string WriteTempFile(const std::string& relative, const std::string& content);

private:
    std::string FTempDir;
    std::string FOldHome, FOldConfig;
    bool FHadHome = false, FHadConfig = false;
};

// Reads a file of tests/data.
std::string ReadTestData(const std::string& relative);
std::string TestDataPath(const std::string& relative);
