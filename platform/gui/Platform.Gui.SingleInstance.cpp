#include "Platform.Gui.SingleInstance.h"

#include "Platform.Files.h"
#include "Platform.Process.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A command line is small; anything larger is not a copy of this program.
constexpr qint64 MaxMessageSize = 1 << 20;
// A copy hands over at once, so a peer that holds its connection is not one: at most this
// many are read at a time, each for at most this long.
constexpr size_t MaxPeers = 16;
constexpr std::chrono::seconds PeerTimeout(5);
// Connections taken per wake-up, so the peers taken are read in between.
constexpr int AcceptsPerWakeUp = 4;
// After a failed accept the socket is left alone for a while, longer after each failure in a
// row, but never so long that a copy starting meanwhile waits long.
constexpr int FirstRetryMs = 50;
constexpr int LastRetryMs = 400;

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

// The channel is a plain Unix stream socket (no networking library to load before the window
// shows): the second copy sends its arguments, the first answers "1" once it has them.
//
// A socket address holds at most 107 bytes of path. A longer path (a deep per-user folder) is
// reached through a descriptor of its folder, "/proc/self/fd/N/name": the socket stays where
// both copies look for it, in a folder checked to be this user's own.
class TSocketAddress {
public:
    explicit TSocketAddress(const std::string& path) {
        FAddress.sun_family = AF_UNIX;
        if (path.empty())
            return;
        if (path.size() < sizeof FAddress.sun_path) {
            Set(path);
            return;
        }
        std::string folder = ExtractFilePath(path);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        FFolder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (FFolder < 0 || fstat(FFolder, &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid() || (st.st_mode & 077) != 0)
            return;
        Set("/proc/self/fd/" + std::to_string(FFolder) + "/" + ExtractFileName(path));
    }
    ~TSocketAddress() {
        if (FFolder >= 0)
            close(FFolder);
    }
    TSocketAddress(const TSocketAddress&) = delete;
    TSocketAddress& operator=(const TSocketAddress&) = delete;

    bool Valid() const { return FValid; }
    bool ThroughFolder() const { return FValid && FFolder >= 0; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&FAddress); }
    socklen_t Size() const { return sizeof FAddress; }

private:
    void Set(const std::string& text) {
        if (text.size() >= sizeof FAddress.sun_path)
            return;
        std::memcpy(FAddress.sun_path, text.c_str(), text.size() + 1);
        FValid = true;
    }

    sockaddr_un FAddress{};
    int FFolder = -1;
    bool FValid = false;
};

// The message is the arguments as QDataStream writes a QStringList: a big-endian 32-bit count,
// then each text as a 32-bit byte length and UTF-16BE. Read by hand, so that a length that lies
// cannot make the reader allocate more than the message holds.
QByteArray EncodeArguments(const std::vector<std::string>& arguments) {
    QByteArray message;
    const auto put32 = [&message](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        message.append(bytes, 4);
    };
    put32(static_cast<quint32>(arguments.size()));
    for (const std::string& argument : arguments) {
        const QString text = QString::fromStdString(argument);
        put32(static_cast<quint32>(text.size() * 2));
        for (const QChar c : text) {
            message.append(char(c.unicode() >> 8));
            message.append(char(c.unicode() & 0xff));
        }
    }
    return message;
}

enum class TDecoded { dIncomplete, dBad, dDone };

quint32 Get32(const QByteArray& message, qsizetype at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.constData() + at);
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// Follows a message as its pieces come, so that each byte is looked at once however the peer
// cuts it up; the texts are decoded only once the whole message is in.
struct TMessageScan {
    qsizetype At = 0; // the next field not looked at
    qint64 Left = -1; // texts still to come; -1 before the count came

    TDecoded Advance(const QByteArray& message) {
        for (;;) {
            if (Left == 0)
                return TDecoded::dDone;
            if (message.size() - At < 4)
                return TDecoded::dIncomplete;
            const quint32 value = Get32(message, At);
            if (Left < 0) {
                if (value > MaxMessageSize / 4)
                    return TDecoded::dBad;
                Left = value;
                At += 4;
                continue;
            }
            if (value == 0xffffffffu) { // a null text
                At += 4;
                --Left;
                continue;
            }
            if (value % 2 != 0 || value > MaxMessageSize)
                return TDecoded::dBad;
            if (message.size() - At - 4 < qsizetype(value))
                return TDecoded::dIncomplete;
            At += 4 + qsizetype(value);
            --Left;
        }
    }
};

