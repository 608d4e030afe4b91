/*
 * Restores the screen overrides and window colour that GUI fixtures change, and builds the two
 * reference styles.
 */
#include "TestSupport.GuiScreen.h"

#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"

void TGuiScreenTest::SetUp() {
    FOldWindowColor = MainWindowColor();
    if (FWindowColor != clNone)
        SetMainWindowColor(FWindowColor);
}

void TGuiScreenTest::TearDown() {
    // Zero clears the overrides, whatever scopes the test set.
    SetScreenPixelsPerInchOverride(0, 0);
    SetScreenDevicePixelRatioOverride(0);
    SetMainWindowColor(FOldWindowColor);
}

std::vector<TNamedStyle> StandardAndCriticalStyles() {
    TBrelvo3Style critical = DeriveBrelvo3Style(BuiltInBrelvo3Style(), ColorsCritical);
    // Set on top of what the critical colours derive.
    critical.MenuBar.NegativeLogo = true;
    return {{"standard", BuiltInBrelvo3Style()}, {"critical", critical}};
}
