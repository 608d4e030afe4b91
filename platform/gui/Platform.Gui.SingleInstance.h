#pragma once
// One running copy of the program per user and configuration folder.
//
// The running copy listens on a local socket named after its identifier; a second copy hands its
// command line over (HandOverToRunningInstance) and exits, and the running copy gets the
// arguments through OnOtherInstance on its main thread. The socket lives in $XDG_RUNTIME_DIR (or
// the per-user configuration folder) under a name that includes a digest of the configuration
// folder, so copies using other folders (tests with their own HOME) never meet; only the user
// may connect. A socket left by a crashed copy is removed when nobody answers on it.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

class TUniqueInstance : public QObject {
    Q_OBJECT

public:
    explicit TUniqueInstance(QObject* owner = nullptr);
    ~TUniqueInstance() override;

    const std::string& Identifier() const { return FIdentifier; }
    void SetIdentifier(const std::string& identifier);
    bool Enabled() const { return FEnabled; }
    // Enabling starts listening, unless another copy already does (then Listening stays false).
    void SetEnabled(bool value);
    bool Listening() const;

    // Arguments of a second copy: the sender (this component), their count and the texts.
    std::function<void(QObject* sender, int paramCount, const std::vector<std::string>& params)>
        OnOtherInstance;

    // The socket of an identifier, for this user and configuration folder.
    static std::string SocketPath(const std::string& identifier);

private:
    void Listen();
    void Close();
    void Receive();

    std::string FIdentifier;
    bool FEnabled = false;
    QLocalServer* FServer = nullptr;
};

// Held by a starting copy from its look for a running copy until it listens itself, so two
// copies started at the same moment cannot both find nobody and both stay. A copy that waits
// for the lock longer than `timeoutMs` (a starting copy that hangs) goes on without it. The
// kernel releases the lock of a copy that dies.
class TInstanceStartLock {
public:
    explicit TInstanceStartLock(const std::string& identifier, int timeoutMs = 15000);
    ~TInstanceStartLock() { Release(); }
    TInstanceStartLock(const TInstanceStartLock&) = delete;
    TInstanceStartLock& operator=(const TInstanceStartLock&) = delete;
    void Release();

private:
    int FHandle = -1;
};

// Sends `arguments` to the copy listening under `identifier`; true when it took them, so this
// copy should exit. False at once when no copy runs.
bool HandOverToRunningInstance(const std::string& identifier,
                               const std::vector<std::string>& arguments, int timeoutMs = 2000);
