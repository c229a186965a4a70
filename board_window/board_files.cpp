#include "board_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
// Windows keeps no sockets in folders, has no controlling terminal, and no open of a
// name in a folder waits. Every descriptor opened here reads a raw file: _O_BINARY
// keeps the bytes untranslated (text mode would drop carriage returns and stop at byte
// 26), _O_NOINHERIT keeps it from a started program as close-on-exec does.
#define S_ISSOCK(mode) false
constexpr int O_CLOEXEC = _O_NOINHERIT | _O_BINARY;
constexpr int O_NOCTTY = 0;
constexpr int O_NONBLOCK = 0;
// The temporary file of a save is created with O_EXCL, which fails on any name that is
// there already, a link among them.
constexpr int O_NOFOLLOW = 0;
// A Windows file has no mode bits for a replacement to keep.
static int fchmod(int, int) { return 0; }
static int fsync(int fd) { return _commit(fd); }
#endif

namespace {

QStringList fileFilters(const QString& kind) {
    // Qt's own file dialog matches these patterns without regard to case, so "*.DAT"
    // also lists "board.dat". "*" and not "*.*": on this platform a name need not
    // contain a dot.
    return {kind, QStringLiteral("All Files (*)")};
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString fileMessage(const char* action, const QString& path, const QString& reason) {
    return QStringLiteral("Cannot %1 \"%2\": %3.").arg(QLatin1String(action), path, reason);
}

// Why a path that exists cannot be used as a board or rule file; empty for a regular
// file. Devices are left to the caller: reading one follows the ordinary path.
QString notAFileReason(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return systemReason(EISDIR);
    if (S_ISFIFO(status.st_mode)) return QStringLiteral("It is a named pipe, not a file");
    if (S_ISSOCK(status.st_mode)) return QStringLiteral("It is a socket, not a file");
    return {};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; the result of close, which can report a write that failed late.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

RawFileRead failedRead(const char* action, const QString& path, const QString& reason) {
    RawFileRead result;
    result.outcome = RawFileRead::Outcome::Failed;
    result.error = fileMessage(action, path, reason);
    return result;
}

RawFileRead wrongLengthRead() {
    RawFileRead result;
    result.outcome = RawFileRead::Outcome::WrongLength;
    return result;
}

RawFileRead loadedRead(const QByteArray& bytes) {
    RawFileRead result;
    result.outcome = RawFileRead::Outcome::Loaded;
    result.bytes = bytes;
    return result;
}

}  // namespace

QStringList boardFileFilters() { return fileFilters(QStringLiteral("Data File (*.DAT)")); }
QStringList ruleFileFilters() { return fileFilters(QStringLiteral("Rule File (*.RUL)")); }
QStringList combinedFileFilters() { return fileFilters(QStringLiteral("Data and Rule File (*.CWM)")); }

namespace {

// Opens path for reading without ever blocking: a folder, pipe or socket is refused
// before and after the open. On success fills status with the opened file's.
RawFileRead openForReading(const QString& path, int& fd, struct stat& status) {
    const QByteArray nativePath = QFile::encodeName(path);

    // Opening a named pipe for reading waits for a writer and would hang the window, so
    // the kind of file is looked at before anything is opened.
    if (::stat(nativePath.constData(), &status) != 0) return failedRead("open", path, systemReason(errno));
    if (QString reason = notAFileReason(status); !reason.isEmpty()) return failedRead("open", path, reason);

    // O_NONBLOCK keeps a pipe put in the file's place since the look from blocking the
    // open; on a regular file it changes nothing.
    fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return failedRead("open", path, systemReason(errno));
    if (::fstat(fd, &status) != 0) return failedRead("read", path, systemReason(errno));
    if (QString reason = notAFileReason(status); !reason.isEmpty()) return failedRead("open", path, reason);
    return loadedRead({});
}

// Opens path as openForReading does and hands the open file and its status to read;
// the file is closed when the call returns, whatever the outcome.
template <class Read>
RawFileRead readOpenedFile(const QString& path, Read read) {
    int fd = -1;
    struct stat status {};
    RawFileRead opened = openForReading(path, fd, status);
    FileDescriptor file(fd);
    if (opened.outcome != RawFileRead::Outcome::Loaded) return opened;
    return read(file.get(), status);
}

// Reads exactly size bytes from the start of fd; a file that ends early fails the read.
RawFileRead readExactly(const QString& path, int fd, qint64 size) {
    QByteArray bytes(size, '\0');
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return failedRead("read", path, systemReason(errno));
        }
        if (got == 0)
            return failedRead("read", path, QStringLiteral("The file ended before all its bytes were read"));
        done += got;
    }
    return loadedRead(bytes);
}

// Reads at most maxSize bytes of fd; WrongLength when it holds more.
RawFileRead readUpTo(const QString& path, int fd, qint64 maxSize) {
    // A device reports no length of its own; reading one more byte than allowed tells a
    // file that is too large from one that fits, without reading the rest of it.
    const qint64 limit = maxSize + 1;
    QByteArray bytes;
    for (;;) {
        char chunk[4096];
        const qint64 room = limit - bytes.size();
        if (room <= 0) break;
        const ssize_t got = ::read(fd, chunk, size_t(qMin<qint64>(room, sizeof chunk)));
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN)  // a device with nothing to give now has nothing more
                break;
            return failedRead("read", path, systemReason(errno));
        }
        if (got == 0) break;
        bytes.append(chunk, got);
    }
    if (bytes.size() > maxSize) return wrongLengthRead();
    return loadedRead(bytes);
}

}  // namespace

