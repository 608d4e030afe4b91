#include "Brelvo3.Configuration.Portable.h"

#include "Platform.Files.h"
#include "Platform.IniFiles.h"
#include "Platform.Process.h"

std::string PortableIniFileName() {
    return ExecutableFolder() + "portable.ini";
}

std::string GetBrelvo3PortableLogFileName() {
    const std::string programFolder = ExecutableFolder();
    const std::string dataFolder = ExpandFileName(programFolder + "..\\Data\\");
    std::string result =
        (DirectoryExists(dataFolder) ? IncludeTrailingPathDelimiter(dataFolder) : programFolder) +
        "Brelvo3.log";
    const std::string iniName = PortableIniFileName();
    if (FileExists(iniName)) {
        const TMemIniFile ini(iniName);
        // The key names a folder. An empty text names none (it would put the log at the root).
        const std::string folder = ini.ReadString("Logging", "LogFilename", "");
        if (!folder.empty())
            result = IncludeTrailingPathDelimiter(folder) + "Brelvo3.log";
    }
    return result;
}
