#include "state/progress_store.h"

#include "common/errors.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_rules.h"

#include <QScopeGuard>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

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
        m_encoded.clear();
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
    store();
}

void ProgressStore::store()
{
    // The section as toJson(state).dump() writes it, and its JSON as parsing that gives back,
    // byte for byte: the records' parts come from the kept encodings.
    Json byId = Json::object();
    std::string records;
    for (const ProgressEntry &entry : m_state.byId) {
        auto kept = m_encoded.find(entry.id);
        if (kept == m_encoded.end() || m_stale.contains(entry.id)) {
            std::string text = toJson(entry.progress).dump();
            Json json = Json::parse(text); // only what the file holds, as the next open reads it
            kept = m_encoded.insert_or_assign(entry.id, EncodedRecord {std::move(json), std::move(text)}).first;
        }
        if (!records.empty())
            records += ',';
        records += Json(entry.id).dump();
        records += ':';
        records += kept->second.text;
        byId[entry.id] = kept->second.json;
    }
    m_stale.clear();
    std::erase_if(m_encoded, [&byId](const auto &kept) { return !byId.contains(kept.first); });

    // The other fields, from toJson on the state without its records (put back at once).
    std::vector<ProgressEntry> entries;
    entries.swap(m_state.byId);
    const auto restore = qScopeGuard([&] { entries.swap(m_state.byId); });
    Json section = Json::parse(toJson(m_state).dump());
    Json others = section;
    others.erase("byId");
    const std::string tail = others.dump(); // `{...}` of the other fields
    // toJson puts "byId" first: the section's text is `{"byId":{...}` and then the other fields.
    section["byId"] = std::move(byId);
    std::string text;
    text.reserve(records.size() + tail.size() + 16);
    text += R"({"byId":{)";
    text += records;
    text += '}';
    if (tail.size() > 2) {
        text += ',';
        text.append(tail, 1, std::string::npos);
    } else {
        text += '}';
    }
    m_storage.updateEncoded(kSection, std::move(section), std::move(text));
}

void ProgressStore::save(const std::string &id, const PictureProgress &progress)
{
    refuseWhileUnreadable();
    applySaveInPlace(m_state, id, progress);
    m_error.clear();
    m_stale.insert(id);
    Q_EMIT changed();
    store();
}

void ProgressStore::recordFinish(const std::string &id, const PictureProgress &progress, bool isDaily,
                                 int stars, const std::string &today)
{
    refuseWhileUnreadable();
    std::optional<ProgressState> next = applyFinish(m_state, id, progress, isDaily, stars, today);
    if (next) {
        m_stale.insert(id);
        setState(std::move(*next));
    }
}

void ProgressStore::resetForReplay(const std::string &id)
{
    refuseWhileUnreadable();
    std::optional<ProgressState> next = applyResetForReplay(m_state, id);
    if (next) {
        m_stale.insert(id);
        setState(std::move(*next));
    }
}

QFuture<void> ProgressStore::flush()
{
    return m_storage.flush();
}

} // namespace cellora
