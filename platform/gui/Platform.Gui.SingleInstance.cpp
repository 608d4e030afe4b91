#include "Platform.Gui.SingleInstance.h"

#include "Platform.Files.h"
#include "Platform.Process.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A command line is small; anything larger is not a copy of this program.
constexpr qint64 MaxMessageSize = 1 << 20;

std::string Digest(const std::string& text) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", hash);
    return buffer;
}

std::string SafeName(const std::string& identifier) {
    std::string name;
    for (char c : identifier)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return name;
}

// The instance locks this process holds, by path: handle and number of holders.
struct THeldLock {
    int Handle = -1;
    int Holders = 0;
};

std::mutex& HeldLocksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, THeldLock>& HeldLocks() {
    static std::map<std::string, THeldLock> locks;
    return locks;
}

// Sockets a component of this process listens on (main thread only).
std::set<std::string>& ListeningPaths() {
    static std::set<std::string> paths;
    return paths;
}

// A socket of this user at `path`, not a link to one.
bool IsOwnSocket(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == geteuid();
}

} // namespace

std::string TInstanceLock::Path(const std::string& identifier) {
    return GetAppConfigDir() + SafeName(identifier) + ".lock";
}

TInstanceLock::TInstanceLock(const std::string& identifier) : FPath(Path(identifier)) {
    TryLock();
}

TInstanceLock::~TInstanceLock() {
    if (!FLocked)
        return;
    std::lock_guard guard(HeldLocksMutex());
    auto found = HeldLocks().find(FPath);
    if (found != HeldLocks().end() && --found->second.Holders == 0) {
        close(found->second.Handle); // releases the lock
        HeldLocks().erase(found);
    }
}

bool TInstanceLock::TryLock() {
    if (FLocked)
        return true;
    std::lock_guard guard(HeldLocksMutex());
    if (auto found = HeldLocks().find(FPath); found != HeldLocks().end()) {
        ++found->second.Holders;
        FLocked = true;
        return true;
    }
    ForceDirectories(ExtractFilePath(FPath));
    int handle = -1;
    switch (TryLockFile(FPath, handle)) {
    case TTryLockResult::tlLocked:
        HeldLocks()[FPath] = {handle, 1};
        FLocked = FUsable = true;
        break;
    case TTryLockResult::tlHeld:
        FUsable = true;
        break;
    case TTryLockResult::tlFailed:
        FUsable = false;
        break;
    }
    return FLocked;
}

std::string TUniqueInstance::SocketPath(const std::string& identifier) {
    const std::string configDir = GetAppConfigDir();
    // The runtime folder is shared by every configuration folder of the user: the digest keeps
    // copies using other folders apart.
    if (const std::string runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
        !runtime.empty() && runtime[0] == '/' && IsPrivateDirectory(runtime))
        return IncludeTrailingPathDelimiter(runtime) + SafeName(identifier) + "-" +
               Digest(configDir) + ".socket";
    const std::string folder = configDir + "run";
    if (ForceDirectories(configDir) && ForcePrivateDirectory(folder))
        return folder + "/" + SafeName(identifier) + ".socket";
    return "";
}

TUniqueInstance::TUniqueInstance(QObject* owner) : QObject(owner) {}

TUniqueInstance::~TUniqueInstance() {
    Close();
}

void TUniqueInstance::SetIdentifier(const std::string& identifier) {
    if (identifier == FIdentifier)
        return;
    FIdentifier = identifier;
    if (FEnabled) {
        Close();
        Listen();
    }
}

void TUniqueInstance::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (value)
        Listen();
    else
        Close();
}

bool TUniqueInstance::Listening() const {
    return FServer && FServer->isListening();
}

void TUniqueInstance::Listen() {
    if (FIdentifier.empty())
        return;
    auto lock = std::make_unique<TInstanceLock>(FIdentifier);
    if (!lock->Locked())
        return; // another copy is the first
    const std::string path = SocketPath(FIdentifier);
    if (path.empty() || !ListeningPaths().insert(path).second)
        return;
    FLock = std::move(lock);
    FListeningPath = path;
    // Only the lock's holder listens, so whatever is in the socket's place was left by a copy
    // that ended. Removing it removes a link, never what it points to.
    QLocalServer::removeServer(QString::fromStdString(path));
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(QString::fromStdString(path))) {
        Close();
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] { Receive(); });
}

void TUniqueInstance::Close() {
    if (FServer) {
        FServer->close();
        delete FServer;
        FServer = nullptr;
    }
    if (!FListeningPath.empty())
        ListeningPaths().erase(FListeningPath);
    FListeningPath.clear();
    FLock.reset();
}

void TUniqueInstance::Receive() {
    while (QLocalSocket* socket = FServer ? FServer->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > MaxMessageSize) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            QStringList arguments;
            in >> arguments;
            if (!in.commitTransaction())
                return; // wait for the rest
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            std::vector<std::string> params;
            for (const QString& argument : arguments)
                params.push_back(argument.toStdString());
            if (OnOtherInstance)
                OnOtherInstance(this, static_cast<int>(params.size()), params);
        });
    }
}

bool HandOverToRunningInstance(const std::string& identifier,
                               const std::vector<std::string>& arguments, int timeoutMs) {
    const std::string path = TUniqueInstance::SocketPath(identifier);
    if (!IsOwnSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << list;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running copy confirms, so a copy that hangs does not swallow the start.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

TInstanceStart StartInstance(TInstanceLock& lock, const std::string& identifier,
                             const std::vector<std::string>& arguments, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        if (lock.TryLock())
            return TInstanceStart::isFirst;
        if (!lock.Usable())
            return HandOverToRunningInstance(identifier, arguments) ? TInstanceStart::isHandedOver
                                                                    : TInstanceStart::isFirst;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (HandOverToRunningInstance(identifier, arguments,
                                      static_cast<int>(std::clamp<long long>(left, 100, 2000))))
            return TInstanceStart::isHandedOver;
        if (steady_clock::now() >= deadline)
            return TInstanceStart::isNotHandedOver;
        std::this_thread::sleep_for(milliseconds(50));
    }
}
