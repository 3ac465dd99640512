// The effects layer as a Qt Quick item: covers the whole window above the screen content, draws
// an EffectsController's particles and score labels, and lets every input through.
#pragma once

#include "canvas/effects_scene.h"
#include "game/effects_controller.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

struct Sprites;

class EffectsPainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EffectsPainter(QQuickItem *parent = nullptr);
    ~EffectsPainter() override;

    // The controller must outlive the item or be replaced (or cleared) before it goes.
    void setEffects(EffectsController *effects);
    void setSprites(std::shared_ptr<const Sprites> sprites);

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    EffectsController *m_effects = nullptr;
    std::shared_ptr<const Sprites> m_sprites;
    Notifier::Token m_token = 0;
    std::shared_ptr<EffectsScene> m_scene = std::make_shared<EffectsScene>();
};

} // namespace cellora
