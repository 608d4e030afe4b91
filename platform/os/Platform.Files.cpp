#include "Platform.Files.h"

#include "Platform.Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || DirectoryExists(partial))
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + '/';
}

std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExpandFileName(const std::string& path) {
    std::string full = path;
    for (char& c : full)
        if (c == '\\')
            c = '/';
    if (full.empty() || full[0] != '/') {
        char buffer[4096];
        const std::string cwd = getcwd(buffer, sizeof buffer) ? buffer : "/";
        full = IncludeTrailingPathDelimiter(cwd) + full;
    }
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += '/' + part;
    if (result.empty() || (full.back() == '/' && !parts.empty()))
        result += '/';
    return result;
}

bool ReadFileToString(const std::string& path, std::string& content) {
    return ReadFileContent(path, content) == TReadResult::rrRead;
}

TReadResult ReadFileContent(const std::string& path, std::string& content, std::string* error,
                            size_t spare, size_t maxSize) {
    content.clear();
    const auto fail = [error](const char* reason) {
        if (error)
            *error = reason;
        return TReadResult::rrFailed;
    };
    // Looked at before opening, so no device is opened at all; the open itself never waits for
    // a writer (a FIFO), and what was opened is checked again.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TReadResult::rrMissing;
        return fail(std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode))
        return fail(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail("Not a regular file");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TReadResult::rrMissing;
        return fail(std::strerror(errno));
    }
    struct TCloser {
        int Handle;
        ~TCloser() { close(Handle); }
    } closer{fd};
    if (fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file");
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize)
        return fail(std::strerror(EFBIG));
    // Sized once from the open file: one read fills it, the next one finds the end in the byte
    // left over, so the text is neither copied nor grown.
    const auto expected = static_cast<size_t>(st.st_size);
    content.reserve(expected + std::max<size_t>(spare, 1));
    content.resize(expected + 1);
    size_t length = 0;
    for (;;) {
        if (length == content.size()) {
            // The file grew meanwhile.
            if (length > maxSize) {
                content.clear();
                return fail(std::strerror(EFBIG));
            }
            content.resize(std::min(length * 2 + 4096, maxSize + 1));
        }
        const ssize_t n = read(fd, content.data() + length, content.size() - length);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int reason = errno;
            content.clear();
            return fail(std::strerror(reason));
        }
        length += static_cast<size_t>(n);
    }
    if (length > maxSize) {
        content.clear();
        return fail(std::strerror(EFBIG));
    }
    content.resize(length);
    if (content.capacity() < length + spare)
        content.reserve(length + spare);
    return TReadResult::rrRead;
}

std::string ResolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = readlink(current.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            throw EInOutError(
                "Unable to follow the link \"" + current + "\": " + std::strerror(errno), errno);
        const std::string next(target.data(), static_cast<size_t>(n));
        current = !next.empty() && next[0] == '/' ? next : ExtractFilePath(current) + next;
    }
    throw EInOutError("Unable to write \"" + path + "\": its symbolic links form a loop", ELOOP);
}

