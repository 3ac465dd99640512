// A scene-graph node that draws with a QPainter: straight into the frame on the software scene
// graph; on other scene graphs into an image the size of the item, shown as a texture.
#pragma once

#include <QPainter>
#include <QQuickItem>
#include <QSGNode>

#include <functional>
#include <optional>

namespace cellora {

using PaintFunction = std::function<void(QPainter &)>;

// Returns the node for the item's updatePaintNode; `paint` draws in item coordinates and may run
// on the render thread after the sync, so it must only use data copied during the sync.
QSGNode *updatePainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint);

// The same for drawing of which only `changed` (item coordinates; nullopt: all of it) differs
// from the last frame's. On the software scene graph the item is covered by tiles of their own
// nodes and only the tiles that `changed` touches are repainted.
QSGNode *updateTiledPainterNode(QQuickItem *item, QSGNode *oldNode, PaintFunction paint,
                                const std::optional<QRectF> &changed);

// The same for drawing made of `count` separate pieces, piece i drawn by paint(painter, i) within
// bounds(i) (item coordinates), in order. On the software scene graph each piece is a node of
// its own, so a frame repaints only where pieces were and are, not the whole item; on the others
// each piece is drawn into a small image of its own, so a frame uploads only the pieces.
QSGNode *updatePieceNodes(QQuickItem *item, QSGNode *oldNode, int count, const std::function<QRectF(int)> &bounds,
                          const std::function<void(QPainter &, int)> &paint);

} // namespace cellora
