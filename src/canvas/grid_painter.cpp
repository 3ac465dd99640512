// Before any Qt header: the controller has a member named like Qt's emit keyword.
#include "game/paint_controller.h"

#include "canvas/grid_painter.h"

#include "canvas/painter_node.h"
#include "game/view_transform.h"

namespace cellora {

GridPainter::GridPainter(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

GridPainter::~GridPainter()
{
    disconnectRun();
    setEffects(nullptr);
}

void GridPainter::disconnectRun()
{
    if (m_ctrl && m_ctrlToken)
        m_ctrl->removeListener(m_ctrlToken);
    if (m_view && m_viewToken)
        m_view->removeListener(m_viewToken);
    m_ctrlToken = m_viewToken = 0;
}

void GridPainter::setRun(PaintController *ctrl, ViewTransform *view, const GridModel *model)
{
    if (ctrl == m_ctrl && view == m_view && model == m_model)
        return;
    disconnectRun();
    m_ctrl = ctrl;
    m_view = view;
    m_model = model;
    if (m_ctrl)
        m_ctrlToken = m_ctrl->addListener([this] { update(); });
    if (m_view)
        m_viewToken = m_view->addListener([this] { update(); });
    update();
}

void GridPainter::setSprites(std::shared_ptr<const Sprites> sprites)
{
    if (sprites == m_sprites)
        return;
    m_sprites = std::move(sprites);
    update();
}

void GridPainter::setEffects(EffectsController *effects)
{
    if (effects == m_effects)
        return;
    if (m_effects)
        m_effects->gridNotifier().remove(m_effectsToken);
    m_effects = effects;
    m_effectsToken = m_effects ? m_effects->gridNotifier().add([this] { update(); }) : 0;
}

void GridPainter::setNumbers(bool on)
{
    if (on == m_numbers)
        return;
    m_numbers = on;
    emit numbersChanged();
    update();
}

QSGNode *GridPainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (!m_ctrl || !m_view || !m_model) {
        delete oldNode;
        return nullptr;
    }
    // The interface thread waits during this call, so the run may be read (and the painter's
    // two writes made) here; what is drawn later comes from the scene alone.
    m_scene->sync(*m_ctrl, *m_view, *m_model, m_numbers, m_sprites, size());
    return updateTiledPainterNode(this, oldNode, [scene = m_scene](QPainter &painter) { scene->paint(painter); },
                                  m_scene->changedArea());
}

} // namespace cellora
