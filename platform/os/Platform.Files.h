#pragma once
// File helpers: atomic replace, advisory locks and path pieces.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool FileExists(const std::string& path);      // a file, symbolic links followed
bool DirectoryExists(const std::string& path); // a folder, symbolic links followed
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
int64_t FileSize(const std::string& path); // -1 when it cannot be read

std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path); // folder with trailing separator
std::string ExtractFileName(const std::string& path);
// Absolute form with "." and ".." resolved by text; "\" counts as a separator too.
std::string ExpandFileName(const std::string& path);

bool ReadFileToString(const std::string& path, std::string& content);

// Tells a file that is not there from one that is there but cannot be read (permissions, I/O
// error, a symbolic link loop, a folder, anything but a regular file, more than `maxSize`
// bytes): a store must never write over the second kind.
enum class TReadResult { rrRead, rrMissing, rrFailed };
// Far above any file the program writes; a FIFO, a device or a link to one is never read, so a
// planted file can neither block the caller nor fill the memory.
inline constexpr size_t DefaultMaxReadSize = 64 * 1024 * 1024;
// The settings stores and the style file: a real one holds a few kilobytes.
inline constexpr size_t MaxStoreFileSize = 16 * 1024 * 1024;
// `error` receives the reason when the result is rrFailed. The content keeps room for `spare`
// more bytes (a parser's padding) without growing.
TReadResult ReadFileContent(const std::string& path, std::string& content,
                            std::string* error = nullptr, size_t spare = 0,
                            size_t maxSize = DefaultMaxReadSize);

// Writes to a temporary file in the same folder, flushes it and renames it over `path`, so a
// crash leaves either the old or the new file whole. The temporary file is named
// "." + file name + TempFileMarker + six letters or digits, and locked until the rename (see
// RemoveStaleTempFiles). When `path` is a symbolic link, the file it points to is replaced (the
// temporary file goes beside that file) and the link stays. Raises EInOutError on failure, also
// for a link that loops, and, writing nothing, when `content` is longer than `maxSize` (a store
// its reader would refuse at the next start).
void WriteFileAtomic(const std::string& path, const std::string& content,
                     size_t maxSize = static_cast<size_t>(-1));
inline constexpr const char* TempFileMarker = ".brelvo3-tmp-";
// WriteFileAtomic unless the file already holds exactly `content`, which leaves it untouched
// (no write, no flush). True when it wrote.
bool WriteFileIfChanged(const std::string& path, const std::string& content);
// The file that a write to `path` replaces: `path` with its symbolic links followed (the last
// one may dangle). Raises EInOutError for a loop.
std::string ResolveWriteTarget(const std::string& path);

// Removes the temporary files that WriteFileAtomic left in `folder` when a process died before
// renaming them, for the files named in `ownFiles` only. An entry of `ownFiles` is a file name,
// or a pattern with one "*" standing for any text ("email-*.json"). A file goes only when its
// name is exactly "." + own name + TempFileMarker + six letters or digits, the own name cut as
// WriteFileAtomic cuts it to fit 255 bytes; any other file stays, whatever its name or length.
// For an own file that is a symbolic link, the same is done beside the file it points to, for
// that file's name alone; the file an own name resolves to stays, whatever its name.
// WriteFileAtomic locks its temporary file from its creation to the rename, so the files of a
// writer still at work stay, whatever their age, and those of a writer that is gone (killed, or
// crashed) go, also when they are only a moment old; files of another user stay. Returns how
// many were removed.
int RemoveStaleTempFiles(const std::string& folder, const std::vector<std::string>& ownFiles);

// Identity of a file's current content: changes on every replace or write, and on a change of
// its permissions.
struct TFileStamp {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = -1, ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp GetFileStamp(const std::string& path); // Size -1 when missing

// Exclusive advisory lock on `path` + ".lock", held for the object's lifetime, its folder made
// first when missing. Between processes (flock) and between threads of this process alike.
// Gives up after the timeout (Locked() is false then), so a writer that hangs cannot stall every
// other one.
class TFileLock {
public:
    explicit TFileLock(const std::string& path);
    // Default 5 s; tests shorten it.
    static void SetTimeout(std::chrono::milliseconds timeout);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Locked() const { return FHandle >= 0; }
    // Why Locked() is false: EWOULDBLOCK when another holder kept the lock past the timeout,
    // else the system's reason its folder could not be made or the lock file could not be
    // opened (EROFS, EACCES, ...).
    int Error() const { return FError; }

private:
    int FHandle = -1;
    int FError = 0;
};

// A folder only this user can reach: a real folder (not a symbolic link) owned by this user,
// without permissions for group and others, that this user may write.
bool IsPrivateDirectory(const std::string& path);
// Creates `path` (mode 0700) when missing and gives a folder of this user that has wider
// permissions mode 0700; true when it is private then.
bool ForcePrivateDirectory(const std::string& path);

// An exclusive lock on `path` taken at once or not at all (flock), held until the handle is
// closed; the kernel releases it when the process ends. The file is created mode 0600 and opened
// without following a symbolic link: a link at `path` is removed (its target stays untouched) and
// replaced by the file.
enum class TTryLockResult { tlLocked, tlHeld, tlFailed };
TTryLockResult TryLockFile(const std::string& path, int& handle);
