/*
 * Hands a paint function to the Qt Quick scene graph. With the software renderer, a render node
 * keeps the function and calls it on the window's own painter whenever the node is rendered;
 * otherwise the function runs at once into an image that becomes an image node's texture. Either
 * node is reused on later updates, so the casts of oldNode rely on the window keeping the same
 * kind of renderer.
 */
#include "canvas/painter_node.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace cellora {

namespace {

class SoftwarePainterNode final : public QSGRenderNode
{
public:
    explicit SoftwarePainterNode(QQuickWindow *window) : m_window(window) { }

    void set(QRectF rect, PaintFunction paint)
    {
        m_rect = rect;
        m_paint = std::move(paint);
        // The rect may be unchanged, so this mark is what tells the renderer that there is new
        // output to draw.
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter || !m_paint)
            return;
        painter->save();
        // QPainter reads a clip in the coordinates of the current transform, so it is set before
        // the item's matrix.
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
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

} // namespace

QSGNode *updatePainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint)
{
    QQuickWindow *window = item->window();
    const QRectF rect(0, 0, item->width(), item->height());
    if (!window || rect.isEmpty()) {
        // A null return leaves the item without a node, so the old one has to be freed here.
        delete oldNode;
        return nullptr;
    }
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<SoftwarePainterNode *>(oldNode);
        if (!node)
            node = new SoftwarePainterNode(window);
        node->set(rect, std::move(paint));
        return node;
    }

    // Other scene graphs: the same drawing into an image of the item's pixel size.
    const qreal dpr = window->effectiveDevicePixelRatio();
    QImage image((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is turned into a texture.
        QPainter painter(&image);
        paint(painter);
    }
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window->createImageNode();
        // Each update makes a new texture; ownership lets the node free the one it replaces.
        node->setOwnsTexture(true);
    }
    node->setTexture(window->createTextureFromImage(image));
    node->setRect(rect);
    return node;
}

} // namespace cellora
