/*
 * Drives the opening of the saved state as a small state machine and builds the service scope from
 * the storage it yields. The constructor, retry() and setDamagedAside() all go through open(),
 * whose continuations end in Open, InUse or Failed. Opening again is possible only from Failed,
 * and quitRequested() comes only from InUse.
 */
#include "app/storage_bootstrap.h"
#include "common/run_on.h"

#include "app/app_locale.h"
#include "platform/platform_channel.h"

namespace cellora {

StorageBootstrap::StorageBootstrap(Opener opener, AppLocale &locale, AppScope::Options options,
                                   QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_locale(locale), m_options(std::move(options))
{
    open(StorageOpenMode::Normal);
}

StorageBootstrap::~StorageBootstrap()
{
    // Releases whoever still waits for firstAttempt() if the gate goes while the storage is
    // opening.
    m_firstAttempt.finish();
}

StorageBootstrap::Opener StorageBootstrap::nativeOpener(PlatformChannel &host)
{
    // Captures the host by reference, and m_opener keeps the function for retries, so the host has
    // to outlive the gate.
    return [&host](StorageOpenMode mode) { return openNativeStorage(host, mode); };
}

void StorageBootstrap::retry()
{
    if (m_status == Status::Failed)
        open(StorageOpenMode::Normal);
}

void StorageBootstrap::setDamagedAside()
{
    if (m_status == Status::Failed)
        open(StorageOpenMode::SetDamagedAside);
}

void StorageBootstrap::quit()
{
    if (m_status == Status::InUse)
        Q_EMIT quitRequested();
}

void StorageBootstrap::startAfterFirstFrame()
{
    if (m_firstFrameDrawn)
        return;
    // The frame and the scope can come in either order. If the scope is not there yet, this flag
    // makes open() pass the call on once it is.
    m_firstFrameDrawn = true;
    if (m_scope)
        m_scope->startAfterFirstFrame();
}

void StorageBootstrap::open(StorageOpenMode mode)
{
    // Sends no signal from the constructor, where the status is Opening already. After a failure
    // it leaves Failed, so a second retry() during the attempt does nothing.
    setStatus(Status::Opening);
    // An answer that arrives after the gate has moved on belongs to an older attempt.
    const int attempt = ++m_attempt;
    // Only the end of the first attempt counts; a retry ends no start-up job.
    const auto settle = [this] { m_firstAttempt.finish(); };
    thenOn(this, m_opener(mode),
              [this, attempt, settle](std::shared_ptr<AppStorage> storage) {
                  if (attempt != m_attempt)
                      return;
                  if (storage->recovered())
                      qWarning("cellora: %s", qPrintable(storage->lastErrorText()));
                  m_failure.clear();
                  m_scope = std::make_unique<AppScope>(std::move(storage), m_locale, m_options);
                  if (m_firstFrameDrawn)
                      m_scope->startAfterFirstFrame();
                  // The scope property is notified by statusChanged, so m_scope has to be set
                  // first. settle() comes last because those waiting for the first attempt read
                  // the scope next.
                  setStatus(Status::Open);
                  settle();
              })
        .onFailed(this,
                  [this, attempt, settle](const std::exception &error) {
                      if (attempt != m_attempt)
                          return;
                      m_failure = QString::fromUtf8(error.what());
                      qWarning("cellora: the saved state could not be opened: %s", error.what());
                      // StorageInUseError is a std::runtime_error and so arrives in this handler;
                      // the pointer form of the cast gives null for other errors instead of
                      // throwing.
                      setStatus(dynamic_cast<const StorageInUseError *>(&error) ? Status::InUse
                                                                                : Status::Failed);
                      settle();
                  })
        .onFailed(this, [this, attempt, settle] {
            if (attempt != m_attempt)
                return;
            // Exceptions not derived from std::exception end up here, with no what() to keep.
            m_failure = QStringLiteral("unknown failure");
            setStatus(Status::Failed);
            settle();
        });
}

void StorageBootstrap::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

} // namespace cellora
