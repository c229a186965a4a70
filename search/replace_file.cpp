#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// A Windows folder is not case-sensitive: a name differs from another by letters and
// digits of one case.
constexpr char TEMPORARY_NAME_CHARS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
#else
constexpr char TEMPORARY_NAME_CHARS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
#endif
constexpr std::size_t TEMPORARY_NAME_LETTERS = 8;
constexpr int TEMPORARY_NAME_TRIES = 100;
// A temporary file this much older than now was left by a save that never ended (the
// program was killed); a save in progress is never older than minutes.
constexpr std::time_t STALE_TEMPORARY_SECONDS = 600;

std::string systemReason(int error) { return std::strerror(error); }

// Whether name (a file name, no folder) is of prefix's temporary naming.
bool isTemporaryFileName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + TEMPORARY_NAME_LETTERS) return false;
    return name.substr(prefix.size()).find_first_not_of(TEMPORARY_NAME_CHARS) == std::string_view::npos;
}

std::string temporaryName(const std::string& folder, const std::string& prefix) {
    thread_local std::minstd_rand pick(std::random_device{}());
    std::string name = folder;
    if (!name.ends_with('/') && !name.ends_with('\\') && !name.ends_with(':')) name += '/';
    name += prefix;
    for (std::size_t i = 0; i < TEMPORARY_NAME_LETTERS; ++i)
        name += TEMPORARY_NAME_CHARS[pick() % (sizeof TEMPORARY_NAME_CHARS - 1)];
    return name;
}

#ifdef _WIN32
// Every descriptor here writes raw bytes (_O_BINARY) and stays out of started programs
// (_O_NOINHERIT), as close-on-exec keeps it elsewhere.
int openNew(const std::string& name) {
    return ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
}
int writeSome(int fd, const char* bytes, std::size_t size) {
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
}
int syncFile(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
void removeFile(const std::string& name) { ::_unlink(name.c_str()); }

}  // namespace

std::string windowsReason(unsigned long error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return systemReason(EACCES);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return systemReason(ENOENT);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return systemReason(ENOSPC);
    default: return "Windows error " + std::to_string(error);
    }
}

namespace {

// Windows' rename refuses an existing target; MoveFileEx replaces it.
std::string moveInPlace(const std::string& temporary, const std::string& target) {
    if (::MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return windowsReason(::GetLastError());
}

void removeStaleTemporaryFiles(const std::string& folder, const std::string& prefix) {
    const std::time_t staleBefore = std::time(nullptr) - STALE_TEMPORARY_SECONDS;
    const std::string base =
        folder.ends_with('/') || folder.ends_with('\\') || folder.ends_with(':') ? folder : folder + '/';
    struct __finddata64_t found {};
    const intptr_t search = ::_findfirst64((base + prefix + '*').c_str(), &found);
    if (search == -1) return;
    do {
        if ((found.attrib & _A_SUBDIR) == 0 && isTemporaryFileName(found.name, prefix) &&
            found.time_write < staleBefore)
            removeFile(base + found.name);
    } while (::_findnext64(search, &found) == 0);
    ::_findclose(search);
}
#else
int openNew(const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
ssize_t writeSome(int fd, const char* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int syncFile(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
void removeFile(const std::string& name) { ::unlink(name.c_str()); }

// POSIX rename replaces an existing target in one step.
std::string moveInPlace(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) == 0) return {};
    return systemReason(errno);
}

void removeStaleTemporaryFiles(const std::string& folder, const std::string& prefix) {
    const std::time_t staleBefore = std::time(nullptr) - STALE_TEMPORARY_SECONDS;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryFileName(entry->d_name, prefix)) continue;
        const std::string name = folder + '/' + entry->d_name;
        struct stat status {};
        // A symbolic link of that name is left alone, whatever it points to.
        if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_mtime < staleBefore)
            removeFile(name);
    }
    ::closedir(entries);
}
#endif

int createTemporaryFile(const std::string& folder, const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        name = temporaryName(folder, prefix);
        const int fd = openNew(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

#ifdef O_TMPFILE
// A file without a name in folder, where the file system offers one: a save killed
// before its file is complete leaves nothing behind. -1 where there is none.
int createUnnamedFile(const std::string& folder) {
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the complete unnamed file a temporary name, from which it replaces the target.
bool nameUnnamedFile(int fd, const std::string& folder, const std::string& prefix, std::string& name) {
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        name = temporaryName(folder, prefix);
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}
#endif

bool writeAll(int fd, std::span<const std::string_view> parts) {
    for (std::string_view text : parts) {
        while (!text.empty()) {
            const auto put = writeSome(fd, text.data(), text.size());
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    return true;
}

// Gives fd the kept mode and every byte, on disk; false with errno on failure.
bool fillFile(int fd, [[maybe_unused]] const FileReplacement& replacement,
              std::span<const std::string_view> parts) {
#ifndef _WIN32
    // A Windows file has no mode bits for a replacement to keep.
    if (replacement.keptMode && ::fchmod(fd, *replacement.keptMode & 07777) != 0) return false;
#endif
    if (!writeAll(fd, parts)) return false;
    // Not every file system can sync; one that can and fails has lost the bytes.
    return syncFile(fd) == 0 || errno == EINVAL;
}

// Puts the complete, closed temporary file in the target's place, or removes it.
ReplacementFault moveIntoPlace(const FileReplacement& replacement, const std::string& temporary) {
    ReplacementFault fault;
    if (replacement.lastCheck) fault.reason = replacement.lastCheck();
    if (fault.reason.empty()) fault.reason = moveInPlace(temporary, replacement.target);
    if (!fault.reason.empty()) removeFile(temporary);
    return fault;
}

ReplacementFault writeFault(int error, const std::string& temporary) {
    removeFile(temporary);
    return {systemReason(error), false};
}

}  // namespace

std::string folderOfPath(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    // The root of a drive, or of the current one, keeps its separator.
    if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
#else
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
#endif
    return path.substr(0, slash);
}

ReplacementFault replaceFile(const FileReplacement& replacement, std::span<const std::string_view> parts) {
    const std::string folder = folderOfPath(replacement.target);
    const std::string& prefix = replacement.temporaryPrefix;
    removeStaleTemporaryFiles(folder, prefix);
    std::string temporary;
#ifdef O_TMPFILE
    if (const int fd = createUnnamedFile(folder); fd >= 0) {
        if (!fillFile(fd, replacement, parts)) {
            const int error = errno;
            ::close(fd);
            return {systemReason(error), false};
        }
        if (nameUnnamedFile(fd, folder, prefix, temporary)) {
            if (::close(fd) != 0) return writeFault(errno, temporary);
            return moveIntoPlace(replacement, temporary);
        }
        // Without /proc/self/fd the unnamed file cannot be linked in: the save takes a
        // named temporary file instead.
        ::close(fd);
    }
#endif
    const int fd = createTemporaryFile(folder, prefix, temporary);
    if (fd < 0) return {systemReason(errno), true};
    if (!fillFile(fd, replacement, parts)) {
        const int error = errno;
        closeFile(fd);
        return writeFault(error, temporary);
    }
    // Closed before it takes the target's place, which Windows allows only for a file that
    // nothing holds open.
    if (closeFile(fd) != 0) return writeFault(errno, temporary);
    return moveIntoPlace(replacement, temporary);
}
