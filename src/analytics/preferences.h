// Where the counting choice is kept: a file in the host's analytics folder, or memory.
#pragma once

#include "analytics/choice.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace cellora {

class PlatformChannel;

class AnalyticsPreferences
{
public:
    virtual ~AnalyticsPreferences() = default;
    // The stored choice; no consent when nothing (or nothing readable) is stored. Fails only
    // when the store cannot be read at all.
    virtual QFuture<AnalyticsChoice> read() = 0;
    // Saves run one after another in call order; a failed save does not stop later ones.
    virtual QFuture<void> save(const AnalyticsChoice &choice) = 0;
};

class MemoryAnalyticsPreferences final : public AnalyticsPreferences
{
public:
    QFuture<AnalyticsChoice> read() override;
    QFuture<void> save(const AnalyticsChoice &choice) override;

private:
    std::mutex m_mutex;
    AnalyticsChoice m_choice;
};

// "choice-v1.json" in `directory`, read alone and written atomically (a temporary file flushed
// to the disk, then renamed over it) without any backup; the folder is created by the first save.
class FileAnalyticsPreferences final : public AnalyticsPreferences
{
public:
    static constexpr char fileName[] = "choice-v1.json";

    explicit FileAnalyticsPreferences(const QString &directory);
    ~FileAnalyticsPreferences() override;

    QFuture<AnalyticsChoice> read() override;
    QFuture<void> save(const AnalyticsChoice &choice) override;

private:
    QString pathOf() const;

    QString m_directory;
    // One thread: saves leave in the order they were made.
    QThreadPool m_queue;
};

// Asks the host for "analyticsDirectory"; fails with StateError "Analytics preference directory
// unavailable" when it gives none.
QFuture<std::shared_ptr<AnalyticsPreferences>> fileAnalyticsPreferences(PlatformChannel &host);

} // namespace cellora
