#pragma once
// The embedded resources (fonts, icons) compiled into the control kit's library.

// Registers the resources with Qt; needed once before any of them is read, since a static
// library's resource table is not linked in on its own. Safe to call more than once.
void InitializeBrelvo3UIResources();
void FinalizeBrelvo3UIResources();
