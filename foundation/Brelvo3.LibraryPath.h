#pragma once
// Library search path of the family; nothing to set on this platform.

void InitializeBrelvo3LibraryPath();
void FinalizeBrelvo3LibraryPath();
