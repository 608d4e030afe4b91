#include "Brelvo3HelmvaneExecutable.h"

#include <csignal>

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) then fails the write with EFBIG, which a save handles like a
    // full disk, instead of ending the program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunBrelvo3Helmvane(argc, argv);
}
