#pragma once
// Connects the core's main-thread hooks to Qt's event loop.

// Call on the main thread once the QApplication exists.
void InstallGuiHooks();
// Undoes InstallGuiHooks before the QApplication goes away.
void RemoveGuiHooks();
