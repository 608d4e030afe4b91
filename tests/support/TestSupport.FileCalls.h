#pragma once
// Counts the system calls that a piece of work makes on the files of one folder, in a child
// process traced with ptrace (as strace -f -y does), all of its threads included.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct TFileCalls {
    using TCounts = std::map<std::string, int64_t>; // by call: "openat", "newfstatat", ...
    int64_t Total = 0;
    TCounts ByName;
    std::map<std::string, TCounts> ByFile; // by the file's path
    std::string Describe() const;
};

// Runs `prepare` and then `work` in a forked child and counts the calls of `work` that name a file
// under `folder` by its path (openat, newfstatat, ...) or by a handle open on one (read, fstat,
// close, ...). Empty when the child cannot be traced (ptrace not permitted) or does not end
// normally; `why` then says why.
std::optional<TFileCalls> CountFileCalls(const std::string& folder,
                                         const std::function<void()>& prepare,
                                         const std::function<void()>& work, std::string* why);
