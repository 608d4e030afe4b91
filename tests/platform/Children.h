#pragma once
// Runs work in child processes at the same time, as other copies of the program would.

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs `work(k)` for k = 0 .. count-1, each in a child of its own, all at once; true when every
// child ended normally without an exception.
inline bool InChildren(int count, const std::function<void(int)>& work) {
    std::vector<pid_t> children;
    for (int k = 0; k < count; ++k) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                work(k);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}
