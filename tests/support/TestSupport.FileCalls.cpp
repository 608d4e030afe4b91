/*
 * Counts the file system calls that a piece of work makes under one folder by forking a child that
 * asks to be traced, letting it run `prepare` untraced and then stop itself, and then stepping
 * every thread of the child from call to call with ptrace. At each call entry, the call number is
 * looked up in the table. The file it names is rebuilt from the call's arguments, the child's
 * memory and its /proc links. That file's folder links are resolved, and the call is counted when
 * the file lies under the folder. The child's exit status decides whether the counts are returned.
 */
#include "TestSupport.FileCalls.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where a call's file is found: Path reads a path at the first argument, AtPath reads a folder
// handle at the first and a path at the second, and Handle reads an open handle at the first. Only
// that one path is looked at, so a rename counts against its source alone.
enum class TArgument { Path, AtPath, Handle };

struct TCall {
    long Number;
    const char* Name;
    TArgument Kind;
};

// The calls that name a file; the "at" calls by a folder handle and a path, or by a handle alone
// with an empty path.
const TCall Calls[] = {
    {SYS_openat, "openat", TArgument::AtPath},
    {SYS_newfstatat, "newfstatat", TArgument::AtPath},
    {SYS_statx, "statx", TArgument::AtPath},
    {SYS_faccessat, "faccessat", TArgument::AtPath},
#ifdef SYS_faccessat2
    {SYS_faccessat2, "faccessat2", TArgument::AtPath},
#endif
    {SYS_readlinkat, "readlinkat", TArgument::AtPath},
    {SYS_unlinkat, "unlinkat", TArgument::AtPath},
    {SYS_mkdirat, "mkdirat", TArgument::AtPath},
    {SYS_renameat2, "renameat2", TArgument::AtPath},
    {SYS_fchmodat, "fchmodat", TArgument::AtPath},
    {SYS_utimensat, "utimensat", TArgument::AtPath},
#ifdef SYS_open
    {SYS_open, "open", TArgument::Path},
    {SYS_stat, "stat", TArgument::Path},
    {SYS_lstat, "lstat", TArgument::Path},
    {SYS_access, "access", TArgument::Path},
    {SYS_readlink, "readlink", TArgument::Path},
    {SYS_unlink, "unlink", TArgument::Path},
    {SYS_mkdir, "mkdir", TArgument::Path},
    {SYS_rename, "rename", TArgument::Path},
    {SYS_chmod, "chmod", TArgument::Path},
    {SYS_renameat, "renameat", TArgument::AtPath},
#endif
    {SYS_read, "read", TArgument::Handle},
    {SYS_write, "write", TArgument::Handle},
    {SYS_pread64, "pread64", TArgument::Handle},
    {SYS_pwrite64, "pwrite64", TArgument::Handle},
    {SYS_readv, "readv", TArgument::Handle},
    {SYS_writev, "writev", TArgument::Handle},
    {SYS_close, "close", TArgument::Handle},
    {SYS_fstat, "fstat", TArgument::Handle},
    {SYS_lseek, "lseek", TArgument::Handle},
    {SYS_fcntl, "fcntl", TArgument::Handle},
    {SYS_flock, "flock", TArgument::Handle},
    {SYS_fsync, "fsync", TArgument::Handle},
    {SYS_fdatasync, "fdatasync", TArgument::Handle},
    {SYS_getdents64, "getdents64", TArgument::Handle},
    {SYS_ftruncate, "ftruncate", TArgument::Handle},
    {SYS_fchmod, "fchmod", TArgument::Handle},
    {SYS_fadvise64, "fadvise64", TArgument::Handle},
    {SYS_ioctl, "ioctl", TArgument::Handle},
};

