/*
 * Keeps one status, error text and picture in step with the catalogue, the current day and the
 * remembered choice. Change signals from the day and the catalogue lead to recompute, which reads
 * its inputs afresh and hands the outcome to set, where the three fields are written together and
 * changed is emitted. A new choice goes to storage before Ready is published, so an exception from
 * that write ends as Failed.
 */
#include "state/daily_picture_provider.h"

#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/daily.h"
#include "state/progress_store.h"

namespace cellora {

DailyPictureProvider::DailyPictureProvider(AppStorage &storage, CurrentDay &day, ProgressStore &progress,
                                           CatalogueProvider &catalogue, QObject *parent)
    : QObject(parent), m_storage(storage), m_day(day), m_progress(progress), m_catalogue(catalogue)
{
    connect(&m_day, &CurrentDay::changed, this, &DailyPictureProvider::recompute);
    connect(&m_catalogue, &CatalogueProvider::changed, this, &DailyPictureProvider::recompute);
    // The signals report later changes, so the state that already exists at construction has to be
    // read once here.
    recompute();
}

void DailyPictureProvider::reload()
{
    if (m_catalogue.status() == AsyncStatus::Failed) {
        // The catalogue's change notice (a value or the failure again) brings the answer.
        set(AsyncStatus::Loading, {}, std::nullopt);
        m_catalogue.reload();
        return;
    }
    recompute();
}

void DailyPictureProvider::recompute()
{
    switch (m_catalogue.status()) {
    case AsyncStatus::Loading:
        set(AsyncStatus::Loading, {}, std::nullopt);
        return;
    case AsyncStatus::Failed:
        set(AsyncStatus::Failed, m_catalogue.error(), std::nullopt);
        return;
    case AsyncStatus::Ready:
        break;
    }
    const std::string today = m_day.key();
    // An exception from storage, the day key or the chooser becomes a Failed status with its
    // message instead of escaping into the signal that triggered the call.
    try {
        const std::optional<nlohmann::ordered_json> section = m_storage.section(kDailySelectionSection);
        const std::optional<DailySelection> stored = section ? dailySelectionFromJson(*section) : std::nullopt;
        const DailyChoice choice = chooseDailyPicture(*m_catalogue.value(), stored, m_progress.state(), today);
        if (choice.store)
            m_storage.update(kDailySelectionSection, toJson(*choice.store));
        set(AsyncStatus::Ready, {}, *choice.picture);
    } catch (const std::exception &error) {
        set(AsyncStatus::Failed, QString::fromUtf8(error.what()), std::nullopt);
    }
}

void DailyPictureProvider::set(AsyncStatus::Status status, QString error, std::optional<PictureMeta> picture)
{
    // A recomputation that ends in the same state emits nothing, so bindings are not evaluated
    // again.
    if (status == m_status && error == m_error && picture == m_picture)
        return;
    m_status = status;
    m_error = std::move(error);
    m_picture = std::move(picture);
    Q_EMIT changed();
}

} // namespace cellora