namespace {

// Empty but in tests: see setLengthCheckedHook.
std::function<void(const QString&)> lengthCheckedHook;

}  // namespace

void setLengthCheckedHook(std::function<void(const QString& path)> hook) {
    lengthCheckedHook = std::move(hook);
}

RawFileRead readRawFile(const QString& path, qint64 expectedSize) {
    return readOpenedFile(path, [&](int fd, const struct stat& status) {
        // The length alone decides; a file of the wrong length is never read, however large.
        if (status.st_size != expectedSize) return wrongLengthRead();
        if (lengthCheckedHook) lengthCheckedHook(path);
        // The file may have changed since its length was taken: only a read of every byte
        // counts, and a file that ends early is refused, never padded.
        return readExactly(path, fd, expectedSize);
    });
}

RawFileRead readBoundedFile(const QString& path, qint64 maxSize) {
    return readOpenedFile(path, [&](int fd, const struct stat&) { return readUpTo(path, fd, maxSize); });
}

namespace {

// A save goes to a temporary file beside the target, which replaces the old file only
// once every byte is on disk. The temporary name is short and of its own: a name made
// from the target's, as QSaveFile makes it, is too long for the folder when the
// target's name is within a few bytes of the longest one allowed.
constexpr char TEMPORARY_PREFIX[] = ".cwm-save-";
constexpr int TEMPORARY_NAME_LETTERS = 8;
constexpr int TEMPORARY_NAME_TRIES = 100;
// A temporary file of that naming this much older than now was left by a save that
// never ended (the program was killed); a save in progress is never older than seconds.
constexpr qint64 STALE_TEMPORARY_SECONDS = 600;

constexpr char TEMPORARY_NAME_CHARS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QByteArray temporaryName(const QByteArray& folder) {
    QByteArray name = folder + '/' + TEMPORARY_PREFIX;
    for (int i = 0; i < TEMPORARY_NAME_LETTERS; ++i)
        name +=
            TEMPORARY_NAME_CHARS[QRandomGenerator::global()->bounded(int(sizeof TEMPORARY_NAME_CHARS - 1))];
    return name;
}

bool isTemporaryName(const QString& name) {
    const QString prefix = QString::fromLatin1(TEMPORARY_PREFIX);
    if (!name.startsWith(prefix) || name.size() != prefix.size() + TEMPORARY_NAME_LETTERS) return false;
    for (const QChar c : name.mid(prefix.size()))
        if (c.unicode() > 0x7F || std::strchr(TEMPORARY_NAME_CHARS, char(c.unicode())) == nullptr)
            return false;
    return true;
}

// Removes the temporary files of saves in folder that were killed before they ended.
void removeStaleTemporaryFiles(const QString& folder) {
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-STALE_TEMPORARY_SECONDS);
    const QFileInfoList found =
        QDir(folder).entryInfoList({QString::fromLatin1(TEMPORARY_PREFIX) + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : found)
        if (!info.isSymLink() && isTemporaryName(info.fileName()) &&
            info.lastModified().toUTC() < staleBefore)
            QFile::remove(info.filePath());
}

int createTemporaryFile(const QByteArray& folder, QByteArray& name) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        name = temporaryName(folder);
        // 0666 less the umask, as any new file of this process gets.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

#ifdef O_TMPFILE
// A file without a name in folder, where the file system offers one: a save killed
// before its file is complete leaves nothing behind. -1 where there is none.
int createUnnamedFile(const QByteArray& folder) {
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the complete unnamed file a temporary name, from which it replaces the target.
bool nameUnnamedFile(int fd, const QByteArray& folder, QByteArray& name) {
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        name = temporaryName(folder);
        if (::linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}
#endif

// Puts the temporary file in the place of target. POSIX rename replaces an existing
// target in one step; Windows' rename refuses one, and MoveFileEx replaces it.
int replaceFile(const QByteArray& temporary, const QByteArray& target) {
#ifdef Q_OS_WIN
    if (MoveFileExA(temporary.constData(), target.constData(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = EACCES;
    return -1;
#else
    return ::rename(temporary.constData(), target.constData());
#endif
}

bool writeAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += put;
    }
    return true;
}

// Gives fd the kept mode of the file it replaces, if any, and every byte, on disk; false
// with errno on failure.
bool fillFile(int fd, const QByteArray& bytes, const mode_t* keptMode) {
    if (keptMode != nullptr && ::fchmod(fd, *keptMode & 07777) != 0) return false;
    if (!writeAll(fd, bytes)) return false;
    // Not every file system can sync; one that can and fails has lost the bytes.
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// The file that a save to path replaces: a symbolic link keeps pointing where it did,
// and what it points to gets the new bytes.
QString savedFile(const QString& path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth) file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

}  // namespace

QString writeRawFile(const QString& path, const QByteArray& bytes) {
    const QString target = savedFile(path);
    const QByteArray nativeTarget = QFile::encodeName(target);

    // A rename would replace a folder, pipe or device of that name with a plain file.
    struct stat status {};
    const bool replacing = ::stat(nativeTarget.constData(), &status) == 0;
    if (replacing) {
        if (!S_ISREG(status.st_mode)) {
            QString reason = notAFileReason(status);
            if (reason.isEmpty()) reason = QStringLiteral("It is a device, not a file");
            return fileMessage("write", path, reason);
        }
        // A file that may not be written stays as it is, though its folder would let a
        // rename replace it. Its mode bits say so even to root, whom access lets write
        // anything.
        if (::access(nativeTarget.constData(), W_OK) != 0)
            return fileMessage("write", path, systemReason(errno));
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return fileMessage("write", path, systemReason(EACCES));
    } else if (errno != ENOENT) {
        return fileMessage("create", path, systemReason(errno));
    }

    const QString folder = QFileInfo(target).absolutePath();
    removeStaleTemporaryFiles(folder);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const mode_t* keptMode = replacing ? &status.st_mode : nullptr;
    QByteArray temporary;
#ifdef O_TMPFILE
    if (const int fd = createUnnamedFile(nativeFolder); fd >= 0) {
        FileDescriptor file(fd);
        if (!fillFile(fd, bytes, keptMode)) return fileMessage("write", path, systemReason(errno));
        if (nameUnnamedFile(fd, nativeFolder, temporary)) {
            if (file.close() != 0 || replaceFile(temporary, nativeTarget) != 0) {
                const int error = errno;
                ::unlink(temporary.constData());
                return fileMessage("write", path, systemReason(error));
            }
            return {};
        }
        // Without /proc/self/fd the unnamed file cannot be linked in: the save takes a
        // named temporary file instead.
    }
#endif
    const int fd = createTemporaryFile(nativeFolder, temporary);
    if (fd < 0) return fileMessage("create", path, systemReason(errno));
    FileDescriptor file(fd);
    auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return fileMessage("write", path, systemReason(error));
    };
    if (!fillFile(fd, bytes, keptMode)) return fail(errno);
    // Closed before it takes the target's place, which Windows allows only for a file that
    // nothing holds open.
    if (file.close() != 0) return fail(errno);
    if (replaceFile(temporary, nativeTarget) != 0) return fail(errno);
    return {};
}
