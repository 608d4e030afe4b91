#pragma once
// File helpers: atomic replace, advisory locks and path pieces.

#include <cstdint>
#include <string>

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
// Writes to a temporary file in the same folder, flushes it and renames it over `path`, so a
// crash leaves either the old or the new file whole. Raises EInOutError on failure.
void WriteFileAtomic(const std::string& path, const std::string& content);

// Identity of a file's current content: changes on every replace or write.
struct TFileStamp {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = -1, ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp GetFileStamp(const std::string& path); // Size -1 when missing

// Exclusive advisory lock on `path` + ".lock", held for the object's lifetime. Between
// processes (flock) and between threads of this process alike.
class TFileLock {
public:
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Locked() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};
