#include "atlas_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

// What the POSIX form needs and Windows does not: FIFOs live in the pipe namespace, never
// at a name in a folder, and no open of a name in a folder waits; a handle made without
// security attributes is not inherited by programs this one might start.

namespace {

std::string systemReason(int error) { return std::strerror(error); }

std::string windowsReason(DWORD error) {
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

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    // The root of a drive, or of the current one, keeps its separator.
    if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

int createTemporaryFile(const std::string& folder, std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::minstd_rand pick(device());
    const std::string prefix = folder.ends_with('/') || folder.ends_with('\\') || folder.ends_with(':')
                                   ? folder + ".atlas-"
                                   : folder + "/.atlas-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 8; ++i) name += letters[pick() % (sizeof letters - 1)];
        const int fd = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                               _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::span<const std::string> parts) {
    for (std::string_view text : parts) {
        while (!text.empty()) {
            const unsigned part = static_cast<unsigned>(std::min<std::size_t>(text.size(), 1 << 20));
            const int put = ::_write(fd, text.data(), part);
            if (put < 0) return false;
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    return true;
}

}  // namespace

std::string outputNameFault(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::string() : windowsReason(error);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a symbolic link, not a plain file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder, not a plain file";
    if (attributes & FILE_ATTRIBUTE_READONLY) return systemReason(EACCES);
    // A device name ("CON", "NUL") has attributes too; only a disk file is plain.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return windowsReason(::GetLastError());
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!disk) return "it is a device, not a plain file";
    return {};
}

std::string replaceFileWith(const std::string& path, std::span<const std::string> parts) {
    std::string fault = outputNameFault(path);
    if (!fault.empty()) return fault;
    std::string temporary;
    const int fd = createTemporaryFile(folderOf(path), temporary);
    if (fd < 0) return systemReason(errno);
    if (!writeAll(fd, parts) || ::_commit(fd) != 0) {
        const int error = errno;
        ::_close(fd);
        ::_unlink(temporary.c_str());
        return systemReason(error);
    }
    // Closed before it takes the target's place, which Windows allows only for a file that
    // nothing holds open.
    if (::_close(fd) != 0) {
        const int error = errno;
        ::_unlink(temporary.c_str());
        return systemReason(error);
    }
    fault = outputNameFault(path);
    // Windows' rename refuses an existing target; MoveFileEx replaces it.
    if (fault.empty() &&
        !::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fault = windowsReason(::GetLastError());
    if (!fault.empty()) ::_unlink(temporary.c_str());
    return fault;
}
