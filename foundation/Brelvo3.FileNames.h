#pragma once
// Fixed folder names of the program.

#include <string>

// The executable's folder followed by "Includes" and a trailing path delimiter.
extern std::string sBrelvo3FilePathIncludes;

void InitializeBrelvo3FileNames();
void FinalizeBrelvo3FileNames();
