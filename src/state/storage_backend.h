// Byte stores addressed by storage keys: the data directory on disk (with crash-safe writes and a
// backup of the previous content) and an in-memory store for tests and the start-up default.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace cellora {

// A read or write that the file system refused; the message names the key and the reason.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What is stored under a key is not something the game could have written: not a regular file
// (a link, a pipe, a device, a folder) or larger than any file the game writes. Readers treat it
// as damaged content, not as a failing disk.
class StoredFileDamaged : public StorageError
{
public:
    using StorageError::StorageError;
};

// The largest file the data directory is read back from. A real state file stays far below it
// (a finished picture's record takes a few hundred bytes, a half-painted 512 x 512 one well under
// a megabyte); anything larger is damage, and refusing it before reading keeps a hostile file from
// exhausting memory.
inline constexpr qint64 kMaxStoredFileBytes = qint64(64) * 1024 * 1024;

// Every operation checks its key with validateStorageKey before anything else and is safe to
// call from any thread. Operations block: callers run them off the interface thread.
class StorageBackend
{
public:
    virtual ~StorageBackend() = default;
    // The stored bytes, or nullopt when nothing is stored under the key.
    virtual std::optional<QByteArray> read(const QString &key) = 0;
    virtual void write(const QString &key, const QByteArray &bytes) = 0;
};

class FileStorageBackend final : public StorageBackend
{
public:
    // `directory` must be absolute; it is created by the first write.
    explicit FileStorageBackend(const QString &directory);

    QString directory() const { return m_directory; }
    // Creates the directory with its missing ancestors, each flushed into its parent so that it
    // survives a power cut. Writes do this themselves.
    void createDirectory() const;
    QString pathOf(const QString &key) const;

    // Every key is resolved beneath the directory one folder at a time, and no link is followed
    // anywhere on the way: a link in place of a folder throws StoredFileDamaged, anything else
    // there StorageError, and nothing beyond it is read or written.

    // The file, or when it is missing its ".bak" (a write interrupted between its renames).
    // A ".tmp" is never read. Anything but a regular file of at most kMaxStoredFileBytes throws
    // StoredFileDamaged.
    std::optional<QByteArray> read(const QString &key) override;
    // Writes a freshly created key.tmp and flushes it to the disk, moves the current file to
    // key.bak, renames key.tmp into place and flushes the directory. At every moment either the
    // file or its ".bak" holds a complete earlier content. Something other than a regular file
    // at the key is moved aside as a ".corrupt-" file, never over the ".bak".
    void write(const QString &key, const QByteArray &bytes) override;
    std::optional<QByteArray> readBackup(const QString &key);
    // Moves the file aside as key + ".corrupt-" + microseconds since the epoch. Returns that
    // key, or nullopt when there was no file.
    std::optional<QString> preserveCorruptPrimary(const QString &key);
    // Moves the file and its ".bak" aside as ".corrupt-" files, when they exist: the way out
    // when neither can be read. Nothing is deleted.
    void setAsideWithBackup(const QString &key);

private:
    QString m_directory;
};

class MemoryStorageBackend final : public StorageBackend
{
public:
    std::optional<QByteArray> read(const QString &key) override;
    void write(const QString &key, const QByteArray &bytes) override;

private:
    std::mutex m_mutex;
    std::map<QString, QByteArray> m_files;
};

} // namespace cellora
