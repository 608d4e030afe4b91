#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.FontHelper.h"
#include "Platform.Gui.Hooks.h"
#include "Platform.Process.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt's own offscreen screen is 800 x 800, narrower than the window; tests draw on a desktop's
    // screen unless they name one (a child process of a test of small screens does).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) == "offscreen")
        setenv("QT_QPA_PLATFORM",
               ("offscreen:configfile=" + TestDataPath("screens/desktop.json")).c_str(), 1);
    // Fixed 96 pixels per inch; a test that needs another resolution sets it itself. A test of
    // Qt's own scaling runs this program again with BRELVO_TEST_SCALE_FACTOR set.
    if (const char* scale = std::getenv("BRELVO_TEST_SCALE_FACTOR")) {
        setenv("QT_SCALE_FACTOR", scale, 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "1", 1);
    } else {
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    }
    setenv("QT_FONT_DPI", "96", 1);
    // Glyphs drawn the same on every machine, whatever the user's or the system's font settings.
    setenv("FONTCONFIG_FILE", TestDataPath("fontconfig/fonts.conf").c_str(), 1);
    QApplication app(argc, argv);
    InstallGuiHooks();
    SetCommandLine(std::vector<std::string>{});
    SetProgramNamesForTests();
    // Text and icons come from the embedded resources, as in the program.
    InitializeBrelvo3UIResources();
    InitializeBrelvo3UIStyleFontHelper();
    const int result = RUN_ALL_TESTS();
    FinalizeBrelvo3UIIcons();
    FinalizeBrelvo3UIStyleFontHelper();
    RemoveGuiHooks();
    return result;
}
