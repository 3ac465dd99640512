#include "state/storage_backend.h"

#include "state/storage_key.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellora {

namespace {

void checkKey(const QString &key)
{
    validateStorageKey(key.toStdString());
}

[[noreturn]] void fail(const char *what, const QString &path, int error)
{
    throw StorageError(QStringLiteral("Could not %1 %2: %3")
                           .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)))
                           .toStdString());
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    // Closing can report a late write error, so callers that wrote check it.
    int release()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

QByteArray localPath(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void damaged(const QString &path, const char *why)
{
    throw StoredFileDamaged(QStringLiteral("Damaged %1: %2").arg(path, QLatin1String(why)).toStdString());
}

// The whole file, nullopt when it does not exist; any other failure throws. The file is opened
// without following a link and without waiting for a writer, so a link or a pipe planted at the
// path is refused at once instead of being read without end.
std::optional<QByteArray> readFile(const QString &path)
{
    Descriptor fd(::open(localPath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            damaged(path, "a link");
        if (errno == ENXIO)
            damaged(path, "not a regular file");
        fail("open", path, errno);
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        fail("inspect", path, errno);
    if (!S_ISREG(info.st_mode))
        damaged(path, "not a regular file");
    if (info.st_size > kMaxStoredFileBytes)
        damaged(path, "too large");
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("read", path, errno);
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + n > kMaxStoredFileBytes)
            damaged(path, "too large");
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

bool exists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(localPath(path).constData(), &info) == 0;
}

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        data += n;
        left -= n;
    }
}