// readlink puts no NUL at the end, so the length it returns bounds the text; a failed or empty
// read yields an empty string.
std::string ReadLink(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The text at `address` in the traced process, up to its NUL.
std::string ReadText(int memory, uint64_t address) {
    // The loop reads /proc/<pid>/mem in 256-byte chunks and stops at the first NUL. It also stops
    // on a null address (an empty path), on a failed read, or once the text has reached PATH_MAX.
    std::string text;
    char chunk[256];
    while (address != 0 && text.size() < PATH_MAX) {
        const ssize_t n = pread(memory, chunk, sizeof chunk, static_cast<off_t>(address));
        if (n <= 0)
            break;
        const void* end = std::memchr(chunk, '\0', static_cast<size_t>(n));
        if (end) {
            text.append(chunk, static_cast<const char*>(end) - chunk);
            return text;
        }
        text.append(chunk, static_cast<size_t>(n));
        address += static_cast<uint64_t>(n);
    }
    return text;
}

// The file a call names, as a path; empty when it names none.
std::string FileOf(pid_t thread, int memory, const TCall& call, const uint64_t* args) {
    // The link under /proc/<tid>/fd gives the file of a handle as the kernel sees it, for the
    // thread that made the call.
    const std::string proc = "/proc/" + std::to_string(thread);
    auto handle = [&](uint64_t fd) {
        return ReadLink(proc + "/fd/" + std::to_string(static_cast<int>(fd)));
    };
    switch (call.Kind) {
    case TArgument::Handle:
        return handle(args[0]);
    case TArgument::Path:
        return ReadText(memory, args[0]);
    case TArgument::AtPath: {
        const std::string path = ReadText(memory, args[1]);
        const int folder = static_cast<int>(args[0]);
        // An empty path names the folder handle itself; AT_FDCWD with an empty path names no file.
        if (path.empty())
            return folder == AT_FDCWD ? std::string() : handle(args[0]);
        if (path[0] == '/')
            return path;
        // A relative path is joined to the working folder or to the folder handle's path, e.g.
        // handle on "/tmp/d" with "a/b" gives "/tmp/d/a/b".
        return (folder == AT_FDCWD ? ReadLink(proc + "/cwd") : handle(args[0])) + "/" + path;
    }
    }
    return {};
}

// `path` with its folder's links resolved, as /proc shows the file of a handle.
std::string Canonical(const std::string& path, std::map<std::string, std::string>& folders) {
    // A path with no slash is returned unchanged.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    const std::string folder = path.substr(0, slash);
    auto known = folders.find(folder);
    if (known == folders.end()) {
        // Each folder is resolved once and cached in `folders`. The root is stored as an empty
        // string so that "/f" (folder "") comes back as "/f" and not "//f"; with "/data" a link to
        // "/mnt/d", "/data/f" becomes "/mnt/d/f".
        char* resolved = realpath(folder.empty() ? "/" : folder.c_str(), nullptr);
        const std::string found = resolved ? std::string(resolved) : folder;
        known = folders.emplace(folder, found == "/" ? std::string() : found).first;
        std::free(resolved);
    }
    return known->second + path.substr(slash);
}

} // namespace

// The counts come out in the map's name order, e.g. Total 3 with openat 1 and read 2 gives "3
// calls: openat 1 read 2".
std::string TFileCalls::Describe() const {
    std::string text = std::to_string(Total) + " calls:";
    for (const auto& [name, count] : ByName)
        text += " " + name + " " + std::to_string(count);
    return text;
}

std::optional<TFileCalls> CountFileCalls(const std::string& folder,
                                         const std::function<void()>& prepare,
                                         const std::function<void()>& work, std::string* why) {
    auto fail = [why](const std::string& reason) -> std::optional<TFileCalls> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    char* resolved = realpath(folder.c_str(), nullptr);
    // The trailing slash keeps a sibling with a longer name out: for folder "/tmp/a", "/tmp/ab/x"
    // does not start with "/tmp/a/".
    const std::string canonical = (resolved ? std::string(resolved) : folder) + "/";
    std::free(resolved);

    const pid_t child = fork();
    if (child < 0)
        return fail(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        // Exit code 3 tells the parent that tracing was refused.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        prepare();
        // The child stops here so that the calls of `prepare` happen before tracing starts and are
        // not counted.
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            return fail("the child cannot be traced (ptrace not permitted)");
        return fail("the child did not stop before its work");
    }
    // TRACESYSGOOD marks call stops with SIGTRAP|0x80, TRACECLONE attaches every new thread, and
    // EXITKILL kills the child if the tracer goes away.
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
               PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL) != 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return fail(std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno));
    }
    const int memory = open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY);
    TFileCalls counted;
    std::map<std::string, std::string> folders;
    bool ended = false;
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    for (;;) {
        // __WALL also reports the threads that TRACECLONE attached, not only the forked child.
        const pid_t thread = waitpid(-1, &status, __WALL);
        if (thread < 0)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            // The leader is reported last, once every thread is gone.
            if (thread == child) {
                // Only an exit with status 0 counts as a normal end; a crash in `work` or a
                // killing signal leaves `ended` false.
                ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                break;
            }
            continue;
        }
        if (!WIFSTOPPED(status))
            continue;
        int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) {
            signal = 0;
            __ptrace_syscall_info info{};
            // Only entry stops are looked at; each call also stops at its exit, and that stop is
            // only resumed.
            if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                for (const TCall& call : Calls) {
                    if (static_cast<uint64_t>(call.Number) != info.entry.nr)
                        continue;
                    const std::string file =
                        Canonical(FileOf(thread, memory, call, info.entry.args), folders);
                    if (file.starts_with(canonical)) {
                        ++counted.Total;
                        // An "at" call with an empty path looks at a handle, not a name.
                        const bool handle = call.Kind == TArgument::AtPath &&
                                            ReadText(memory, info.entry.args[1]).empty();
                        const std::string name =
                            std::string(call.Name) + (handle ? "(handle)" : "");
                        ++counted.ByName[name];
                        ++counted.ByFile[file][name];
                    }
                    break;
                }
            }
        } else if ((status >> 16) != 0 || signal == SIGSTOP || signal == SIGTRAP) {
            // A new thread (its first stop), or a stop of the tracing itself: not for the child.
            signal = 0;
        }
        // The signal is passed on only when it is a real signal for the child; call stops and
        // tracing stops resume with 0.
        ptrace(PTRACE_SYSCALL, thread, nullptr, signal);
    }
    if (memory >= 0)
        close(memory);
    if (!ended)
        return fail("the child did not end normally");
    return counted;
}
