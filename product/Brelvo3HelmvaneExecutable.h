#pragma once

// The program: starts the units, runs the window and the message loop, finalises the units.
int RunBrelvo3Helmvane(int argc, char** argv);
