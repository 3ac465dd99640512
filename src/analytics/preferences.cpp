/*
 * Keeps the counting choice in memory or in one file, behind the same two calls that return
 * futures. The file store runs each read and save as a job on its own one-thread queue, so a read
 * queued after a save sees that save's result. The jobs call the two file helpers and throw on
 * failure, and they carry copies of the paths and bytes instead of using the store object.
 */
#include "analytics/preferences.h"

#include "common/errors.h"
#include "common/run_on.h"
#include "platform/platform_channel.h"
#include "state/storage_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellora {

namespace {

[[noreturn]] void fail(const char *what, const QString &path)
{
    throw StorageError(QStringLiteral("Could not %1 %2: %3")
                           .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)))
                           .toStdString());
}

// Closes the descriptor when the scope ends, also when an exception leaves it. A negative number,
// from a failed open, is left alone. Copying one would close the same number twice.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The choice file alone. A missing file, or one too large to be a choice, is no consent;
// nothing else is ever read in its place, so deleting the file is always enough to switch
// counting off.
AnalyticsChoice readChoiceFile(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_NONBLOCK
    // keeps the open from hanging on a FIFO that has no writer, so the file type check below gets
    // its turn.
    Fd file {::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return {};
        fail("open", path);
    }
    struct stat info
    {
    };
    // Asks about the open descriptor, not the path, so the check covers the very file that is read
    // afterwards.
    if (::fstat(file.fd, &info) != 0)
        fail("inspect", path);
    if (!S_ISREG(info.st_mode))
        throw StoredFileDamaged(QStringLiteral("Damaged %1: not a regular file").arg(path).toStdString());
    QByteArray bytes;
    char buffer[1024];
    while (true) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("read", path);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(n));
        // Tested after each chunk, so memory stays bounded however big the file is: with full
        // chunks of 1024 bytes, reading ends at 5120.
        if (static_cast<std::size_t>(bytes.size()) > kAnalyticsChoiceMaxBytes)
            return {};
    }
    return decodeAnalyticsChoice(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Replaces the choice file through a flushed temporary and one rename, keeping no copy of the
// earlier choice: a backup beside it could bring consent back after the file was deleted. A
// backup that an earlier version of the game left there is removed for the same reason.
void writeChoiceFile(const QString &directory, const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(directory))
        throw StorageError(QStringLiteral("Could not create %1").arg(directory).toStdString());
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray localTemporary = QFile::encodeName(temporary);
    // O_EXCL below refuses an existing name, so a temporary left by an interrupted save has to go
    // first. Finding none is the normal case.
    if (::unlink(localTemporary.constData()) != 0 && errno != ENOENT)
        fail("remove", temporary);
    {
        // The inner block closes the temporary before the rename.
        Fd file {::open(localTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)};
        if (file.fd < 0)
            fail("create", temporary);
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(file.fd, data, static_cast<std::size_t>(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ::unlink(localTemporary.constData());
                fail("write", temporary);
            }
            // A write may take fewer bytes than asked for, so the loop goes on from where it
            // stopped.
            data += n;
            left -= n;
        }
        // Flushed before the rename; otherwise a crash could leave the final name on a file whose
        // contents never reached the disk.
        if (::fsync(file.fd) != 0) {
            ::unlink(localTemporary.constData());
            fail("flush", temporary);
        }
    }
    if (::rename(localTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(localTemporary.constData());
        fail("replace", path);
    }
    const QString backup = path + QStringLiteral(".bak");
    // Runs after the rename, so a failure here is reported although the new choice is already in
    // place.
    if (::unlink(QFile::encodeName(backup).constData()) != 0 && errno != ENOENT)
        fail("remove", backup);
    // Flushing the folder makes the rename itself last through a crash. This is best effort: the
    // new file is already in place, so a failure is not reported.
    Fd folder {::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0)
        ::fsync(folder.fd);
}

} // namespace

QFuture<AnalyticsChoice> MemoryAnalyticsPreferences::read()
{
    std::lock_guard lock(m_mutex);
    return QtFuture::makeReadyFuture(m_choice);
}

QFuture<void> MemoryAnalyticsPreferences::save(const AnalyticsChoice &choice)
{
    std::lock_guard lock(m_mutex);
    // Without consent the day is dropped too, just as the encoded file does.
    m_choice = choice.consent ? choice : AnalyticsChoice {};
    return QtFuture::makeReadyFuture();
}

FileAnalyticsPreferences::FileAnalyticsPreferences(const QString &directory) : m_directory(directory)
{
    m_queue.setMaxThreadCount(1);
}

QString FileAnalyticsPreferences::pathOf() const
{
    return m_directory + QLatin1Char('/') + QLatin1String(fileName);
}

FileAnalyticsPreferences::~FileAnalyticsPreferences()
{
    // Blocks until the queued jobs have run, so a save made just before destruction is still
    // carried out.
    m_queue.waitForDone();
}

QFuture<AnalyticsChoice> FileAnalyticsPreferences::read()
{
    return runOn<AnalyticsChoice>(&m_queue, [path = pathOf()] { return readChoiceFile(path); });
}

QFuture<void> FileAnalyticsPreferences::save(const AnalyticsChoice &choice)
{
    // Encoded on the caller's thread, so the job owns finished bytes and does not depend on the
    // caller's object.
    const QByteArray bytes = QByteArray::fromStdString(encodeAnalyticsChoice(choice));
    return runOn<void>(&m_queue, [directory = m_directory, path = pathOf(), bytes] {
        writeChoiceFile(directory, path, bytes);
    });
}

QFuture<std::shared_ptr<AnalyticsPreferences>> fileAnalyticsPreferences(PlatformChannel &host)
{
    return thenOn(QCoreApplication::instance(), host.invoke(QString::fromLatin1(platform::analyticsDirectory)),
                  [](const QVariant &answer) -> std::shared_ptr<AnalyticsPreferences> {
            // An answer of another type is not converted; it counts as no folder, like an empty
            // string.
            const QString directory = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
            if (directory.isEmpty())
                throw StateError("Analytics preference directory unavailable");
            // Made absolute once, so a later change of working directory does not move the store.
            return std::make_shared<FileAnalyticsPreferences>(QFileInfo(directory).absoluteFilePath());
        });
}

} // namespace cellora
