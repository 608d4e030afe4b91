#include "Brelvo3.Units.h"

#include <gtest/gtest.h>
#include <string>

namespace {

ptrdiff_t Position(const std::string& name) {
    const auto& units = StartupUnits();
    for (size_t i = 0; i < units.size(); ++i)
        if (name == units[i].Name)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

// The styles are complete before the fonts and icons start; the style file is read once the
// frame base exists.
TEST(StyleUnitOrderTest, StylesBeforeFontsAndTheFileAfterTheFrameBase) {
    const ptrdiff_t style = Position("Brelvo3.UI.Style");
    const ptrdiff_t fonts = Position("Brelvo3.UI.Style.FontHelper");
    const ptrdiff_t icons = Position("Brelvo3.UI.Icons");
    const ptrdiff_t frameBase = Position("Brelvo3.UI.Frame.Base");
    const ptrdiff_t styleFile = Position("Brelvo3.UI.Style.FileIO.XML");
    ASSERT_GE(style, 0);
    ASSERT_GE(frameBase, 0);
    EXPECT_LT(style, fonts);
    EXPECT_LT(fonts, icons);
    EXPECT_LT(frameBase, styleFile);
}

} // namespace
