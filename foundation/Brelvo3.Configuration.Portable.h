#pragma once
// Portable mode: the marker file beside the executable and where the log goes then.

#include <string>

// The executable's folder followed by "portable.ini".
std::string PortableIniFileName();
// "Brelvo3.log" in the "Data" folder beside the program folder when that exists, else in the
// program folder; a "LogFilename" key in the "Logging" section of "portable.ini" names another
// folder.
std::string GetBrelvo3PortableLogFileName();
