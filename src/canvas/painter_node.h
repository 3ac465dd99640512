// A scene-graph node that draws with a QPainter: straight into the frame on the software scene
// graph; on other scene graphs into an image the size of the item, shown as a texture.
#pragma once

#include <QPainter>
#include <QQuickItem>
#include <QSGNode>

#include <functional>

namespace cellora {

using PaintFunction = std::function<void(QPainter &)>;

// Returns the node for the item's updatePaintNode; `paint` draws in item coordinates and may run
// on the render thread after the sync, so it must only use data copied during the sync.
QSGNode *updatePainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint);

} // namespace cellora
