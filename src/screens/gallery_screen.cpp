/*
 * Supplies the gallery's totals, its tiles and the sheet for one chosen picture. A change in the
 * progress or the catalogue runs refresh(), which updates the three in turn, each with its own
 * signal, so bindings to one part need not react to another. The sheet is also refreshed when its
 * id changes, and replay() acts on that id and then clears it.
 */
#include "screens/gallery_screen.h"

#include "app/app_scope.h"
#include "screens/scope_holders.h"

#include <QVariantMap>

namespace cellora {

GalleryScreenModel::GalleryScreenModel(QObject *parent) : QObject(parent) { }

void GalleryScreenModel::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    if (m_scope)
        watchHolders(this, &GalleryScreenModel::refresh, m_watches, m_scope->progress(), m_scope->catalogue());
    else
        watchHolders(this, &GalleryScreenModel::refresh, m_watches);
    refresh();
    Q_EMIT scopeChanged();
}

void GalleryScreenModel::refresh()
{
    if (!m_scope)
        return;
    const ProgressState &state = m_scope->progress()->state();
    m_finishedCount = state.finishedCount();
    m_totalStars = state.totalStars();
    m_longestStreak = state.longestStreak;
    Q_EMIT totalsChanged();

    // A catalogue that is loading again keeps its last value; one that failed lists nothing.
    const CataloguePtr catalogue = m_scope->catalogue()->status() == AsyncStatus::Failed
        ? nullptr
        : m_scope->catalogue()->value();
    QVariantList tiles;
    // Also runs with a null catalogue, after a failure.
    for (const GalleryTile &tile : galleryTiles(state, catalogue.get())) {
        tiles.push_back(QVariantMap {
            {QStringLiteral("pictureId"), QString::fromStdString(tile.meta->id)},
            {QStringLiteral("title"), QString::fromStdString(tile.meta->title)},
            {QStringLiteral("bestStars"), static_cast<int>(tile.bestStars)},
            {QStringLiteral("bestTimeMs"), static_cast<double>(tile.bestTimeMs)},
        });
    }
    // Replacing the list would make the view rebuild its tiles, so an equal list, such as after a
    // save that alters no tile, sends no signal.
    if (tiles != m_tiles) {
        m_tiles = tiles;
        Q_EMIT tilesChanged();
    }
    refreshSheet(false);
}

void GalleryScreenModel::setSheetId(const QString &id)
{
    if (id == m_sheetId)
        return;
    m_sheetId = id;
    // Forced, because two pictures can share the same best result and title, for example two ids
    // with no record and no catalogue entry. Without it sheetId would change with no signal.
    refreshSheet(true);
}

void GalleryScreenModel::refreshSheet(bool force)
{
    const std::string id = m_sheetId.toStdString();
    const BestResult best = m_scope ? bestResult(m_scope->progress()->state(), id) : BestResult {};
    // Unlike the tiles, the sheet uses the catalogue's value whatever its status, so a title can
    // remain after a failed load.
    const CataloguePtr catalogue = m_scope ? m_scope->catalogue()->value() : nullptr;
    const PictureMeta *meta = catalogue && !id.empty() ? catalogue->find(id) : nullptr;
    const QString title = meta ? QString::fromStdString(meta->title) : QString();
    // The sheet follows its own record only: other pictures' saves leave it alone.
    if (!force && best == m_sheet && title == m_sheetTitle)
        return;
    m_sheet = best;
    m_sheetTitle = title;
    Q_EMIT sheetChanged();
}

void GalleryScreenModel::replay()
{
    if (!m_scope || m_sheetId.isEmpty())
        return;
    // Copied because setSheetId() below clears m_sheetId, while the route still needs the id.
    const QString id = m_sheetId;
    if (const CataloguePtr catalogue = m_scope->catalogue()->value())
        startReplay(*m_scope, *catalogue, id.toStdString());
    else
        m_scope->progress()->resetForReplay(id.toStdString());
    setSheetId(QString());
    m_scope->router()->go(QStringLiteral("/paint/") + id);
}

void GalleryScreenModel::openLibrary()
{
    if (m_scope)
        m_scope->router()->go(QStringLiteral("/library"));
}

} // namespace cellora