namespace {

// Longest file name most file systems accept, in bytes.
constexpr size_t MaxFileNameLength = 255;

// Whether `handle` is the file named `path` now.
bool IsNamed(int handle, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(handle, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Six letters or digits, as mkostemp fills them in.
constexpr size_t RandomLength = 6;

// How much of a file's name its temporary name keeps: the name may be cut, the marker and the
// random part never are.
size_t KeptNameLength() {
    return MaxFileNameLength - 1 - std::strlen(TempFileMarker) - RandomLength;
}

// Creates the temporary file of a write to `path` and locks it until it is closed: a file that
// nobody holds locked was left by a writer that is gone, which the clean-up at start may remove
// whatever its age. Returns the handle, -1 with errno set on failure.
int CreateTempFile(const std::string& path, std::string& temp) {
    const std::string folder = ExtractFilePath(path);
    std::string name = ExtractFileName(path);
    name.resize(std::min(name.size(), KeptNameLength()));
    const std::string pattern =
        (folder.empty() ? std::string("./") : folder) + "." + name + TempFileMarker;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> templ(pattern.begin(), pattern.end());
        templ.insert(templ.end(), RandomLength, 'X');
        templ.push_back('\0');
        const int fd = mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        temp = templ.data();
        int locked;
        while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        // A file system without locks: the clean-up cannot lock the file either and leaves it.
        if (locked != 0 && errno != EWOULDBLOCK)
            return fd;
        // Between its creation and the lock a clean-up took the file: it removes it; another.
        if (locked == 0 && IsNamed(fd, temp))
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Whether `text` is six letters or digits, as mkostemp fills them in; ASCII only, whatever the
// locale.
bool IsRandomPart(std::string_view text) {
    return text.size() == RandomLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The own names of a clean-up: exact file names, or patterns with one "*" when `Patterns`.
struct TOwnNames {
    const std::vector<std::string>& Names;
    bool Patterns;

    // Whether `name` is one of them in full.
    bool Holds(std::string_view name) const {
        for (const std::string& own : Names) {
            const size_t star = Patterns ? own.find('*') : std::string::npos;
            if (star == std::string::npos) {
                if (name == own)
                    return true;
                continue;
            }
            const std::string_view prefix = std::string_view(own).substr(0, star),
                                   suffix = std::string_view(own).substr(star + 1);
            if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
                name.ends_with(suffix))
                return true;
        }
        return false;
    }

    // Whether `kept` is the part of one of them that CreateTempFile keeps in a temporary name:
    // the whole name, or the first KeptNameLength() bytes of a longer one.
    bool HoldsKeptPart(std::string_view kept) const {
        if (kept.empty() || kept.size() > KeptNameLength())
            return false;
        if (Holds(kept))
            return true;
        if (kept.size() < KeptNameLength())
            return false;
        for (const std::string& own : Names) {
            const size_t star = Patterns ? own.find('*') : std::string::npos;
            // Of a pattern only the text before the "*" is known to be in the kept part.
            if (star == std::string::npos ? own.size() > kept.size() && own.starts_with(kept)
                                          : kept.starts_with(std::string_view(own).substr(0, star)))
                return true;
        }
        return false;
    }

    // Whether `entry` is exactly the name of a temporary file that WriteFileAtomic makes for one
    // of them: "." + the kept part of the name + TempFileMarker + six letters or digits.
    bool HoldsTempName(std::string_view entry) const {
        const std::string_view marker = TempFileMarker;
        if (entry.size() < 1 + marker.size() + RandomLength || entry[0] != '.' ||
            !IsRandomPart(entry.substr(entry.size() - RandomLength)))
            return false;
        const std::string_view stem = entry.substr(1, entry.size() - 1 - RandomLength);
        return stem.ends_with(marker) && HoldsKeptPart(stem.substr(0, stem.size() - marker.size()));
    }
};

// Files that an own name resolves to, by device and inode: never removed, whatever their names.
using TKeptFiles = std::set<std::pair<dev_t, ino_t>>;

// Removes `path` when it is a temporary file that its writer left: a regular file of this user
// (not a link, nothing of another user's, none of `kept`) that nobody holds locked.
bool RemoveIfStale(const std::string& path, const TKeptFiles& kept) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Unlocked: its writer is gone. The name must still be the file locked, not one that a
    // writer renamed into place meanwhile. Owned by this user: in a folder that others may write
    // to, another user's file is theirs, whatever its name.
    const bool removed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                         !kept.contains({st.st_dev, st.st_ino}) &&
                         flock(fd, LOCK_EX | LOCK_NB) == 0 && IsNamed(fd, path) &&
                         unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

// The stale temporary files of `own` in `folder`, by name; with `links`, collects the own files
// there that are symbolic links (their writes go beside their targets).
std::vector<std::string> FindTempFilesIn(const std::string& folder, const TOwnNames& own,
                                         std::vector<std::string>* links) {
    std::vector<std::string> temps;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return temps;
    const std::string base = IncludeTrailingPathDelimiter(folder);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (own.HoldsTempName(name)) {
            temps.push_back(base + entry->d_name);
            continue;
        }
        if (!links || !own.Holds(name))
            continue;
        // Told by the entry where the file system gives its type, so a folder of many cache
        // files costs no call per file.
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            link = lstat((base + entry->d_name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        }
        if (link)
            links->push_back(base + entry->d_name);
    }
    closedir(dir);
    return temps;
}

int RemoveAllStale(const std::vector<std::string>& paths, const TKeptFiles& kept) {
    int removed = 0;
    for (const std::string& path : paths)
        removed += RemoveIfStale(path, kept);
    return removed;
}

} // namespace

void WriteFileAtomic(const std::string& requested, const std::string& content, size_t maxSize) {
    const std::string path = ResolveWriteTarget(requested);
    // Refused like a file-size limit, before anything is written.
    if (content.size() > maxSize)
        throw EInOutError("Unable to write \"" + path + "\": " + std::strerror(EFBIG) + " (" +
                              std::to_string(content.size()) + " bytes, more than the " +
                              std::to_string(maxSize) + " it may hold)",
                          EFBIG);
    std::string temp;
    const int fd = CreateTempFile(path, temp);
    if (fd < 0) {
        const int error = errno;
        throw EInOutError("Unable to create a temporary file for \"" + path +
                              "\": " + std::strerror(error),
                          error);
    }
    auto fail = [&](const char* what) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        throw EInOutError(std::string(what) + " \"" + path + "\": " + std::strerror(error), error);
    };
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Unable to write");
        }
        written += static_cast<size_t>(n);
    }
    fchmod(fd, 0600);
    if (fsync(fd) != 0)
        fail("Unable to flush");
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        fail("Unable to replace");
    if (close(fd) != 0) {
        const int error = errno;
        throw EInOutError("Unable to close \"" + path + "\": " + std::strerror(error), error);
    }
}

