// What the effects painter draws: the particles of both spaces and the flying score labels.
// sync() copies them from the effects controller (on the interface thread); paint() draws them
// with a QPainter in window coordinates (any thread): on raster frames drawn without scaling the
// sprites go straight into the frame's pixels, elsewhere through the painter.
#pragma once

#include "game/effects_controller.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QRectF>
#include <QStaticText>
#include <QTransform>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cellora {

struct Sprites;

class EffectsScene
{
public:
    EffectsScene();

    void sync(const EffectsController &effects, std::shared_ptr<const Sprites> sprites);
    void paint(QPainter &painter) const;

    // The same drawing in pieces, for a scene graph that repaints only what changed: the cell
    // sprites, the screen sprites and the labels, in drawing order. Piece i covers at most
    // pieceBounds(i) (window coordinates); painting pieces 0 .. count - 1 in turn draws what
    // paint() draws.
    int pieceCount() const;
    QRectF pieceBounds(int piece) const;
    void paintPiece(QPainter &painter, int piece) const;

    int spriteCount() const { return static_cast<int>(m_cellSprites.size() + m_screenSprites.size()); }

private:
    struct SpriteDraw
    {
        float x, y, size, rotation; // rotation in degrees
        float opacity;
        std::uint32_t rgb;
        ParticleSprite sprite;
    };
    struct Label
    {
        QPointF position;
        QColor colour;
        double scale;
        QString text;
    };
    struct Tint
    {
        std::uint32_t key;
        QPixmap pixmap;
    };

    int tintFor(ParticleSprite sprite, std::uint32_t rgb) const;
    void add(std::vector<SpriteDraw> &batch, const Particle &p);
    // Draws `count` sprites of a batch from `first`, and the labels in [labelFrom, labelTo).
    void paintRange(QPainter &painter, bool cell, const SpriteDraw *first, std::size_t count, std::size_t labelFrom,
                    std::size_t labelTo) const;
    void paintBatch(QPainter &painter, const SpriteDraw *first, std::size_t count) const;
    // Each sprite rotated and scaled about its centre: every device pixel whose centre lies in
    // the sprite's square samples the shape bilinearly. `toDevice` is a translation and a
    // uniform scale; `clip` is in device pixels.
    void drawBatch(QImage &image, const QRegion &clip, const SpriteDraw *first, std::size_t count,
                   const QTransform &toDevice) const;
    const QStaticText &labelText(const QString &text) const;

    std::shared_ptr<const Sprites> m_sprites;
    std::vector<SpriteDraw> m_cellSprites;
    std::vector<SpriteDraw> m_screenSprites;
    bool m_hasView = false;
    QRectF m_canvasClip;
    QTransform m_cellTransform;
    std::vector<Label> m_labels;
    std::vector<std::uint8_t> m_shapeAlpha; // per shape, its coverage with a border, one byte per texel
    std::array<QRect, 5> m_shapeBoxes; // per shape, in its texels
    // Shapes tinted per colour, made when a painter frame first needs them.
    mutable std::vector<Tint> m_tints;
    mutable QHash<std::uint32_t, int> m_tintIndex;
    QFont m_labelFont;
    mutable QHash<QString, QStaticText> m_labelTexts; // laid out once per text
    mutable std::vector<QPainter::PixmapFragment> m_fragments;
};

} // namespace cellora
