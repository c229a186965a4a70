#include "atlas_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

namespace {

std::string systemReason(int error) { return std::strerror(error); }

// What is at a name, read without following a link.
std::string notAPlainFile(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return "it is a symbolic link, not a plain file";
    if (S_ISDIR(status.st_mode)) return "it is a folder, not a plain file";
    if (S_ISFIFO(status.st_mode)) return "it is a named pipe, not a plain file";
    if (S_ISSOCK(status.st_mode)) return "it is a socket, not a plain file";
    if (!S_ISREG(status.st_mode)) return "it is a device, not a plain file";
    return {};
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A short name of its own in the folder: one made from the target's could be too long
// when the target's name is near the longest allowed.
int createTemporaryFile(const std::string& folder, std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::minstd_rand pick(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.atlas-";
        for (int i = 0; i < 8; ++i) name += letters[pick() % (sizeof letters - 1)];
        // 0666 less the umask, as any new file of this process gets.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::span<const std::string> parts) {
    for (std::string_view text : parts) {
        while (!text.empty()) {
            const ssize_t put = ::write(fd, text.data(), text.size());
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    return true;
}

}  // namespace

std::string outputNameFault(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return systemReason(errno);
        // A free name: the new file is made in its folder.
        const std::string folder = folderOf(path);
        if (::stat(folder.c_str(), &status) != 0) return systemReason(errno);
        if (!S_ISDIR(status.st_mode)) return systemReason(ENOTDIR);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) return systemReason(errno);
        return {};
    }
    std::string reason = notAPlainFile(status);
    if (!reason.empty()) return reason;
    // A file that may not be written stays as it is, though its folder would let a rename
    // replace it.
    if (::access(path.c_str(), W_OK) != 0) return systemReason(errno);
    return {};
}

std::string replaceFileWith(const std::string& path, std::span<const std::string> parts) {
    std::string fault = outputNameFault(path);
    if (!fault.empty()) return fault;
    struct stat old {};
    const bool replacing = ::lstat(path.c_str(), &old) == 0;

    std::string temporary;
    const int fd = createTemporaryFile(folderOf(path), temporary);
    if (fd < 0) return systemReason(errno);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return systemReason(error);
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    if (!writeAll(fd, parts)) return fail(errno);
    // Not every file system can sync; one that can and fails has lost the bytes.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return systemReason(error);
    }
    // Looked at again: while the rules were scored the name may have become something else.
    fault = outputNameFault(path);
    if (fault.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) fault = systemReason(errno);
    if (!fault.empty()) ::unlink(temporary.c_str());
    return fault;
}
