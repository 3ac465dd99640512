/*
 * Keeps the counting choice in memory or in a file behind one asynchronous interface. The file
 * store runs each read and save as a task on its own one-thread queue, so calls take effect in the
 * order they were made and the file work stays off the caller's thread. The host supplies the
 * folder once, when the file store is created.
 */
#include "analytics/preferences.h"

#include "common/errors.h"
#include "common/run_on.h"
#include "platform/platform_channel.h"
#include "state/storage_backend.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace cellora {

QFuture<AnalyticsChoice> MemoryAnalyticsPreferences::read()
{
    std::lock_guard lock(m_mutex);
    return QtFuture::makeReadyFuture(m_choice);
}

QFuture<void> MemoryAnalyticsPreferences::save(const AnalyticsChoice &choice)
{
    std::lock_guard lock(m_mutex);
    // Without consent the day is dropped too, as the file format does.
    m_choice = choice.consent ? choice : AnalyticsChoice {};
    return QtFuture::makeReadyFuture();
}

FileAnalyticsPreferences::FileAnalyticsPreferences(const QString &directory) : m_directory(directory)
{
    m_queue.setMaxThreadCount(1);
}

FileAnalyticsPreferences::~FileAnalyticsPreferences()
{
    // Waits for queued saves, so a choice saved just before shutdown still gets its turn.
    m_queue.waitForDone();
}

QFuture<AnalyticsChoice> FileAnalyticsPreferences::read()
{
    return runOn<AnalyticsChoice>(&m_queue, [directory = m_directory] {
        // The backend reads regular files only and never follows a link.
        const std::optional<QByteArray> bytes
            = FileStorageBackend(directory).read(QString::fromLatin1(fileName));
        if (!bytes)
            return AnalyticsChoice {};
        return decodeAnalyticsChoice(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    });
}

QFuture<void> FileAnalyticsPreferences::save(const AnalyticsChoice &choice)
{
    // Encoded before queuing, so the task owns its bytes and the caller may change the choice
    // afterwards.
    const QByteArray bytes = QByteArray::fromStdString(encodeAnalyticsChoice(choice));
    return runOn<void>(&m_queue, [directory = m_directory, bytes] {
        FileStorageBackend(directory).write(QString::fromLatin1(fileName), bytes);
    });
}

QFuture<std::shared_ptr<AnalyticsPreferences>> fileAnalyticsPreferences(PlatformChannel &host)
{
    return thenOn(QCoreApplication::instance(), host.invoke(QString::fromLatin1(platform::analyticsDirectory)),
                  [](const QVariant &answer) -> std::shared_ptr<AnalyticsPreferences> {
            // An answer of another type becomes an empty path and fails the same way.
            const QString directory = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
            if (directory.isEmpty())
                throw StateError("Analytics preference directory unavailable");
            return std::make_shared<FileAnalyticsPreferences>(QFileInfo(directory).absoluteFilePath());
        });
}

} // namespace cellora
