#include "canvas/catalogue_thumbnail.h"
#include "common/run_on.h"

#include "app/app_scope.h"
#include "common/large_buffers.h"

#include <QBuffer>
#include <QImageReader>
#include <QQuickWindow>
#include <QThreadPool>
#include <QFuture>

#include <cmath>

namespace cellora {

namespace {

// A PNG is decoded whole before it is scaled, so every decode holds a full-size image (16 MB for
// 2048 x 2048) for a moment: few run at once, whatever the number of tiles coming into view.
QThreadPool &decodePool()
{
    static QThreadPool *pool = [] {
        returnLargeBuffersToTheSystem();
        auto *created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

struct Decoded
{
    QImage image;
    bool scaledDown = false;
};

Decoded decodeFitting(const QByteArray &bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize full = reader.size();
    Decoded decoded;
    if (full.isValid() && !box.isEmpty() && (full.width() > box.width() || full.height() > box.height())) {
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        decoded.scaledDown = true;
    }
    decoded.image = reader.read();
    return decoded;
}

} // namespace

QImage decodeThumbnail(const QByteArray &bytes, QSize box)
{
    return decodeFitting(bytes, box).image;
}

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
        const bool waiting = catalogue.status() == AsyncStatus::Loading;
        setStatus(waiting ? Status::Loading : Status::Failed);
        return;
    }
    if (const QString title = QString::fromStdString(meta->title); title != m_fallbackTitle) {
        m_fallbackTitle = title;
        emit statusChanged();
    }
    CatalogueSource &source = m_scope->catalogueSource()->source();
    if (&source != m_source || meta->batchId != m_batchId)
        forget();
    if (m_pending)
        return;
    // Decoded for the size it is shown at, so not before the item has one.
    if (width() <= 0 || height() <= 0) {
        if (!hasImage())
            setStatus(Status::Loading);
        return;
    }
    m_source = &source;
    m_batchId = meta->batchId;
    m_pending = true;
    ++m_loads;
    const quint64 generation = ++m_generation;
    if (!hasImage())
        setStatus(Status::Loading);
    // The old image stays on screen until the new one is decoded.
    // Decoded on the pool at the size shown; the result comes back through thenOn (see run_on.h).
    const QSize box = shownSize();
    const QFuture<Decoded> decoded = source.loadThumbnail(*meta, m_coloured)
                                         .then(&decodePool(), [box](const QByteArray &bytes) {
                                             return decodeFitting(bytes, box);
                                         });
    thenOn(this, decoded,
              [this, generation, box](const Decoded &result) {
                  if (generation != m_generation)
                      return;
                  if (result.image.isNull()) {
                      setImage({});
                      setStatus(Status::Failed);
                      return;
                  }
                  m_decodedFor = box;
                  m_scaledDown = result.scaledDown;
                  setImage(result.image);
                  setStatus(Status::Ready);
                  // The item was resized while this was decoded.
                  if (wantsAnotherDecode()) {
                      m_scaledDown = false;
                      forget();
                      rebuild();
                  }
              })
        .onFailed(this, [this, generation] {
            if (generation != m_generation)
                return;
            setImage({});
            setStatus(Status::Failed);
        });
}

QSize ThumbnailImage::shownSize() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return QSize(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
}

// Decoded again when the item outgrows its image, or shrinks to half of what it was decoded for.
bool ThumbnailImage::wantsAnotherDecode() const
{
    if (!m_scaledDown)
        return false;
    const QSize box = shownSize();
    const bool outgrown = box.width() > m_decodedFor.width() || box.height() > m_decodedFor.height();
    const bool shrunk = box.width() * 2 <= m_decodedFor.width() && box.height() * 2 <= m_decodedFor.height();
    return outgrown || shrunk;
}

void ThumbnailImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    FittedImage::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    if (!m_pending) {
        rebuild(); // the first size: the load can start
        return;
    }
    if (wantsAnotherDecode()) {
        m_scaledDown = false;
        forget();
        rebuild();
    }
}

} // namespace cellora
