#include "Brelvo3HelmvaneExecutable.h"

int main(int argc, char** argv) { return RunBrelvo3Helmvane(argc, argv); }
