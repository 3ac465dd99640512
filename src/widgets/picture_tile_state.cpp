/*
 * Derives what a tile displays from three sources: saved progress, the catalogue and the current
 * language. A change in a source, or a new scope or picture id, leads to recompute(), which
 * rebuilds all the values together and then emits changed once.
 */
#include "widgets/picture_tile_state.h"

#include "app/app_scope.h"
#include "widgets/tile_rules.h"

namespace cellora {

PictureTileState::PictureTileState(QObject *parent) : QObject(parent) { }

void PictureTileState::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    // The old scope's three sources are disconnected before the pointer is replaced, since they
    // are reached through it; left connected, they would go on triggering recomputes here.
    if (m_scope) {
        disconnect(m_scope->progress(), nullptr, this, nullptr);
        disconnect(m_scope->catalogue(), nullptr, this, nullptr);
        disconnect(m_scope->locale(), nullptr, this, nullptr);
    }
    m_scope = scope;
    if (m_scope) {
        connect(m_scope->progress(), &ProgressStore::changed, this, &PictureTileState::recompute);
        connect(m_scope->catalogue(), &CatalogueProvider::changed, this, &PictureTileState::recompute);
        connect(m_scope->locale(), &AppLocale::changed, this, &PictureTileState::recompute);
    }
    emit inputsChanged();
    recompute();
}

void PictureTileState::setPictureId(const QString &id)
{
    if (id == m_pictureId)
        return;
    m_pictureId = id;
    emit inputsChanged();
    recompute();
}

void PictureTileState::open() const
{
    // With the id "fox" the route is "/paint/fox"; without a scope or an id nothing happens.
    if (m_scope && !m_pictureId.isEmpty())
        m_scope->router()->go(QStringLiteral("/paint/") + m_pictureId);
}

// Progress is looked up separately from the catalogue entry, so a picture missing from the
// catalogue can still show its stars and fraction while its texts are empty. Without a scope
// everything falls back to defaults.
void PictureTileState::recompute()
{
    const std::string id = m_pictureId.toStdString();
    const CataloguePtr catalogue = m_scope ? m_scope->catalogue()->value() : nullptr;
    const PictureMeta *meta = catalogue ? catalogue->find(id) : nullptr;
    const TileProgress progress = m_scope ? tileProgress(m_scope->progress()->state().of(id)) : TileProgress{};

    m_known = meta != nullptr;
    m_finished = progress.finished;
    m_inProgress = progress.inProgress;
    m_stars = progress.stars;
    m_fraction = progress.fraction;
    m_animated = meta && meta->animated;
    if (meta) {
        // A found entry implies a scope, so m_scope needs no further null test in this branch.
        const L10n &l10n = *m_scope->locale()->l10n();
        const DifficultyText difficulty = difficultyText(*meta);
        const QString difficultyLabel = difficulty.count
            ? l10n.text(QString::fromStdString(difficulty.key), {{QStringLiteral("count"), *difficulty.count}},
                        *difficulty.count)
            : l10n.text(QString::fromStdString(difficulty.key));
        const QString size = l10n.size(meta->width, meta->height);
        m_title = l10n.picture(m_pictureId, QString::fromStdString(meta->title));
        m_details = l10n.text(QStringLiteral("common.tile_details"),
                              {{QStringLiteral("size"), size}, {QStringLiteral("difficulty"), difficultyLabel}});
        m_accessibleName = l10n.text(
            QStringLiteral("common.picture_a11y"),
            {{QStringLiteral("title"), m_title}, {QStringLiteral("difficulty"), difficultyLabel}, {QStringLiteral("size"), size}});
        m_animatedLabel = l10n.text(QStringLiteral("picture_tile.animated"));
    } else {
        // Cleared so that the texts of the previous picture do not stay on a tile whose id is
        // unknown.
        m_title.clear();
        m_details.clear();
        m_accessibleName.clear();
        m_animatedLabel.clear();
    }
    emit changed();
}

} // namespace cellora
