/*
 * Holds the Includes folder path beside the executable, set by initialisation and cleared by
 * finalisation.
 */
#include "Brelvo3.FileNames.h"

#include "Platform.Files.h"
#include "Platform.Process.h"

std::string sBrelvo3FilePathIncludes;

void InitializeBrelvo3FileNames() {
    sBrelvo3FilePathIncludes = IncludeTrailingPathDelimiter(ExecutableFolder() + "Includes");
}

void FinalizeBrelvo3FileNames() {
    sBrelvo3FilePathIncludes.clear();
}
