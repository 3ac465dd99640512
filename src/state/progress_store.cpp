#include "state/progress_store.h"

#include "common/errors.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_rules.h"

namespace cellora {

namespace {

constexpr char kSection[] = "progress";

} // namespace

ProgressStore::ProgressStore(AppStorage &storage, CurrentDay &day, QObject *parent)
    : QObject(parent), m_storage(storage), m_day(day)
{
    connect(&day, &CurrentDay::changed, this, &ProgressStore::recompute);
    recompute();
}

void ProgressStore::recompute()
{
    // The storage's sections already hold every change made through this store, so reading
    // them again loses nothing; only the day-bound counters roll over.
    try {
        const std::optional<nlohmann::ordered_json> section = m_storage.section(kSection);
        const ProgressState stored = section ? progressStateFromJson(*section) : ProgressState {};
        m_state = rollover(stored, m_day.key());
        m_error.clear();
    } catch (const std::exception &error) {
        m_state = ProgressState {};
        m_error = QString::fromUtf8(error.what());
    }
    Q_EMIT changed();
}

void ProgressStore::refuseWhileUnreadable() const
{
    // The held value stands in for a section that could not be read: writing it (plus one
    // record) would replace every stored picture's progress with almost nothing.
    if (hasError())
        throw StateError("Saved progress could not be read");
}

void ProgressStore::setState(ProgressState state)
{
    m_state = std::move(state);
    m_error.clear();
    Q_EMIT changed();
    m_storage.update(kSection, toJson(m_state));
}

void ProgressStore::save(const std::string &id, const PictureProgress &progress)
{
    refuseWhileUnreadable();
    setState(applySave(m_state, id, progress));
}

void ProgressStore::recordFinish(const std::string &id, const PictureProgress &progress, bool isDaily,
                                 int stars, const std::string &today)
{
    refuseWhileUnreadable();
    std::optional<ProgressState> next = applyFinish(m_state, id, progress, isDaily, stars, today);
    if (next)
        setState(std::move(*next));
}

void ProgressStore::resetForReplay(const std::string &id)
{
    refuseWhileUnreadable();
    std::optional<ProgressState> next = applyResetForReplay(m_state, id);
    if (next)
        setState(std::move(*next));
}

QFuture<void> ProgressStore::flush()
{
    return m_storage.flush();
}

} // namespace cellora
