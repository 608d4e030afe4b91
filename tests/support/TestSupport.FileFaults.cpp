#include "TestSupport.FileFaults.h"

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TReadOnlyFolder::TReadOnlyFolder(const std::string& folder) : FFolder(folder) {
    // In a mount namespace of this thread's own, private so that nothing propagates out: a run
    // killed meanwhile takes the mount with it instead of leaving the folder read-only.
    FHome = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (FHome < 0)
        return;
    if (unshare(CLONE_NEWNS) != 0) {
        close(FHome);
        FHome = -1;
        return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GoHome();
        return;
    }
    // A bind mount takes its flags only when mounted again.
    if (mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        umount2(folder.c_str(), MNT_DETACH);
        GoHome();
        return;
    }
    FActive = true;
}

TReadOnlyFolder::~TReadOnlyFolder() {
    // Detached: a file the program keeps open there must not keep the mount.
    if (FActive)
        umount2(FFolder.c_str(), MNT_DETACH);
    GoHome();
}

void TReadOnlyFolder::GoHome() {
    if (FHome < 0)
        return;
    setns(FHome, CLONE_NEWNS);
    close(FHome);
    FHome = -1;
}

TLockHolder::TLockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0)
        return;
    FPid = fork();
    if (FPid == 0) {
        const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    char done = 0;
    FLocked = FPid > 0 && read(ready[0], &done, 1) == 1 && done == '1';
    close(ready[0]);
    close(ready[1]);
}

void TLockHolder::Kill() {
    if (FPid <= 0)
        return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

TUnwritableFolder::TUnwritableFolder(const std::string& folder) : FFolder(folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        FMode = st.st_mode & 07777;
    chmod(folder.c_str(), 0555);
    if (geteuid() == 0) {
        constexpr uid_t Nobody = 65534;
        setfsgid(Nobody);
        setfsuid(Nobody);
        FDropped = true;
    }
}

TUnwritableFolder::~TUnwritableFolder() {
    if (FDropped) {
        setfsuid(geteuid());
        setfsgid(getegid());
    }
    chmod(FFolder.c_str(), FMode);
}
