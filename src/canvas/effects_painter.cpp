#include "canvas/effects_painter.h"

#include "canvas/painter_node.h"

namespace cellora {

EffectsPainter::EffectsPainter(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // A layer to look at, never to touch: pointers and touches reach the items below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    setAcceptHoverEvents(false);
    setEnabled(false);
}

EffectsPainter::~EffectsPainter()
{
    // Removes the listener, which captures this item and must not be called after it is gone.
    setEffects(nullptr);
}

void EffectsPainter::setEffects(EffectsController *effects)
{
    if (effects == m_effects)
        return;
    if (m_effects)
        m_effects->changes().remove(m_token);
    m_effects = effects;
    m_token = m_effects ? m_effects->changes().add([this] { update(); }) : 0;
    update();
}

void EffectsPainter::setSprites(std::shared_ptr<const Sprites> sprites)
{
    if (sprites == m_sprites)
        return;
    m_sprites = std::move(sprites);
    update();
}

QSGNode *EffectsPainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (!m_effects) {
        delete oldNode;
        return nullptr;
    }
    m_scene->sync(*m_effects, m_sprites);
    // The layer covers the window, but its sprites are small: drawn piece by piece, a frame with
    // a few sparkles repaints a few small squares.
    const std::shared_ptr<const EffectsScene> scene = m_scene;
    return updatePieceNodes(
        this, oldNode, scene->pieceCount(), [scene](int piece) { return scene->pieceBounds(piece); },
        [scene](QPainter &painter, int piece) { scene->paintPiece(painter, piece); });
}

} // namespace cellora
