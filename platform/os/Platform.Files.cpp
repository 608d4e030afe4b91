#include "Platform.Files.h"

#include "Platform.Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

void WriteFileAtomic(const std::string& path, const std::string& content) {
    std::string folder = ExtractFilePath(path);
    std::string tempName = (folder.empty() ? std::string("./") : folder) + "." +
                           ExtractFileName(path) + ".XXXXXX";
    std::vector<char> templ(tempName.begin(), tempName.end());
    templ.push_back('\0');
    const int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0)
        throw EInOutError("Unable to create a temporary file for \"" + path +
                          "\": " + std::strerror(errno));
    const std::string temp(templ.data());
    auto fail = [&](const char* what) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        throw EInOutError(std::string(what) + " \"" + path + "\": " + std::strerror(error));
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
    if (close(fd) != 0) {
        unlink(temp.c_str());
        throw EInOutError("Unable to close \"" + path + "\"");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        throw EInOutError("Unable to replace \"" + path + "\": " + std::strerror(error));
    }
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
    return stamp;
}

TFileLock::TFileLock(const std::string& path) {
    // Each lock opens its own description, so flock also excludes other threads of this process.
    FHandle = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle < 0)
        return;
    while (flock(FHandle, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(FHandle);
            FHandle = -1;
            return;
        }
    }
}

TFileLock::~TFileLock() {
    if (FHandle >= 0) {
        flock(FHandle, LOCK_UN);
        close(FHandle);
    }
}
