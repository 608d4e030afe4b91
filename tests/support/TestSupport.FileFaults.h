#pragma once
// Faults of the file system that permissions cannot make when the tests run as root: a folder
// on a read-only mount, and a file locked by another process.

#include <string>
#include <sys/types.h>

// `folder` mounted read-only over itself (a bind mount) for the object's lifetime, so every
// write below it fails with EROFS. The mount is made in a private mount namespace that the
// calling thread enters for that time: it is seen by that thread and the threads and processes
// it starts meanwhile, not by the process's other threads, and it ends with the process however
// the process ends. Create and destroy it on one thread; that thread keeps a working folder and
// umask of its own afterwards (unshare implies CLONE_FS). Active() is false when this process
// may not mount; the test then has nothing to check.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const std::string& folder);
    ~TReadOnlyFolder();
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
    bool Active() const { return FActive; }

private:
    void GoHome();

    std::string FFolder;
    int FHome = -1; // the thread's own mount namespace, to return to
    bool FActive = false;
};

// A process that holds `path` locked (flock, created when missing) as a writer at work does,
// until it is killed.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& path);
    ~TLockHolder() { Kill(); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    bool Locked() const { return FLocked; }
    void Kill();

private:
    pid_t FPid = -1;
    bool FLocked = false;
};

// `folder` made read-only through its permissions (mode 0555) for the object's lifetime. Run as
// root, the calling thread also gives up the right to ignore permissions (its file-system user
// becomes nobody) until the object goes; the other threads keep theirs.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(const std::string& folder);
    ~TUnwritableFolder();
    TUnwritableFolder(const TUnwritableFolder&) = delete;
    TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;

private:
    std::string FFolder;
    mode_t FMode = 0700;
    bool FDropped = false;
};
