#include "Platform.Gui.SingleInstance.h"

#include "Platform.Files.h"
#include "Platform.Process.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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

} // namespace

std::string TUniqueInstance::SocketPath(const std::string& identifier) {
    const std::string configDir = GetAppConfigDir();
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && DirectoryExists(runtime))
        folder = std::string(runtime) + "/";
    else {
        folder = configDir;
        ForceDirectories(folder);
    }
    return folder + SafeName(identifier) + "-" + Digest(configDir) + ".socket";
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
    const QString path = QString::fromStdString(SocketPath(FIdentifier));
    // Listening with access options replaces a socket that is in place, so ask first whether a
    // copy answers on it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
        probe.abort();
        return;
    }
    QLocalServer::removeServer(path); // left by a copy that crashed
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(path)) {
        delete FServer;
        FServer = nullptr;
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] { Receive(); });
}

void TUniqueInstance::Close() {
    if (!FServer)
        return;
    FServer->close();
    delete FServer;
    FServer = nullptr;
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

TInstanceStartLock::TInstanceStartLock(const std::string& identifier, int timeoutMs) {
    const std::string path = TUniqueInstance::SocketPath(identifier) + ".lock";
    FHandle = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Release();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TInstanceStartLock::Release() {
    if (FHandle < 0)
        return;
    close(FHandle); // releases the lock
    FHandle = -1;
}

bool HandOverToRunningInstance(const std::string& identifier,
                               const std::vector<std::string>& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(TUniqueInstance::SocketPath(identifier)));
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
