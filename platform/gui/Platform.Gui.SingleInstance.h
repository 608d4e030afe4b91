#pragma once
// One running copy of the program per user and configuration folder.
//
// The first copy is the one that holds the instance lock: an exclusive lock on a file in the
// per-user folder, held for the run and released by the kernel however the copy ends. Whether a
// socket answers decides nothing. The first copy listens on a local socket while its window is
// open; a second copy hands its command line over (StartInstance) and exits, and the running
// copy gets the arguments through OnOtherInstance on its main thread. A copy that is ending has
// stopped listening, so one started meanwhile waits for its lock instead. The socket lives in
// $XDG_RUNTIME_DIR when that folder is private to the user (owned by the user, mode 0700), else in
// the private folder "run" of the per-user folder, so nobody else can put a socket where a copy
// looks for one. Lock and socket are never reached through a symbolic link. A socket path too long
// for a socket address is reached through a descriptor of its folder, so a deep per-user folder
// changes nothing.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The instance lock of an identifier. Taken at once or not at all; within one process every
// holder shares it, so the program entry and its window can both hold it.
class TInstanceLock {
public:
    explicit TInstanceLock(const std::string& identifier);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Tries again; true when held (also when it was before).
    bool TryLock();
    bool Locked() const { return FLocked; }
    // False when the lock file cannot be opened at all (the per-user folder cannot hold it).
    bool Usable() const { return FUsable; }

    // The lock file of an identifier, in the per-user folder.
    static std::string Path(const std::string& identifier);

private:
    std::string FPath;
    bool FLocked = false;
    bool FUsable = true;
};

class TUniqueInstance : public QObject {
    Q_OBJECT

public:
    explicit TUniqueInstance(QObject* owner = nullptr);
    ~TUniqueInstance() override;

    const std::string& Identifier() const { return FIdentifier; }
    void SetIdentifier(const std::string& identifier);
    bool Enabled() const { return FEnabled; }
    // Enabling starts listening when this process holds (or can take) the instance lock and no
    // other component of this process listens under the identifier; Listening tells.
    void SetEnabled(bool value);
    bool Listening() const;
    // For the log: how other copies reach this one when it is not the usual way (its socket's
    // path is too long for a socket address), or why they cannot although it holds the lock.
    // Empty otherwise.
    const std::string& Note() const { return FNote; }

    // Arguments of a second copy: the sender (this component), their count and the texts.
    std::function<void(QObject* sender, int paramCount, const std::vector<std::string>& params)>
        OnOtherInstance;

    // The socket of an identifier, for this user and configuration folder; empty when no private
    // folder can hold it.
    static std::string SocketPath(const std::string& identifier);

private:
    void Listen();
    void Close();
    void Accept();
    void Read(int handle);

    struct TChannel;

    std::string FIdentifier;
    bool FEnabled = false;
    std::unique_ptr<TChannel> FChannel;
    std::unique_ptr<TInstanceLock> FLock;
    std::string FListeningPath;
    std::string FNote;
};

// Sends `arguments` to the copy listening under `identifier`; true when it took them. False at
// once when no socket of this user is there.
bool HandOverToRunningInstance(const std::string& identifier,
                               const std::vector<std::string>& arguments, int timeoutMs = 2000);

enum class TInstanceStart {
    isFirst,        // this copy holds `lock` and runs
    isHandedOver,   // the running copy took the arguments: this one ends
    isNotHandedOver // another copy holds the lock but did not take them: this one ends too
};

// Decides whether this copy runs. It does when it holds `lock`, taken now or once the copy that
// holds it ends. Otherwise the arguments go to that copy as soon as it listens (it may still be
// starting; one that is ending listens no more); when it has neither taken them nor ended within
// `timeoutMs` (it hangs, or cannot listen), the answer is isNotHandedOver. A lock that cannot be
// used at all gives isFirst unless a copy takes the arguments at once.
TInstanceStart StartInstance(TInstanceLock& lock, const std::string& identifier,
                             const std::vector<std::string>& arguments, int timeoutMs = 10000);
