#pragma once
// The foundation units started as the program starts them, in a temporary per-user folder, for
// the benchmarks of the layers above.

#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Brelvo3.Settings.h"
#include "Helmvane.AppName.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Kalvum.Files.Paths.Fillers.h"
#include "Kalvum.Files.Paths.h"
#include "Platform.Process.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class TBenchFoundation {
public:
    TBenchFoundation() {
        char templ[] = "/tmp/brelvo-bench-XXXXXX";
        FDir = mkdtemp(templ);
        setenv("XDG_CONFIG_HOME", (FDir + "/config").c_str(), 1);
        setenv("HOME", FDir.c_str(), 1);
        SetCommandLine(std::vector<std::string>{});
        SetExecutablePathOverride(FDir + "/Brelvo3Helmvane");
        InitializeHelmvaneAppName();
        InitializeKalvumConsoleHelp();
        InitializeKalvumDebugConsts();
        InitializeKalvumDebug();
        InitializeKalvumFilesPathsFillers();
        InitializeKalvumFilesPaths();
        InitializeBrelvo3Logging();
        InitializeBrelvo3Options();
        InitializeBrelvo3Settings();
    }
    ~TBenchFoundation() {
        FinalizeBrelvo3Settings();
        FinalizeBrelvo3Options();
        FinalizeBrelvo3Logging();
        FinalizeKalvumFilesPaths();
        FinalizeKalvumFilesPathsFillers();
        FinalizeKalvumDebug();
        FinalizeKalvumDebugConsts();
        FinalizeKalvumConsoleHelp();
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }
    TBenchFoundation(const TBenchFoundation&) = delete;
    TBenchFoundation& operator=(const TBenchFoundation&) = delete;

private:
    std::string FDir;
};
