/*
 * Keeps one thumbnail in step with its scope, picture id and colour flag. Every change ends in
 * rebuild(), which looks the picture up in the catalogue and starts a load unless one was already
 * started for the same source and batch. Decoding runs on a pool thread and the result returns to
 * the item's thread, where a generation number drops answers of forgotten loads.
 */
#include "canvas/catalogue_thumbnail.h"

#include "app/app_scope.h"

#include <QtConcurrent/QtConcurrentRun>

namespace cellora {

ThumbnailImage::ThumbnailImage(QQuickItem *parent) : FittedImage(parent) { }

void ThumbnailImage::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    if (m_scope)
        disconnect(m_scope->catalogue(), nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope->catalogue(), &CatalogueProvider::changed, this, &ThumbnailImage::rebuild);
    emit scopeChanged();
    rebuild();
}

void ThumbnailImage::setPictureId(const QString &id)
{
    if (id == m_pictureId)
        return;
    m_pictureId = id;
    // Must come before rebuild(), which would otherwise see the load of the old picture as current
    // and return.
    forget();
    emit pictureIdChanged();
    rebuild();
}

void ThumbnailImage::setColoured(bool coloured)
{
    if (coloured == m_coloured)
        return;
    m_coloured = coloured;
    forget();
    emit colouredChanged();
    rebuild();
}

void ThumbnailImage::retry()
{
    forget();
    // The catalogue is reloaded only when it failed itself; otherwise just the thumbnail is loaded
    // again.
    if (m_scope && m_scope->catalogue()->status() == AsyncStatus::Failed)
        m_scope->catalogue()->reload();
    rebuild();
}

void ThumbnailImage::forget()
{
    m_pending = false;
    ++m_generation; // a late answer of the forgotten load is dropped
}

void ThumbnailImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void ThumbnailImage::rebuild()
{
    if (!m_scope || m_pictureId.isEmpty())
        return;
    CatalogueProvider &catalogue = *m_scope->catalogue();
    const CataloguePtr value = catalogue.value();
    const PictureMeta *meta = value ? value->find(m_pictureId.toStdString()) : nullptr;
    if (!meta) {
        forget();
        // Without an entry the state depends on the catalogue: still loading means wait, while a
        // loaded catalogue that lacks the id counts as failed.
        const bool waiting = catalogue.status() == AsyncStatus::Loading;
        setStatus(waiting ? Status::Loading : Status::Failed);
        return;
    }
    // The title shares statusChanged as its notification, so the signal goes out even when the
    // status stays the same.
    if (const QString title = QString::fromStdString(meta->title); title != m_fallbackTitle) {
        m_fallbackTitle = title;
        emit statusChanged();
    }
    CatalogueSource &source = m_scope->catalogueSource()->source();
    if (&source != m_source || meta->batchId != m_batchId)
        forget();
    // The flag stays set after the load has ended, well or badly, so further catalogue changes do
    // not load the same thumbnail again. Only forget() clears it.
    if (m_pending)
        return;
    m_source = &source;
    m_batchId = meta->batchId;
    m_pending = true;
    ++m_loads;
    // If this load is number 5, forget() moves the counter to 6 and the next load takes 7; the
    // answer carrying 5 then no longer matches.
    const quint64 generation = ++m_generation;
    if (!hasImage())
        setStatus(Status::Loading);
    // The old image stays on screen until the new one is decoded.
    source.loadThumbnail(*meta, m_coloured)
        .then(QtFuture::Launch::Async,
              [](const QByteArray &bytes) {
                  // Touches no member, so the item may be destroyed while this runs. Bytes that do
                  // not decode leave a null image, which the next step reports as Failed.
                  QImage image;
                  image.loadFromData(bytes, "PNG");
                  return image;
              })
        .then(this,
              [this, generation](const QImage &image) {
                  if (generation != m_generation)
                      return;
                  if (image.isNull()) {
                      setImage({});
                      setStatus(Status::Failed);
                      return;
                  }
                  setImage(image);
                  setStatus(Status::Ready);
              })
        .onFailed(this, [this, generation] {
            if (generation != m_generation)
                return;
            setImage({});
            setStatus(Status::Failed);
        });
}

} // namespace cellora
