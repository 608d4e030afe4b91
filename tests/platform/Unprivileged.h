#pragma once
// Runs a check in a child process without the right to ignore file permissions, so a file with
// mode 000 cannot be read there even when the tests run as root.

#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit code: what `check` returned, or -1 when it could not run.
inline int RunUnprivileged(const std::string& folder, const std::function<int()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            std::error_code ignored;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                (void)lchown(entry.path().c_str(), Nobody, Nobody);
            (void)chown(folder.c_str(), Nobody, Nobody);
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(255);
        }
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
