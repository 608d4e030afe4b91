#pragma once
// What GUI tests of the controls share about the screen they draw on.
//
// TGuiScreenTest is a fixture base for tests that change the screen's resolution, its device
// pixel ratio or the main window colour: after each test all three are what they were before.
// StandardAndCriticalStyles() are the two looks the pictures of a control are taken in.

#include "Brelvo3.UI.Style.h"

#include <gtest/gtest.h>
#include <vector>

class TGuiScreenTest : public ::testing::Test {
protected:
    // `windowColor` is the main window colour the test starts with; clNone keeps the current one.
    explicit TGuiScreenTest(TColor windowColor = clNone) : FWindowColor(windowColor) {}
    void SetUp() override;
    void TearDown() override;

private:
    TColor FWindowColor;
    TColor FOldWindowColor = clNone;
};

struct TNamedStyle {
    const char* Name;
    TBrelvo3Style Style;
};

// "standard": the built-in style; "critical": derived from it as the style unit's start-up does.
std::vector<TNamedStyle> StandardAndCriticalStyles();
