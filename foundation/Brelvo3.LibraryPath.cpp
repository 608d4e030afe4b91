/*
 * Initialisation and finalisation hooks that set nothing on this platform.
 */
#include "Brelvo3.LibraryPath.h"

void InitializeBrelvo3LibraryPath() {}
void FinalizeBrelvo3LibraryPath() {}
