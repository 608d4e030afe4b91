#pragma once
// Whether the desktop shows the programs' menu bars itself (a global menu). Only then is Qt's
// menu bar native on this platform; otherwise a window's own bar would be made only to be hidden.

bool GlobalMenuAvailable();