void syncDirectory(const QString &directory)
{
    Descriptor fd(::open(localPath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("open", directory, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        fail("flush", directory, errno);
}

// Creates the folder and its missing ancestors, flushing each new folder's parent, so that a
// folder made by the first save survives a power cut together with the file saved into it.
void createDirectories(const QString &directory)
{
    struct stat info
    {
    };
    if (::stat(localPath(directory).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            fail("create", directory, ENOTDIR);
        return;
    }
    const QString parent = QFileInfo(directory).absolutePath();
    if (parent != directory)
        createDirectories(parent);
    if (::mkdir(localPath(directory).constData(), 0755) != 0 && errno != EEXIST)
        fail("create", directory, errno);
    syncDirectory(parent);
}

// The first free name key + ".corrupt-" + microseconds since the epoch.
QString corruptName(const QString &path)
{
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // Never replace an earlier damaged copy that happens to share the microsecond.
    QString name;
    do {
        name = path + QStringLiteral(".corrupt-") + QString::number(micros++);
    } while (exists(name));
    return name;
}

// The spare (the save before the backup), renamed to the temporary and opened for writing, or
// -1 when there is none to reuse. Writing over its blocks allocates nothing, and since the spare
// keeps the replaced backup's blocks named (see write), replacing the backup frees nothing: for a
// large file that is about a quarter of a save. A link, or a file with other names, is never
// written through; it is only removed.
int reuseSpare(const QString &spare, const QString &temporary)
{
    struct stat old
    {
    };
    if (::lstat(localPath(spare).constData(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1)
        return -1;
    if (::rename(localPath(spare).constData(), localPath(temporary).constData()) != 0)
        return -1;
    const int fd = ::open(localPath(temporary).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened
    {
    };
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1
        && opened.st_dev == old.st_dev && opened.st_ino == old.st_ino)
        return fd;
    if (fd >= 0)
        ::close(fd);
    ::unlink(localPath(temporary).constData());
    return -1;
}

void moveAside(const QString &from, const QString &to)
{
    if (::rename(localPath(from).constData(), localPath(to).constData()) != 0)
        fail("move aside", from, errno);
}

} // namespace

FileStorageBackend::FileStorageBackend(const QString &directory) : m_directory(QDir::cleanPath(directory)) { }

QString FileStorageBackend::pathOf(const QString &key) const
{
    return m_directory + QLatin1Char('/') + key;
}

void FileStorageBackend::createDirectory() const
{
    createDirectories(m_directory);
}

std::optional<QByteArray> FileStorageBackend::read(const QString &key)
{
    checkKey(key);
    const QString path = pathOf(key);
    if (auto bytes = readFile(path))
        return bytes;
    return readFile(path + QStringLiteral(".bak"));
}

std::optional<QByteArray> FileStorageBackend::readBackup(const QString &key)
{
    checkKey(key);
    return readFile(pathOf(key) + QStringLiteral(".bak"));
}

void FileStorageBackend::write(const QString &key, const QByteArray &bytes)
{
    checkKey(key);
    const QString target = pathOf(key);
    const QString temporary = target + QStringLiteral(".tmp");
    const QString backup = target + QStringLiteral(".bak");
    const QString spare = target + QStringLiteral(".spare");
    const QString parent = QFileInfo(target).absolutePath();
    createDirectories(parent);

    {
        // A leftover temporary may be a link or a hard link to a file elsewhere: it is removed,
        // never opened, and the new one is created exclusively.
        if (::unlink(localPath(temporary).constData()) != 0 && errno != ENOENT)
            fail("remove", temporary, errno);
        Descriptor fd(reuseSpare(spare, temporary));
        const bool reused = fd.get() >= 0;
        if (!reused)
            fd = Descriptor(::open(localPath(temporary).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.get() < 0)
            fail("create", temporary, errno);
        try {
            writeAll(fd.get(), bytes, temporary);
            if (reused && ::ftruncate(fd.get(), bytes.size()) != 0)
                fail("write", temporary, errno);
            if (::fsync(fd.get()) != 0)
                fail("flush", temporary, errno);
            if (fd.release() != 0)
                fail("close", temporary, errno);
        } catch (...) {
            ::unlink(localPath(temporary).constData());
            throw;
        }
    }

    struct stat current
    {
    };
    if (::lstat(localPath(target).constData(), &current) == 0) {
        if (S_ISREG(current.st_mode)) {
            // The spare becomes a second name of the backup, so that the rename below leaves
            // the backup's blocks to the next save instead of freeing them. Only a speed-up:
            // whatever fails here is left alone.
            ::unlink(localPath(spare).constData());
            struct stat previous
            {
            };
            if (::lstat(localPath(backup).constData(), &previous) == 0 && S_ISREG(previous.st_mode)
                && previous.st_nlink == 1)
                ::link(localPath(backup).constData(), localPath(spare).constData());
            // rename() replaces an existing ".bak" in one step, so a complete backup exists
            // throughout.
            if (::rename(localPath(target).constData(), localPath(backup).constData()) != 0)
                fail("back up", target, errno);
        } else {
            // Not something a save wrote: kept for inspection, and the backup stays as it is.
            moveAside(target, corruptName(target));
        }
    } else if (errno != ENOENT) {
        fail("inspect", target, errno);
    }
    if (::rename(localPath(temporary).constData(), localPath(target).constData()) != 0)
        fail("replace", target, errno);
    syncDirectory(parent);
}

std::optional<QString> FileStorageBackend::preserveCorruptPrimary(const QString &key)
{
    checkKey(key);
    const QString target = pathOf(key);
    if (!exists(target))
        return std::nullopt;
    const QString moved = corruptName(target);
    moveAside(target, moved);
    syncDirectory(QFileInfo(target).absolutePath());
    return key + moved.mid(target.size());
}

void FileStorageBackend::setAsideWithBackup(const QString &key)
{
    checkKey(key);
    const QString target = pathOf(key);
    bool moved = false;
    for (const QString &path : {target, target + QStringLiteral(".bak")}) {
        if (exists(path)) {
            moveAside(path, corruptName(target));
            moved = true;
        }
    }
    if (moved)
        syncDirectory(QFileInfo(target).absolutePath());
}

std::optional<QByteArray> MemoryStorageBackend::read(const QString &key)
{
    checkKey(key);
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find(key);
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

void MemoryStorageBackend::write(const QString &key, const QByteArray &bytes)
{
    checkKey(key);
    std::lock_guard lock(m_mutex);
    m_files[key] = bytes;
}

} // namespace cellora
