// The painting grid as a Qt Quick item: draws a run's cells, numbers, wrong tints, grid lines,
// cell animations and finder ring through the view transform (see GridScene). Holds no game state.
#pragma once

#include "canvas/grid_scene.h"
#include "game/effects_controller.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

class PaintController;
class ViewTransform;
class GridModel;
struct Sprites;

class GridPainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool numbers READ numbers WRITE setNumbers NOTIFY numbersChanged)

public:
    explicit GridPainter(QQuickItem *parent = nullptr);
    ~GridPainter() override;

    // The run to draw. The objects must outlive the item or be replaced (or cleared with nulls)
    // before they go. The item repaints when any of them notifies.
    void setRun(PaintController *ctrl, ViewTransform *view, const GridModel *model);
    void setSprites(std::shared_ptr<const Sprites> sprites);
    // The effects controller whose grid notifier drives the cell animations between strokes.
    void setEffects(EffectsController *effects);

    bool numbers() const { return m_numbers; }
    void setNumbers(bool on);

    // For tests: the scene as of the last frame.
    const GridScene &scene() const { return *m_scene; }

signals:
    void numbersChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void disconnectRun();

    PaintController *m_ctrl = nullptr;
    ViewTransform *m_view = nullptr;
    const GridModel *m_model = nullptr;
    EffectsController *m_effects = nullptr;
    std::shared_ptr<const Sprites> m_sprites;
    bool m_numbers = true;
    std::uint64_t m_ctrlToken = 0;
    std::uint64_t m_viewToken = 0;
    Notifier::Token m_effectsToken = 0;
    std::shared_ptr<GridScene> m_scene = std::make_shared<GridScene>();
};

} // namespace cellora
