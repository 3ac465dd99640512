#include "state/progress_store.h"

#include "common/errors.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_rules.h"

#include <QScopeGuard>

#include <cmath>
#include <functional>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kSection[] = "progress";

// Whether toJson(progress) reads back from its text as it is: only non-finite numbers (which
// the text writes as null) do not.
bool isReadBackAsIs(const PictureProgress &progress)
{
    for (const std::optional<double> &value : {progress.viewScale, progress.viewOffsetX, progress.viewOffsetY})
        if (value && !std::isfinite(*value))
            return false;
    return true;
}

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
        m_texts.clear();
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

void ProgressStore::store(const std::string &changedId, nlohmann::ordered_json changed)
{
    // The section as toJson(state).dump() writes it, and its JSON as parsing that gives back,
    // byte for byte. Records not marked stale keep their text from the last store and their JSON
    // in the storage's section, from which it is moved (never copied) into the new one.
    const std::optional<std::reference_wrapper<const Json>> held = [this]() -> std::optional<std::reference_wrapper<const Json>> {
        const Json &sections = m_storage.sections();
        const auto section = sections.find(kSection);
        if (section == sections.end() || !section->is_object())
            return std::nullopt;
        const auto byId = section->find("byId");
        if (byId == section->end() || !byId->is_object())
            return std::nullopt;
        return std::cref(*byId);
    }();
    std::unordered_map<std::string, Json> fresh; // the records encoded now
    // The section's text in pieces, joined by the storage on its own thread: the kept record
    // texts are shared with it, not copied.
    static const auto opening = std::make_shared<const std::string>(R"({"byId":{)");
    static const auto comma = std::make_shared<const std::string>(",");
    AppStorage::EncodedPieces pieces;
    pieces.reserve(2 * m_state.byId.size() + 2);
    pieces.push_back(opening);
    for (const ProgressEntry &entry : m_state.byId) {
        auto text = m_texts.find(entry.id);
        if (text == m_texts.end() || m_stale.contains(entry.id) || !held || !held->get().contains(entry.id)) {
            Json json = entry.id == changedId && changed.is_object() ? std::move(changed) : toJson(entry.progress);
            std::string encoded = Json(entry.id).dump();
            encoded += ':';
            const std::size_t value = encoded.size();
            encoded += json.dump();
            // A value the file cannot hold (a non-finite view) reads back otherwise: keep what
            // the next open will read.
            if (!isReadBackAsIs(entry.progress))
                json = Json::parse(std::string_view(encoded).substr(value));
            fresh.insert_or_assign(entry.id, std::move(json));
            text = m_texts.insert_or_assign(entry.id, std::make_shared<const std::string>(std::move(encoded))).first;
        }
        if (pieces.size() > 1)
            pieces.push_back(comma);
        pieces.push_back(text->second);
    }
    m_stale.clear();
    std::erase_if(m_texts, [this](const auto &kept) { return m_state.of(kept.first) == nullptr; });

    // The other fields, from toJson on the state without its records (put back at once).
    Json section;
    {
        std::vector<ProgressEntry> entries;
        entries.swap(m_state.byId);
        const auto restore = qScopeGuard([&] { entries.swap(m_state.byId); });
        section = Json::parse(toJson(m_state).dump());
    }
    Json others = section;
    others.erase("byId");
    const std::string tail = others.dump(); // `{...}` of the other fields
    // toJson puts "byId" first: the section's text is `{"byId":{...}` and then the other fields.
    std::string closing = "}";
    if (tail.size() > 2) {
        closing += ',';
        closing.append(tail, 1, std::string::npos);
    } else {
        closing += '}';
    }
    pieces.push_back(std::make_shared<const std::string>(std::move(closing)));
    // From here on nothing throws but allocation: the held records move into the new section.
    m_storage.updateEncoded(
        kSection,
        [&](Json &stored) {
            Json byId = Json::object();
            Json *old = stored.is_object() && stored.contains("byId") ? &stored["byId"] : nullptr;
            for (const ProgressEntry &entry : m_state.byId) {
                const auto encoded = fresh.find(entry.id);
                byId[entry.id] = encoded != fresh.end() ? std::move(encoded->second) : std::move((*old)[entry.id]);
            }
            section["byId"] = std::move(byId);
            stored = std::move(section);
        },
        std::move(pieces));
}

void ProgressStore::save(const std::string &id, const PictureProgress &progress)
{
    refuseWhileUnreadable();
    Json encoded;
    applySaveInPlace(m_state, id, progress, &encoded);
    m_error.clear();
    m_stale.insert(id);
    Q_EMIT changed();
    store(id, std::move(encoded));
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