TDecoded DecodeArguments(const QByteArray& message, std::vector<std::string>& arguments) {
    qsizetype at = 0;
    const auto get32 = [&](quint32& value) {
        if (message.size() - at < 4)
            return false;
        value = Get32(message, at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    if (!get32(count))
        return TDecoded::dIncomplete;
    if (count > MaxMessageSize / 4)
        return TDecoded::dBad;
    arguments.clear();
    // Each text takes at least its 4 bytes of length.
    arguments.reserve(std::min<size_t>(count, size_t(message.size() - at) / 4));
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!get32(length))
            return TDecoded::dIncomplete;
        if (length == 0xffffffffu || length == 0) { // a null or an empty text
            arguments.emplace_back();
            continue;
        }
        if (length % 2 != 0 || length > MaxMessageSize)
            return TDecoded::dBad;
        if (message.size() - at < qsizetype(length))
            return TDecoded::dIncomplete;
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.constData() + at);
        QChar* chars = text.data();
        for (quint32 j = 0; j < length / 2; ++j)
            chars[j] = QChar(char16_t(bytes[2 * j] << 8 | bytes[2 * j + 1]));
        at += length;
        arguments.push_back(text.toStdString());
    }
    return TDecoded::dDone;
}

// Waits for `events` on `handle` until `deadline`; false on timeout or error.
bool WaitFor(int handle, short events, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{handle, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Whether a peer waits to be accepted on the listening socket `handle`.
bool Waiting(int handle) {
    pollfd entry{handle, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

} // namespace

// The listening socket and the connections of copies that are handing over.
struct TUniqueInstance::TChannel {
    struct TPeer {
        QByteArray Data;
        TMessageScan Scan;
        std::unique_ptr<QSocketNotifier> Notifier;
        std::chrono::steady_clock::time_point Deadline;  // for the whole message
        std::chrono::steady_clock::time_point LastHeard; // taken, or the last bytes came
    };

    int Handle = -1;
    // Kept open for the moment every descriptor is taken: given up, it lets a peer in.
    int Spare = -1;
    std::unique_ptr<QSocketNotifier> Notifier;
    QTimer PeerTimer;  // closes the peers past their time
    QTimer RetryTimer; // accepts again after a failure
    int RetryMs = 0;
    std::map<int, TPeer> Peers;
    std::vector<QByteArray> Buffers; // of peers closed while others are still there

    ~TChannel() {
        for (auto& [handle, peer] : Peers) {
            peer.Notifier.reset();
            close(handle);
        }
        Notifier.reset();
        if (Handle >= 0)
            close(Handle);
        if (Spare >= 0)
            close(Spare);
    }

    void Drop(int handle) {
        auto found = Peers.find(handle);
        if (found == Peers.end())
            return;
        // Deleting the notifier from its own signal is not allowed: disable now, delete later.
        found->second.Notifier->setEnabled(false);
        found->second.Notifier.release()->deleteLater();
        QByteArray buffer = std::move(found->second.Data);
        Peers.erase(found);
        close(handle);
        // While peers keep coming their buffers are reused: fresh memory for every message
        // costs more than reading it.
        if (Peers.empty()) {
            Buffers.clear();
        } else if (buffer.capacity() > 0 && Buffers.size() < MaxPeers) {
            buffer.resize(0);
            Buffers.push_back(std::move(buffer));
        }
    }

    // Closes the peer that has been quiet the longest.
    void DropQuietest() {
        const auto quietest = std::min_element(Peers.begin(), Peers.end(), [](auto& a, auto& b) {
            return a.second.LastHeard < b.second.LastHeard;
        });
        if (quietest != Peers.end())
            Drop(quietest->first);
    }

    void DropLatecomers() {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = Peers.begin(); it != Peers.end();) {
            const auto next = std::next(it);
            if (it->second.Deadline <= now)
                Drop(it->first);
            it = next;
        }
        WatchDeadlines();
    }

    // Times the first deadline to come.
    void WatchDeadlines() {
        using namespace std::chrono;
        if (Peers.empty()) {
            PeerTimer.stop();
            return;
        }
        auto first = Peers.begin()->second.Deadline;
        for (const auto& entry : Peers)
            first = std::min(first, entry.second.Deadline);
        const auto left = duration_cast<milliseconds>(first - steady_clock::now()).count() + 1;
        PeerTimer.start(static_cast<int>(std::max<long long>(left, 0)));
    }

    // Frees a descriptor when every one is taken: the quietest peer's, or else the spare.
    bool MakeRoom() {
        if (!Peers.empty()) {
            DropQuietest();
            return true;
        }
        if (Spare < 0)
            return false;
        close(Spare);
        Spare = -1;
        return true;
    }

    void KeepSpare() {
        if (Spare < 0)
            Spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
};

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
    return FChannel != nullptr;
}

void TUniqueInstance::Listen() {
    FNote.clear();
    if (FIdentifier.empty())
        return;
    auto lock = std::make_unique<TInstanceLock>(FIdentifier);
    if (!lock->Locked())
        return; // another copy is the first
    const std::string path = SocketPath(FIdentifier);
    if (path.empty()) {
        FNote = "Other copies cannot reach this one: no private folder can hold its socket.";
        return;
    }
    if (!ListeningPaths().insert(path).second)
        return;
    FLock = std::move(lock);
    FListeningPath = path;
    // Only the lock's holder listens, so whatever is in the socket's place, or in the place it
    // is bound at first, was left by a copy that ended. Removing or replacing it removes a link,
    // never what it points to.
    const TSocketAddress address(path);
    // Bound under another name and given its own once it listens: a copy that finds the socket
    // is never refused.
    const std::string unlisted = path + ".new";
    const TSocketAddress bound(unlisted);
    auto channel = std::make_unique<TChannel>();
    const char* failed = nullptr;
    if (!address.Valid() || !bound.Valid())
        failed = "its folder is not this user's own";
    else if ((channel->Handle = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) < 0)
        failed = "socket";
    // The socket file takes the mode of the socket itself: for this user only.
    else if (fchmod(channel->Handle, 0600) != 0)
        failed = "fchmod";
    else if (unlink(unlisted.c_str()) != 0 && errno != ENOENT)
        failed = "unlink";
    else if (bind(channel->Handle, bound.Get(), bound.Size()) != 0)
        failed = "bind";
    else if (listen(channel->Handle, 16) != 0)
        failed = "listen";
    else if (rename(unlisted.c_str(), path.c_str()) != 0)
        failed = "rename";
    if (failed) {
        const int error = errno;
        const bool valid = address.Valid() && bound.Valid();
        FNote = "Other copies cannot reach this one: no socket at " + path + " (" + failed +
                (valid ? std::string(": ") + std::strerror(error) : std::string()) + ").";
        if (valid)
            unlink(unlisted.c_str());
        Close();
        return;
    }
    if (address.ThroughFolder())
        FNote = "The socket " + path +
                " is too long for a socket address; it is reached through its folder.";
    channel->Notifier = std::make_unique<QSocketNotifier>(channel->Handle, QSocketNotifier::Read);
    connect(channel->Notifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    channel->PeerTimer.setSingleShot(true);
    connect(&channel->PeerTimer, &QTimer::timeout, this, [this] {
        if (FChannel)
            FChannel->DropLatecomers();
    });
    channel->RetryTimer.setSingleShot(true);
    connect(&channel->RetryTimer, &QTimer::timeout, this, [this] {
        if (!FChannel)
            return;
        FChannel->Notifier->setEnabled(true);
        Accept();
    });
    channel->KeepSpare();
    FChannel = std::move(channel);
}

void TUniqueInstance::Close() {
    if (FChannel) {
        FChannel.reset();
        unlink(FListeningPath.c_str());
    }
    if (!FListeningPath.empty())
        ListeningPaths().erase(FListeningPath);
    FListeningPath.clear();
    FLock.reset();
}

void TUniqueInstance::Accept() {
    if (!FChannel)
        return;
    TChannel& channel = *FChannel;
    channel.KeepSpare();
    bool madeRoom = false;
    for (int taken = 0; taken < AcceptsPerWakeUp;) {
        const int handle = accept4(channel.Handle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                channel.RetryMs = 0;
                return;
            }
            if (error == EMFILE || error == ENFILE) {
                // Failed for want of a descriptor whether or not a peer waits.
                if (!Waiting(channel.Handle))
                    return;
                if (!madeRoom && channel.MakeRoom()) {
                    madeRoom = true;
                    continue;
                }
            }
            // The socket may stay readable: trying again at once could fail again and again.
            channel.RetryMs =
                channel.RetryMs ? std::min(channel.RetryMs * 2, LastRetryMs) : FirstRetryMs;
            channel.Notifier->setEnabled(false);
            channel.RetryTimer.start(channel.RetryMs);
            return;
        }
        ++taken;
        madeRoom = false;
        channel.RetryMs = 0;
        if (channel.Peers.size() >= MaxPeers)
            channel.DropQuietest();
        auto& peer = channel.Peers[handle];
        if (!channel.Buffers.empty()) {
            peer.Data = std::move(channel.Buffers.back());
            channel.Buffers.pop_back();
        }
        peer.LastHeard = std::chrono::steady_clock::now();
        peer.Deadline = peer.LastHeard + PeerTimeout;
        peer.Notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
        connect(peer.Notifier.get(), &QSocketNotifier::activated, this,
                [this, handle] { Read(handle); });
        if (!channel.PeerTimer.isActive())
            channel.WatchDeadlines();
    }
}

void TUniqueInstance::Read(int handle) {
    if (!FChannel)
        return;
    auto found = FChannel->Peers.find(handle);
    if (found == FChannel->Peers.end())
        return;
    QByteArray& data = found->second.Data;
    // Read straight into the message, never past one byte over the limit. A message larger than
    // a chunk gets room for the largest at once (the memory is used only as far as it is
    // written), so it is never moved as it grows.
    constexpr qsizetype Chunk = 64 * 1024;
    for (;;) {
        const qsizetype had = data.size();
        if (had >= Chunk && data.capacity() < MaxMessageSize + 1)
            data.reserve(MaxMessageSize + 1);
        const qsizetype room = std::min<qsizetype>(Chunk, MaxMessageSize + 1 - had);
        data.resize(had + room);
        const ssize_t got = recv(handle, data.data() + had, static_cast<size_t>(room), 0);
        const int error = errno;
        data.resize(had + std::max<qsizetype>(got, 0));
        if (got > 0) {
            found->second.LastHeard = std::chrono::steady_clock::now();
            if (data.size() > MaxMessageSize) {
                FChannel->Drop(handle);
                return;
            }
            continue;
        }
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            break;
        FChannel->Drop(handle); // closed before the whole message came, or failed
        return;
    }
    switch (found->second.Scan.Advance(data)) {
    case TDecoded::dIncomplete:
        return; // wait for the rest
    case TDecoded::dBad:
        FChannel->Drop(handle);
        return;
    case TDecoded::dDone:
        break;
    }
    std::vector<std::string> params;
    if (DecodeArguments(data, params) != TDecoded::dDone) {
        FChannel->Drop(handle);
        return;
    }
    send(handle, "1", 1, MSG_NOSIGNAL);
    FChannel->Drop(handle);
    if (OnOtherInstance)
        OnOtherInstance(this, static_cast<int>(params.size()), params);
}

bool HandOverToRunningInstance(const std::string& identifier,
                               const std::vector<std::string>& arguments, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    const std::string path = TUniqueInstance::SocketPath(identifier);
    if (!IsOwnSocket(path))
        return false;
    const TSocketAddress address(path);
    if (!address.Valid())
        return false;
    const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    struct TCloser {
        int Handle;
        ~TCloser() { close(Handle); }
    } closer{handle};
    // A full backlog answers EAGAIN at once: the running copy is busy, so try again shortly.
    while (connect(handle, address.Get(), address.Size()) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    const QByteArray message = EncodeArguments(arguments);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t wrote = send(handle, message.constData() + sent,
                                   static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (wrote > 0)
            sent += wrote;
        else if (wrote < 0 && errno == EINTR)
            continue;
        else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(handle, POLLOUT, deadline))
                return false;
        } else
            return false;
    }
    // The running copy confirms, so a copy that hangs does not swallow the start.
    char answer = 0;
    for (;;) {
        if (!WaitFor(handle, POLLIN, deadline))
            return false;
        const ssize_t got = recv(handle, &answer, 1, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return got == 1 && answer == '1';
    }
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
