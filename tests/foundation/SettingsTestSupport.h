/*
 * Gives each test a fresh settings unit on top of the started foundation units. Settings are
 * finalized before the units stop, and they are initialized again only after the units have
 * started.
 */
#pragma once
// Starts the foundation units up to the settings for one test.

#include "Brelvo3.Settings.h"
#include "FoundationUnits.h"

class TSettingsTest : public TFoundationUnitsTest {
protected:
    void SetUp() override {
        TFoundationUnitsTest::SetUp();
        Start({});
    }
    void TearDown() override {
        FinalizeBrelvo3Settings();
        TFoundationUnitsTest::TearDown();
    }

    void Start(std::vector<std::string> arguments) {
        StartUnits(std::move(arguments));
        InitializeBrelvo3Settings();
    }
    // This restarts the units with the -portable argument. Settings must be finalized before
    // StopUnits, and Start initializes them again afterwards.
    void UsePortableMode() {
        FinalizeBrelvo3Settings();
        StopUnits();
        Start({"-portable"});
    }
    static void RestartSettings() {
        FinalizeBrelvo3Settings();
        InitializeBrelvo3Settings();
    }
};
