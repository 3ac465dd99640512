/*
 * Follows one picture of the scope and shows it as a scene graph item. A new scope or id leads
 * through follow() to takePicture(), which builds the render data, goes back to frame 0 and starts
 * a ticker if there are several frames. Ticks change only the frame index and ask for a repaint;
 * the drawing itself is done by paintPicture from updatePaintNode. Sprites for the numbers are
 * looked up only once a reveal is set.
 */
#include "canvas/picture_view.h"

#include "app/app_scope.h"
#include "canvas/frame_ticker.h"
#include "canvas/painter_node.h"
#include "canvas/sprites.h"

#include <cmath>

namespace cellora {

PictureView::PictureView(QQuickItem *parent)
    : QQuickItem(parent), m_displayTicks(std::make_unique<FrameTickerSource>())
{
    setFlag(ItemHasContents, true);
    m_tickerSource = m_displayTicks.get();
}

PictureView::~PictureView() = default;

void PictureView::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    follow();
}

void PictureView::setPictureId(const QString &id)
{
    if (id == m_pictureId)
        return;
    m_pictureId = id;
    emit pictureIdChanged();
    follow();
}

void PictureView::setReveal(qreal reveal)
{
    // A relative comparison is of little use around 0, so both sides are shifted by 2, which puts
    // -1..1 at 1..3.
    if (qFuzzyCompare(reveal + 2, m_reveal + 2))
        return;
    const bool hadReveal = m_reveal >= 0;
    m_reveal = reveal;
    emit revealChanged();
    if (!hadReveal && m_reveal >= 0)
        watchSprites();
    update();
}

bool PictureView::ticking() const
{
    return m_ticker && m_ticker->isActive();
}

void PictureView::setTickerSource(TickerSource *source)
{
    m_tickerSource = source ? source : m_displayTicks.get();
    // The old ticker must go first, since startTicker() does nothing while one is active.
    m_ticker.reset();
    startTicker();
}

void PictureView::follow()
{
    // Otherwise the previous picture's entry would go on calling takePicture().
    if (m_entry)
        disconnect(m_entry, nullptr, this, nullptr);
    m_entry = nullptr;
    if (m_scope && !m_pictureId.isEmpty()) {
        m_entry = m_scope->pictures()->entry(m_pictureId);
        connect(m_entry, &PictureEntry::changed, this, &PictureView::takePicture);
    }
    // The entry may already hold its picture, so it is read now and not only on the next change.
    takePicture();
    if (m_reveal >= 0)
        watchSprites();
}

void PictureView::takePicture()
{
    const PicturePtr picture = m_entry ? m_entry->picture() : nullptr;
    // A change that leaves the same picture in place must not restart its animation.
    if (picture && m_render && picture == m_render->picture)
        return;
    const bool wasLoaded = loaded();
    m_render = picture ? PictureRender::make(picture) : nullptr;
    // Dropping the ticker makes the elapsed time of the new picture start afresh with a new one.
    m_ticker.reset();
    if (m_frame != 0) {
        m_frame = 0;
        emit frameChanged();
    }
    startTicker();
    if (wasLoaded != loaded())
        emit loadedChanged();
    update();
}

void PictureView::startTicker()
{
    // A still picture never ticks.
    if (!m_render || m_render->frames.size() < 2 || ticking())
        return;
    m_ticker = m_tickerSource->createTicker([this](double elapsed) { tick(elapsed); });
    m_ticker->start();
}

void PictureView::tick(double elapsedSeconds)
{
    if (!m_render)
        return;
    // The small addition keeps a product that lands a hair below a whole millisecond, such as
    // 124.9999999999, from being floored to 124.
    const auto ms = static_cast<std::int64_t>(std::floor(elapsedSeconds * 1000 + 1e-6));
    const int frame
        = animationFrameAt(ms, m_render->picture->fps, static_cast<int>(m_render->frames.size()));
    if (frame == m_frame)
        return;
    m_frame = frame;
    emit frameChanged();
    update();
}

void PictureView::watchSprites()
{
    if (m_sprites || !m_scope)
        return;
    // The scope holds the game's one set of sprites once it has them; until then this view
    // builds its own.
    m_sprites = qobject_cast<SpritesProvider *>(m_scope->property("sprites").value<QObject *>());
    if (!m_sprites) {
        m_ownSprites = std::make_unique<SpritesProvider>();
        m_sprites = m_ownSprites.get();
    }
    auto take = [this] {
        if (m_sprites && m_sprites->sprites() && !m_inks) {
            m_inks = NumberInks::make(*m_sprites->sprites());
            update();
        }
    };
    // Connecting before read() means that a change signalled during the read is not missed; the
    // direct take() below covers sprites that are already there.
    connect(m_sprites, &SpritesProvider::changed, this, take);
    m_sprites->read();
    take();
}

QSGNode *PictureView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (!m_render) {
        delete oldNode;
        return nullptr;
    }
    const QSizeF box = size();
    const double reveal = m_reveal < 0 ? 1.0 : m_reveal;
    // The lambda captures shared pointers and plain values instead of the item, so the data it
    // paints stays alive and unchanged even if the item takes another picture.
    return updatePainterNode(this, oldNode,
                             [render = m_render, inks = m_inks, frame = m_frame, reveal, box](QPainter &p) {
                                 paintPicture(p, box, *render, frame, reveal, inks.get());
                             });
}

} // namespace cellora
