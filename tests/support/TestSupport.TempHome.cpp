/*
 * Gives each test a fresh temporary folder that holds its HOME and XDG_CONFIG_HOME, and locates
 * files under the test data folder. SetUp creates the folder, remembers both variables, points
 * them into it and flushes the registry cache. TearDown flushes again, restores or unsets each
 * variable and deletes the folder.
 */
#include "TestSupport.TempHome.h"

#include "Platform.Files.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

void SetProgramNamesForTests() {
    SetAppVendorNameHook([] { return std::string("Feldrane Ltd."); });
    SetApplicationTitle("Brelvo Helmvane");
}

void TTempHomeTest::SetUp() {
    // mkdtemp replaces the six X characters in place and creates the folder. It needs a writable,
    // NUL-terminated buffer, hence the vector copy.
    std::string templ = (std::filesystem::temp_directory_path() / "brelvo-test-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    FTempDir = std::string(buffer.data()) + "/";
    // Whether a variable existed is kept apart from its value, so tear-down unsets one that was
    // absent instead of setting it empty.
    if (const char* home = std::getenv("HOME")) {
        FHadHome = true;
        FOldHome = home;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
        FHadConfig = true;
        FOldConfig = config;
    }
    setenv("HOME", (FTempDir + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FTempDir + "config").c_str(), 1);
    // Only the home folder is created here.
    ForceDirectories(FTempDir + "home");
    SetProgramNamesForTests();
    // Flushing drops anything cached under the previous HOME.
    TRegistry::FlushCache();
}

void TTempHomeTest::TearDown() {
    TRegistry::FlushCache();
    if (FHadHome)
        setenv("HOME", FOldHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (FHadConfig)
        setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    // Errors are ignored, so a folder that cannot be fully removed does not fail the test.
    std::filesystem::remove_all(FTempDir, ignored);
}

std::string TTempHomeTest::WriteTempFile(const std::string& relative, const std::string& content) {
    const std::string path = FTempDir + relative;
    ForceDirectories(ExtractFilePath(path));
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string TestDataPath(const std::string& relative) {
    return std::string(BRELVO_TEST_DATA_DIR) + "/" + relative;
}

std::string ReadTestData(const std::string& relative) {
    // A missing file yields an empty string.
    std::ifstream in(TestDataPath(relative), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
