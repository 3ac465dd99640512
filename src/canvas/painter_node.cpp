#include "canvas/painter_node.h"

#include "canvas/scene_graph_choice.h"

#include <QQuickWindow>
#include <QtMath>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace cellora {

namespace {

QSGTexture *textureOf(QQuickWindow *window, const QImage &image)
{
    countTextureBytes(static_cast<std::uint64_t>(image.sizeInBytes()));
    return window->createTextureFromImage(image);
}

class SoftwarePainterNode final : public QSGRenderNode
{
public:
    explicit SoftwarePainterNode(QQuickWindow *window) : m_window(window) { }

    void set(QRectF rect, PaintFunction paint, bool dirty = true)
    {
        m_rect = rect;
        m_paint = std::move(paint);
        if (dirty)
            markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter || !m_paint)
            return;
        painter->save();
        // The renderer's clip is the part of the frame being repainted: drawing only there is
        // what makes a small change cost little.
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        m_paint(*painter);
        painter->restore();
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

private:
    QQuickWindow *m_window;
    QRectF m_rect;
    PaintFunction m_paint;
};

// The parent of the pieces' nodes, told apart from a single painter node.
class PiecesNode final : public QSGNode
{
};

// The parent of the tiles' nodes, with the item size they cover.
class TilesNode final : public QSGNode
{
public:
    QSizeF size;
};

// Other scene graphs: each piece drawn into a small image of the pixels it covers, shown as a
// texture of its own. A frame uploads the pieces, never the whole item.
QSGNode *updateTexturedPieces(QQuickWindow *window, QQuickItem *item, QSGNode *oldNode, int count,
                              const std::function<QRectF(int)> &bounds, const std::function<void(QPainter &, int)> &paint)
{
    auto *root = dynamic_cast<PiecesNode *>(oldNode);
    if (!root) {
        delete oldNode;
        root = new PiecesNode;
    }
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QRectF itemRect(0, 0, item->width(), item->height());
    QSGNode *child = root->firstChild();
    for (int i = 0; i < count; ++i) {
        // Whole device pixels, so that the piece's own pixel rules hold in its image.
        const QRect pixels = (bounds(i) & itemRect).toAlignedRect();
        if (pixels.isEmpty())
            continue;
        const QRect device(QPoint(qFloor(pixels.left() * ratio), qFloor(pixels.top() * ratio)),
                           QPoint(qCeil((pixels.right() + 1) * ratio) - 1, qCeil((pixels.bottom() + 1) * ratio) - 1));
        QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        {
            QPainter painter(&image);
            painter.translate(-QPointF(device.topLeft()) / ratio);
            paint(painter, i);
        }
        auto *node = static_cast<QSGImageNode *>(child);
        if (!node) {
            node = window->createImageNode();
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Nearest);
            root->appendChildNode(node);
        } else {
            child = child->nextSibling();
        }
        node->setTexture(textureOf(window, image));
        node->setRect(QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio));
    }
    // Nodes no piece needed this frame.
    while (child) {
        QSGNode *next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
    return root;
}

} // namespace

QSGNode *updatePieceNodes(QQuickItem *item, QSGNode *oldNode, int count, const std::function<QRectF(int)> &bounds,
                          const std::function<void(QPainter &, int)> &paint)
{
    QQuickWindow *window = item->window();
    if (!window || count == 0) {
        delete oldNode;
        return nullptr;
    }
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return updateTexturedPieces(window, item, oldNode, count, bounds, paint);
    // Past this many, the renderer's bookkeeping of the pieces' regions costs more than
    // repainting the item once (bursts and confetti, for a moment).
    constexpr int kMaxPieceNodes = 96;
    if (count > kMaxPieceNodes) {
        return updatePainterNode(item, oldNode, [count, paint](QPainter &painter) {
            for (int i = 0; i < count; ++i)
                paint(painter, i);
        });
    }
    auto *root = dynamic_cast<PiecesNode *>(oldNode);
    if (!root) {
        delete oldNode;
        root = new PiecesNode;
    }
    // Node i draws piece i; a node that moves or goes repaints where it was and where it is.
    while (root->childCount() > count) {
        QSGNode *last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    while (root->childCount() < count)
        root->appendChildNode(new SoftwarePainterNode(window));
    QSGNode *child = root->firstChild();
    for (int i = 0; i < count; ++i, child = child->nextSibling())
        static_cast<SoftwarePainterNode *>(child)->set(bounds(i), [paint, i](QPainter &painter) { paint(painter, i); });
    return root;
}

QSGNode *updateTiledPainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint,
                                const std::optional<QRectF> &changed)
{
    QQuickWindow *window = item->window();
    const QRectF rect(0, 0, item->width(), item->height());
    if (!window || rect.isEmpty() || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return updatePainterNode(item, oldNode, std::move(paint));
    // Few enough tiles that the renderer's bookkeeping of their regions stays small.
    constexpr qreal kTile = 256;
    auto *root = dynamic_cast<TilesNode *>(oldNode);
    const bool fresh = !root || root->size != rect.size();
    if (fresh) {
        delete oldNode;
        root = new TilesNode;
        root->size = rect.size();
        for (qreal y = 0; y < rect.height(); y += kTile)
            for (qreal x = 0; x < rect.width(); x += kTile)
                root->appendChildNode(new SoftwarePainterNode(window));
    }
    QSGNode *child = root->firstChild();
    for (qreal y = 0; y < rect.height(); y += kTile) {
        for (qreal x = 0; x < rect.width(); x += kTile, child = child->nextSibling()) {
            const QRectF tile = QRectF(x, y, kTile, kTile) & rect;
            static_cast<SoftwarePainterNode *>(child)->set(tile, paint,
                                                           fresh || !changed || changed->intersects(tile));
        }
    }
    return root;
}

QSGNode *updatePainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint)
{
    QQuickWindow *window = item->window();
    const QRectF rect(0, 0, item->width(), item->height());
    if (!window || rect.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = dynamic_cast<SoftwarePainterNode *>(oldNode);
        if (!node) {
            delete oldNode;
            node = new SoftwarePainterNode(window);
        }
        node->set(rect, std::move(paint));
        return node;
    }

    // Other scene graphs: the same drawing into an image of the item's pixel size.
    const qreal dpr = window->effectiveDevicePixelRatio();
    QImage image((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter);
    }
    auto *node = dynamic_cast<QSGImageNode *>(oldNode);
    if (!node) {
        delete oldNode;
        node = window->createImageNode();
        node->setOwnsTexture(true);
    }
    node->setTexture(textureOf(window, image));
    node->setRect(rect);
    return node;
}

} // namespace cellora