bool WriteFileIfChanged(const std::string& path, const std::string& content) {
    std::string current;
    if (FileSize(path) == static_cast<int64_t>(content.size()) &&
        ReadFileContent(path, current) == TReadResult::rrRead && current == content)
        return false;
    WriteFileAtomic(path, content);
    return true;
}

int RemoveStaleTempFiles(const std::string& folder, const std::vector<std::string>& ownFiles) {
    std::vector<std::string> links;
    const std::vector<std::string> temps =
        FindTempFilesIn(folder, TOwnNames{ownFiles, true}, &links);
    // A write through a link leaves its temporary file beside the link's target, named after the
    // target: those go too, and nothing else of the target's folder. What a link points to is
    // the user's file, whatever its name.
    std::map<std::string, std::vector<std::string>> targets;
    TKeptFiles kept;
    for (const std::string& link : links) {
        try {
            const std::string target = ResolveWriteTarget(link);
            targets[ExtractFilePath(target)].push_back(ExtractFileName(target));
        } catch (const EInOutError&) {
            // A loop: nothing can have been written through it.
        }
        struct stat st {};
        if (stat(link.c_str(), &st) == 0)
            kept.insert({st.st_dev, st.st_ino});
    }
    int removed = RemoveAllStale(temps, kept);
    for (const auto& [targetFolder, names] : targets)
        removed += RemoveAllStale(FindTempFilesIn(targetFolder, TOwnNames{names, false}, nullptr),
                                  kept);
    return removed;
}

TFileStamp GetFileStamp(const std::string& path) {
    struct stat st {};
    TFileStamp stamp;
    if (stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

namespace {

std::atomic<int64_t> GLockTimeoutMs{5000};

} // namespace

void TFileLock::SetTimeout(std::chrono::milliseconds timeout) {
    GLockTimeoutMs = timeout.count();
}

TFileLock::TFileLock(const std::string& path) {
    // Why the folder cannot be made is why the lock cannot be taken.
    const std::string folder = ExtractFilePath(path);
    errno = 0;
    if (!folder.empty() && !ForceDirectories(folder)) {
        FError = errno != 0 ? errno : ENOTDIR;
        return;
    }
    // Each lock opens its own description, so flock also excludes other threads of this process.
    FHandle = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle < 0) {
        FError = errno;
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(GLockTimeoutMs.load());
    auto pause = std::chrono::milliseconds(1);
    while (flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            FError = errno == EINTR ? EWOULDBLOCK : errno;
            close(FHandle);
            FHandle = -1;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

TFileLock::~TFileLock() {
    if (FHandle >= 0) {
        flock(FHandle, LOCK_UN);
        close(FHandle);
    }
}

bool IsPrivateDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

bool ForcePrivateDirectory(const std::string& path) {
    if (path.empty())
        return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) != 0)
        chmod(path.c_str(), 0700);
    return IsPrivateDirectory(path);
}

TTryLockResult TryLockFile(const std::string& path, int& handle) {
    handle = -1;
    // A few rounds: a copy removing a planted link may have swapped the file under this one.
    for (int round = 0; round < 5; ++round) {
        const int fd =
            open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            struct stat st {};
            if (errno == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
                unlink(path.c_str()) == 0)
                continue;
            return TTryLockResult::tlFailed;
        }
        struct stat opened {
        }, current{};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return TTryLockResult::tlFailed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return TTryLockResult::tlHeld;
            if (error == EINTR)
                continue;
            return TTryLockResult::tlFailed;
        }
        // Locked the file that is at `path` now, not one that was replaced meanwhile.
        if (lstat(path.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
            current.st_ino == opened.st_ino) {
            handle = fd;
            return TTryLockResult::tlLocked;
        }
        close(fd);
    }
    return TTryLockResult::tlFailed;
}
