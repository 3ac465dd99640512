// The state file's sections in memory, written as one file through a serialised write chain,
// and opened with recovery from the previous complete save.
#pragma once

#include "state/storage_backend.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cellora {

class PlatformChannel;
class FolderLock;

// Another copy of the game holds the data folder; nothing was read or changed.
class StorageInUseError : public StorageError
{
public:
    using StorageError::StorageError;
};

// How opening treats a state file that cannot be read when its backup cannot be read either:
// Normal fails and changes nothing; SetDamagedAside moves both aside as ".corrupt-" files and
// opens empty. A readable file or backup opens as usual in both modes.
enum class StorageOpenMode { Normal, SetDamagedAside };

// The marker left in lastError when the state file was restored from its backup on opening.
struct StorageRecoveryWarning
{
    static constexpr char text[] = "The latest save was damaged. Your previous complete save was recovered.";
};

// lastError: nothing, the failure of the last write, or the recovery warning.
struct StorageLastError
{
    enum class Kind { None, WriteFailure, RecoveryWarning };

    Kind kind = Kind::None;
    QString message; // the failure's message, or the warning's text
    std::exception_ptr error; // the write failure itself

    bool isNone() const { return kind == Kind::None; }
    bool isWriteFailure() const { return kind == Kind::WriteFailure; }
    bool isRecoveryWarning() const { return kind == Kind::RecoveryWarning; }
};

class AppStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool writeFailed READ writeFailed NOTIFY lastErrorChanged)
    Q_PROPERTY(bool recovered READ recovered NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastErrorText READ lastErrorText NOTIFY lastErrorChanged)

public:
    static constexpr char stateKey[] = "state.json";

    // `sections`: section name to object; none when not given.
    explicit AppStorage(std::shared_ptr<StorageBackend> backend,
                        nlohmann::ordered_json sections = nlohmann::ordered_json::object(),
                        QObject *parent = nullptr);
    // Waits for a write in progress, so the file is never left to a dying process.
    ~AppStorage() override;

    // Locks the data folder for this process (StorageInUseError when another copy holds it; the
    // lock is the kernel's, on the folder itself, so it needs no write and ends with the process),
    // then reads "state.json" off the interface thread; a damaged file with a good backup is
    // restored from it (the damaged one kept as ".corrupt-N") and the storage opens with the
    // recovery warning, even when the disk refuses the restoring write, which then waits for the
    // next flush. The storage is created on the interface thread and holds the lock while it
    // lives.
    static QFuture<std::shared_ptr<AppStorage>> open(std::shared_ptr<FileStorageBackend> backend,
                                                     StorageOpenMode mode = StorageOpenMode::Normal);

    std::shared_ptr<StorageBackend> backend() const { return m_backend; }

    // A copy of the section, or nullopt when there is none.
    std::optional<nlohmann::ordered_json> section(const std::string &name) const;
    const nlohmann::ordered_json &sections() const { return m_sections; }

    // Replaces the section with a JSON copy of `object` (which must be a JSON object; throws
    // ArgumentError otherwise, before anything changes) and queues a flush whose failure only
    // shows in lastError.
    void update(const std::string &name, const nlohmann::ordered_json &object);
    // The same for a caller that keeps the section's encoding itself, so that a change costs
    // what changed: `text` must be object.dump() and `object` what parsing `text` gives back
    // (nothing the file cannot hold). Throws ArgumentError when `object` is not an object.
    void updateEncoded(const std::string &name, nlohmann::ordered_json object, std::string text);
    // The same with the new section made by `edit` from the one held (null when there is none),
    // so that unchanged parts can be moved rather than copied. `edit` must not throw.
    void updateEncoded(const std::string &name, const std::function<void(nlohmann::ordered_json &)> &edit,
                       std::string text);
    // The section's text as pieces, their join being what `text` is above: the storage joins
    // them on its own thread, and pieces that did not change are shared, never copied.
    using EncodedPieces = std::vector<std::shared_ptr<const std::string>>;
    void updateEncoded(const std::string &name, const std::function<void(nlohmann::ordered_json &)> &edit,
                       EncodedPieces pieces);

    // Queues one write step; the future completes when it has run and fails when its write
    // failed. A step writes the sections as they are when it runs, and nothing when the file
    // already holds the newest revision.
    QFuture<void> flush();
    // Flushes and waits for the write, running the event loop; for quitting, when nothing
    // else would notice a failure. A failed write is logged. Returns whether the file is current.
    bool flushBeforeExit();

    qint64 revision() const { return m_revision; }
    qint64 savedRevision() const { return m_savedRevision; }

    const StorageLastError &lastError() const { return m_lastError; }
    bool writeFailed() const { return m_lastError.isWriteFailure(); }
    bool recovered() const { return m_lastError.isRecoveryWarning(); }
    QString lastErrorText() const { return m_lastError.message; }

Q_SIGNALS:
    void lastErrorChanged();

private:
    void setLastError(StorageLastError error);
    void scheduleNextStep();
    void runNextStep();

    std::shared_ptr<StorageBackend> m_backend;
    nlohmann::ordered_json m_sections;
    // Compact JSON of each section, kept from update() so that a write only re-encodes what
    // changed; shared with the write under way, which joins them off this thread.
    std::map<std::string, EncodedPieces> m_encoded;
    StorageLastError m_lastError;
    qint64 m_revision = 0;
    qint64 m_savedRevision = 0;

    // Set when opening restored the backup but could not move the damaged file aside: the next
    // write does that first, so the damaged file never becomes the ".bak".
    bool m_setAsideBeforeWrite = false;
    std::shared_ptr<FolderLock> m_lock;

    std::deque<std::shared_ptr<QPromise<void>>> m_steps;
    bool m_stepRunning = false;
    bool m_stepScheduled = false;
    // One thread, so file work never overlaps and never blocks the interface thread.
    QThreadPool m_io;
};

// Asks the host for its data directory and opens the storage in its "cellora" folder. Fails
// with StateError "No application data directory" when the host gives no directory, or with
// the host's or the opening's error.
QFuture<std::shared_ptr<AppStorage>> openNativeStorage(PlatformChannel &host,
                                                      StorageOpenMode mode = StorageOpenMode::Normal);

} // namespace cellora
