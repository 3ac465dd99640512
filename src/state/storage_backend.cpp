#include "state/storage_backend.h"

#include "state/storage_key.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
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

void syncFolder(int folder, const QString &path)
{
    if (::fsync(folder) != 0 && errno != EINVAL)
        fail("flush", path, errno);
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
    Descriptor fd(::open(localPath(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("open", parent, errno);
    syncFolder(fd.get(), parent);
}

// Where a key's file lives: a descriptor of its folder, reached from the data folder one part at
// a time without following a link, and the file's own name in it. Everything done to the file
// goes through the descriptor, so a link planted anywhere on the way (or a folder swapped for one
// later) can never lead a read or a write out of the data folder.
struct Place
{
    Descriptor folder{-1};
    QByteArray name;
    QString path; // for messages
    QString folderPath;
};

// nullopt when a folder on the way is missing and `create` is false. A link on the way is damage
// and anything else in a folder's place a failure: nothing beyond either is read or written.
std::optional<Place> locate(const QString &base, const QString &key, bool create)
{
    if (create)
        createDirectories(base);
    Place place;
    place.path = base + QLatin1Char('/') + key;
    place.folderPath = base;
    place.folder = Descriptor(::open(localPath(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.get() < 0) {
        if (errno == ENOENT && !create)
            return std::nullopt;
        fail("open", base, errno);
    }
    const QStringList parts = key.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray part = QFile::encodeName(parts[i]);
        const QString partPath = place.folderPath + QLatin1Char('/') + parts[i];
        const auto openPart = [&] {
            return ::openat(place.folder.get(), part.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        };
        int next = openPart();
        if (next < 0 && errno == ENOENT) {
            if (!create)
                return std::nullopt;
            if (::mkdirat(place.folder.get(), part.constData(), 0755) != 0 && errno != EEXIST)
                fail("create", partPath, errno);
            syncFolder(place.folder.get(), place.folderPath);
            next = openPart();
        }
        if (next < 0) {
            const int error = errno;
            // O_DIRECTORY reports a link as "not a folder" on Linux: look at what is there.
            struct stat info
            {
            };
            if (error == ELOOP
                || (error == ENOTDIR && ::fstatat(place.folder.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK(info.st_mode)))
                damaged(partPath, "a link");
            fail("open", partPath, error); // a file in the folder's place, as ever, fails
        }
        place.folder = Descriptor(next);
        place.folderPath = partPath;
    }
    place.name = QFile::encodeName(parts.last());
    return place;
}

bool existsAt(int folder, const QByteArray &name)
{
    struct stat info
    {
    };
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The whole file, nullopt when it does not exist; any other failure throws. The file is opened
// without following a link and without waiting for a writer, so a link or a pipe planted at the
// path is refused at once instead of being read without end.
std::optional<QByteArray> readAt(int folder, const QByteArray &name, const QString &path)
{
    Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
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

// The first free name + ".corrupt-" + microseconds since the epoch in the folder.
QByteArray corruptName(int folder, const QByteArray &name)
{
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // Never replace an earlier damaged copy that happens to share the microsecond.
    QByteArray moved;
    do {
        moved = name + ".corrupt-" + QByteArray::number(micros++);
    } while (existsAt(folder, moved));
    return moved;
}

// The spare (the save before the backup), renamed to the temporary and opened for writing, or
// -1 when there is none to reuse. Writing over its blocks allocates nothing, and since the spare
// keeps the replaced backup's blocks named (see write), replacing the backup frees nothing: for a
// large file that is about a quarter of a save. A link, or a file with other names, is never
// written through; it is only removed.
int reuseSpare(int folder, const QByteArray &spare, const QByteArray &temporary)
{
    struct stat old
    {
    };
    if (::fstatat(folder, spare.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)
        || old.st_nlink != 1)
        return -1;
    if (::renameat(folder, spare.constData(), folder, temporary.constData()) != 0)
        return -1;
    const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened
    {
    };
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1
        && opened.st_dev == old.st_dev && opened.st_ino == old.st_ino)
        return fd;
    if (fd >= 0)
        ::close(fd);
    ::unlinkat(folder, temporary.constData(), 0);
    return -1;
}

void moveAside(const Place &place, const QByteArray &from, const QByteArray &to)
{
    if (::renameat(place.folder.get(), from.constData(), place.folder.get(), to.constData()) != 0)
        fail("move aside", place.folderPath + QLatin1Char('/') + QFile::decodeName(from), errno);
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
    const std::optional<Place> place = locate(m_directory, key, false);
    if (!place)
        return std::nullopt;
    if (auto bytes = readAt(place->folder.get(), place->name, place->path))
        return bytes;
    return readAt(place->folder.get(), place->name + ".bak", place->path + QStringLiteral(".bak"));
}

std::optional<QByteArray> FileStorageBackend::readBackup(const QString &key)
{
    checkKey(key);
    const std::optional<Place> place = locate(m_directory, key, false);
    if (!place)
        return std::nullopt;
    return readAt(place->folder.get(), place->name + ".bak", place->path + QStringLiteral(".bak"));
}

void FileStorageBackend::write(const QString &key, const QByteArray &bytes)
{
    checkKey(key);
    const Place place = *locate(m_directory, key, true);
    const int folder = place.folder.get();
    const QByteArray target = place.name;
    const QByteArray temporary = target + ".tmp";
    const QByteArray backup = target + ".bak";
    const QByteArray spare = target + ".spare";
    const QString temporaryPath = place.path + QStringLiteral(".tmp");

    {
        // A leftover temporary may be a link or a hard link to a file elsewhere: it is removed,
        // never opened, and the new one is created exclusively.
        if (::unlinkat(folder, temporary.constData(), 0) != 0 && errno != ENOENT)
            fail("remove", temporaryPath, errno);
        Descriptor fd(reuseSpare(folder, spare, temporary));
        const bool reused = fd.get() >= 0;
        if (!reused)
            fd = Descriptor(::openat(folder, temporary.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.get() < 0)
            fail("create", temporaryPath, errno);
        try {
            writeAll(fd.get(), bytes, temporaryPath);
            if (reused && ::ftruncate(fd.get(), bytes.size()) != 0)
                fail("write", temporaryPath, errno);
            if (::fsync(fd.get()) != 0)
                fail("flush", temporaryPath, errno);
            if (fd.release() != 0)
                fail("close", temporaryPath, errno);
        } catch (...) {
            ::unlinkat(folder, temporary.constData(), 0);
            throw;
        }
    }

    struct stat current
    {
    };
    if (::fstatat(folder, target.constData(), &current, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(current.st_mode)) {
            // The spare becomes a second name of the backup, so that the rename below leaves
            // the backup's blocks to the next save instead of freeing them. Only a speed-up:
            // whatever fails here is left alone.
            ::unlinkat(folder, spare.constData(), 0);
            struct stat previous
            {
            };
            if (::fstatat(folder, backup.constData(), &previous, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(previous.st_mode) && previous.st_nlink == 1)
                ::linkat(folder, backup.constData(), folder, spare.constData(), 0);
            // rename() replaces an existing ".bak" in one step, so a complete backup exists
            // throughout.
            if (::renameat(folder, target.constData(), folder, backup.constData()) != 0)
                fail("back up", place.path, errno);
        } else {
            // Not something a save wrote: kept for inspection, and the backup stays as it is.
            moveAside(place, target, corruptName(folder, target));
        }
    } else if (errno != ENOENT) {
        fail("inspect", place.path, errno);
    }
    if (::renameat(folder, temporary.constData(), folder, target.constData()) != 0)
        fail("replace", place.path, errno);
    syncFolder(folder, place.folderPath);
}

std::optional<QString> FileStorageBackend::preserveCorruptPrimary(const QString &key)
{
    checkKey(key);
    const std::optional<Place> place = locate(m_directory, key, false);
    if (!place || !existsAt(place->folder.get(), place->name))
        return std::nullopt;
    const QByteArray moved = corruptName(place->folder.get(), place->name);
    moveAside(*place, place->name, moved);
    syncFolder(place->folder.get(), place->folderPath);
    return key + QFile::decodeName(moved.mid(place->name.size()));
}

void FileStorageBackend::setAsideWithBackup(const QString &key)
{
    checkKey(key);
    const std::optional<Place> place = locate(m_directory, key, false);
    if (!place)
        return;
    bool moved = false;
    for (const QByteArray &name : {place->name, place->name + ".bak"}) {
        if (existsAt(place->folder.get(), name)) {
            moveAside(*place, name, corruptName(place->folder.get(), place->name));
            moved = true;
        }
    }
    if (moved)
        syncFolder(place->folder.get(), place->folderPath);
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
