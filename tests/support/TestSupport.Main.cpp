/*
 * Runs the non-GUI tests with this thread marked as main and an empty command line.
 */
#include "TestSupport.TempHome.h"

#include "Platform.MainThread.h"
#include "Platform.Process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    MarkMainThread();
    SetCommandLine(std::vector<std::string>{});
    SetProgramNamesForTests();
    return RUN_ALL_TESTS();
}
