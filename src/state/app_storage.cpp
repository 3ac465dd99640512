#include "state/app_storage.h"

#include "common/errors.h"
#include "common/run_on.h"
#include "platform/platform_channel.h"
#include "state/state_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cellora {

// Holds the data folder's lock while it lives.
class FolderLock
{
public:
    explicit FolderLock(int fd) : m_fd(fd) { }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

namespace {

using Json = nlohmann::ordered_json;

QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown storage failure");
    }
}

struct OpenedState
{
    Json sections = Json::object();
    bool recovered = false;
    // The backup was decoded but could not be written back (or the damaged file not moved
    // aside): the storage opens with the backup's contents and the next flush writes them.
    bool writeBackPending = false;
    bool setAsidePending = false;
    std::shared_ptr<FolderLock> lock;
};

Json decode(const QByteArray &bytes)
{
    return decodeStateFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// One copy of the game per data folder: two would interleave their saves of the same files.
// The lock is taken on a descriptor of the folder itself, so it needs nothing written (a full or
// read-only disk locks like any other) and the kernel lets it go when the process ends, however it
// ends. A "cellora.lock" file left by earlier versions means nothing and is left alone.
std::shared_ptr<FolderLock> lockFolder(const FileStorageBackend &backend)
{
    const QString directory = backend.directory();
    try {
        backend.createDirectory();
    } catch (const StorageError &) {
        // Reported by the first write; a folder that cannot be made holds no save to share.
    }
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return nullptr;
        throw StorageError(QStringLiteral("Could not open %1: %2")
                               .arg(directory, QString::fromLocal8Bit(std::strerror(errno)))
                               .toStdString());
    }
    auto lock = std::make_shared<FolderLock>(fd);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            throw StorageInUseError("The data folder is in use by another copy of the game");
        // A file system without locks must not keep the child from the game.
        qWarning("cellora: could not lock %s: %s", qPrintable(directory), std::strerror(errno));
        break;
    }
    return lock;
}

OpenedState openState(FileStorageBackend &backend, StorageOpenMode mode)
{
    OpenedState opened;
    opened.lock = lockFolder(backend);
    const QString key = QString::fromLatin1(AppStorage::stateKey);
    std::exception_ptr damage;
    try {
        // A read failure (the file exists but cannot be read) is not damage: it fails at once.
        // A link, a pipe or an oversized file is.
        std::optional<QByteArray> bytes = backend.read(key);
        if (!bytes)
            return opened;
        opened.sections = decode(*bytes);
        return opened;
    } catch (const StoredFileDamaged &) {
        damage = std::current_exception();
    } catch (const StorageError &) {
        throw;
    } catch (...) {
        damage = std::current_exception();
    }

    try {
        std::optional<QByteArray> backup = backend.readBackup(key);
        if (!backup)
            std::rethrow_exception(damage);
        opened.sections = decode(*backup);
        opened.recovered = true;
        // Moving the damaged file aside and writing the backup back only make the folder tidy
        // again; a full or read-only disk must not keep the child from the recovered save.
        try {
            backend.preserveCorruptPrimary(key);
        } catch (const StorageError &) {
            opened.setAsidePending = true;
            opened.writeBackPending = true;
            return opened;
        }
        try {
            backend.write(key, *backup);
        } catch (const StorageError &) {
            opened.writeBackPending = true;
        }
        return opened;
    } catch (const StorageInUseError &) {
        throw;
    } catch (...) {
        if (mode != StorageOpenMode::SetDamagedAside)
            throw;
        backend.setAsideWithBackup(key);
        opened.sections = Json::object();
        opened.recovered = false;
        return opened;
    }
}

} // namespace

AppStorage::AppStorage(std::shared_ptr<StorageBackend> backend, nlohmann::ordered_json sections,
                       QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_sections(std::move(sections))
{
    if (!m_sections.is_object())
        m_sections = Json::object();
    m_io.setMaxThreadCount(1);
}

AppStorage::~AppStorage()
{
    m_io.waitForDone();
}

QFuture<std::shared_ptr<AppStorage>> AppStorage::open(std::shared_ptr<FileStorageBackend> backend,
                                                      StorageOpenMode mode)
{
    QFuture<OpenedState> opened = runOn<OpenedState>(QThreadPool::globalInstance(),
                                                     [backend, mode] { return openState(*backend, mode); });
    return thenOn(QCoreApplication::instance(), opened, [backend](QFuture<OpenedState> done) {
        // Taken, not copied: a copy of the sections would double the peak memory of opening.
        OpenedState state = done.takeResult();
        auto storage = std::make_shared<AppStorage>(backend, std::move(state.sections));
        storage->m_lock = std::move(state.lock);
        if (state.writeBackPending) {
            storage->m_revision = 1;
            storage->m_setAsideBeforeWrite = state.setAsidePending;
        }
        if (state.recovered)
            storage->setLastError({StorageLastError::Kind::RecoveryWarning,
                                   QString::fromUtf8(StorageRecoveryWarning::text), nullptr});
        return storage;
    });
}

std::optional<nlohmann::ordered_json> AppStorage::section(const std::string &name) const
{
    const auto it = m_sections.find(name);
    if (it == m_sections.end())
        return std::nullopt;
    return *it;
}

void AppStorage::update(const std::string &name, const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        throw ArgumentError("Storage sections must be JSON objects");
    // The round trip keeps only what the file can hold (a NaN becomes null, for example), so the
    // memory never differs from what the next open reads back.
    std::string text = object.dump();
    Json copy = Json::parse(text);
    updateEncoded(name, std::move(copy), std::move(text));
}

void AppStorage::updateEncoded(const std::string &name, nlohmann::ordered_json object, std::string text)
{
    if (!object.is_object())
        throw ArgumentError("Storage sections must be JSON objects");
    updateEncoded(name, [&object](Json &section) { section = std::move(object); }, std::move(text));
}

void AppStorage::updateEncoded(const std::string &name, const std::function<void(nlohmann::ordered_json &)> &edit,
                               std::string text)
{
    updateEncoded(name, edit, EncodedPieces {std::make_shared<const std::string>(std::move(text))});
}

void AppStorage::updateEncoded(const std::string &name, const std::function<void(nlohmann::ordered_json &)> &edit,
                               EncodedPieces pieces)
{
    edit(m_sections[name]);
    m_encoded[name] = std::move(pieces);
    ++m_revision;
    flush().onFailed([] {});
}

QFuture<void> AppStorage::flush()
{
    auto step = std::make_shared<QPromise<void>>();
    step->start();
    QFuture<void> done = step->future();
    m_steps.push_back(std::move(step));
    scheduleNextStep();
    return done;
}

// Steps start from the event loop, never inside flush(): a burst of updates made in one go
// is written once, by the first step, with the newest sections.
void AppStorage::scheduleNextStep()
{
    if (m_stepRunning || m_stepScheduled || m_steps.empty())
        return;
    m_stepScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_stepScheduled = false;
            runNextStep();
        },
        Qt::QueuedConnection);
}

void AppStorage::runNextStep()
{
    while (!m_stepRunning && !m_steps.empty()) {
        std::shared_ptr<QPromise<void>> step = std::move(m_steps.front());
        m_steps.pop_front();
        const qint64 taken = m_revision;
        if (taken == m_savedRevision) {
            step->finish();
            continue;
        }

        // The sections' texts are joined into the file on the storage's thread: on this one a
        // write costs only the encoding of what changed.
        std::vector<std::pair<std::string, EncodedPieces>> parts;
        try {
            parts.reserve(m_sections.size());
            for (const auto &[name, section] : m_sections.items()) {
                auto encoded = m_encoded.find(name);
                if (encoded == m_encoded.end())
                    encoded = m_encoded.emplace(name, EncodedPieces {std::make_shared<const std::string>(section.dump())})
                                  .first;
                parts.emplace_back(name, encoded->second);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            setLastError({StorageLastError::Kind::WriteFailure, messageOf(error), error});
            step->setException(error);
            step->finish();
            continue;
        }

        m_stepRunning = true;
        const bool setAside = m_setAsideBeforeWrite;
        QFuture<void> written = runOn<void>(&m_io, [backend = m_backend, parts = std::move(parts), setAside] {
            std::vector<std::pair<std::string, std::vector<std::string_view>>> texts;
            texts.reserve(parts.size());
            for (const auto &[name, pieces] : parts) {
                std::vector<std::string_view> views;
                views.reserve(pieces.size());
                for (const auto &piece : pieces)
                    views.emplace_back(*piece);
                texts.emplace_back(name, std::move(views));
            }
            const QByteArray bytes = QByteArray::fromStdString(encodeStateFileFromPieces(texts));
            const QString key = QString::fromLatin1(stateKey);
            if (setAside)
                static_cast<FileStorageBackend &>(*backend).preserveCorruptPrimary(key);
            backend->write(key, bytes);
        });
        whenFinished(written, this, [this, step, taken, setAside](QFuture<void> result) {
            try {
                result.waitForFinished();
                if (setAside)
                    m_setAsideBeforeWrite = false;
                m_savedRevision = taken;
                setLastError({});
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                setLastError({StorageLastError::Kind::WriteFailure, messageOf(error), error});
                step->setException(error);
            }
            step->finish();
            m_stepRunning = false;
            runNextStep();
        });
    }
}

bool AppStorage::flushBeforeExit()
{
    // Waiting runs the event loop (another frame, whatever else is queued); a file that already
    // holds the newest revision needs none of it.
    if (m_revision == m_savedRevision)
        return true;
    QFuture<void> done = flush();
    if (!done.isFinished()) {
        QEventLoop loop;
        done.then(&loop, [&loop] { loop.quit(); }).onFailed(&loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    try {
        done.waitForFinished();
        return true;
    } catch (const std::exception &error) {
        qWarning("cellora: the last save before quitting failed: %s", error.what());
    } catch (...) {
        qWarning("cellora: the last save before quitting failed");
    }
    return false;
}

void AppStorage::setLastError(StorageLastError error)
{
    const bool changed = error.kind != m_lastError.kind || error.message != m_lastError.message;
    m_lastError = std::move(error);
    if (changed)
        Q_EMIT lastErrorChanged();
}

QFuture<std::shared_ptr<AppStorage>> openNativeStorage(PlatformChannel &host, StorageOpenMode mode)
{
    return thenOn(QCoreApplication::instance(), host.invoke(QString::fromLatin1(platform::dataDirectory)),
              [mode](const QVariant &answer) {
                  const QString directory
                      = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
                  if (directory.isEmpty())
                      throw StateError("No application data directory");
                  const QString absolute = QFileInfo(directory).absoluteFilePath();
                  return AppStorage::open(
                      std::make_shared<FileStorageBackend>(absolute + QStringLiteral("/cellora")), mode);
              })
        .unwrap();
}

} // namespace cellora
