// Before any Qt header: the controller has a member named like Qt's emit keyword.
#include "game/paint_controller.h"

#include "canvas/effects_scene.h"

#include "canvas/raster_ops.h"
#include "canvas/sprites.h"
#include "game/view_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace cellora {

namespace {

// Tinted shapes are cached per colour; colours are rounded to steps of 8 so that the random
// colours of bursts share entries (a difference of at most 4 levels per channel).
constexpr std::uint32_t quantise(std::uint32_t rgb)
{
    // Only the low three bytes are rebuilt, so a top byte in the input is dropped and stays free
    // for other uses in the result.
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        std::uint32_t c = (rgb >> shift) & 0xFFu;
        // Adding 4 before clearing the low three bits rounds to the nearest multiple of 8: 99
        // becomes 96 and 100 becomes 104. From 252 up the sum reaches 256, which would spill into
        // the next channel, hence the cap at 255.
        c = std::min<std::uint32_t>(255u, (c + 4u) & ~7u);
        out |= c << shift;
    }
    return out;
}

// On reaching this many entries the tint cache is emptied as a whole, not entry by entry.
constexpr int kMaxTints = 1024;

// ceil(v) clamped to [0, n], without a library call.
int ceilWithin(double v, int n)
{
    if (v <= 0)
        return 0;
    if (v >= n)
        return n;
    // The guards above leave 0 < v < n, so the cast truncates downwards and the comparison adds
    // one for a fraction: 2.3 gives 3, 2.0 gives 2.
    const int i = static_cast<int>(v);
    return i + (i < v);
}

// The steps i in [0, n) at which start + step * i lies in [low, high); `inverse` is 1 / step.
std::pair<int, int> span(double start, double step, double inverse, double low, double high, int n)
{
    // With practically no step the position is the same for the whole row, so the row is either
    // all in or all out. This test must come before `inverse` is used, since that may be infinite
    // here.
    if (std::abs(step) < 1e-12)
        return start >= low && start < high ? std::pair {0, n} : std::pair {0, 0};
    double from = (low - start) * inverse, to = (high - start) * inverse;
    // A negative step meets the high bound first. With start 10, step -2, low 1 and high 7 the
    // crossings are 4.5 and 1.5; swapped and rounded up they give steps 2 to 4, at positions 6, 4
    // and 2.
    if (step < 0)
        std::swap(from, to);
    return {ceilWithin(from, n), ceilWithin(to, n)};
}

// v in 16.16 fixed point, rounded half away from zero (as lround, for |v| below 32768).
std::int32_t fixed(double v)
{
    const double w = v * 65536;
    // The cast cuts towards zero, so the half has to carry the sign of the value to round negative
    // numbers away from zero as well.
    return static_cast<std::int32_t>(w + (w >= 0 ? 0.5 : -0.5));
}

} // namespace

// The font is set once here. Laid-out labels are cached by text alone, so changing it later would
// also require clearing m_labelTexts.
EffectsScene::EffectsScene()
{
    m_labelFont.setFamily(QStringLiteral("Noto Sans"));
    m_labelFont.setPixelSize(18);
    m_labelFont.setWeight(QFont::Black);
}

// Returns a position in m_tints, building the 64 by 64 tinted pixmap on a miss. Only the painter
// path needs these; drawBatch colours the shape's coverage itself.
int EffectsScene::tintFor(ParticleSprite sprite, std::uint32_t rgb) const
{
    // The shape number sits above the 24 colour bits, so one integer identifies the pair: shape 2
    // with colour 0x646464 gives 0x02686868.
    const std::uint32_t key = quantise(rgb) | static_cast<std::uint32_t>(sprite) << 24;
    if (const auto it = m_tintIndex.constFind(key); it != m_tintIndex.constEnd())
        return it.value();
    // The index holds positions in m_tints, so both containers have to be emptied together.
    if (m_tints.size() >= kMaxTints) {
        m_tints.clear();
        m_tintIndex.clear();
    }
    // The atlas is white on transparent: keeping the colour where the shape has coverage is
    // the shape multiplied by the colour.
    QImage tinted(64, 64, QImage::Format_ARGB32_Premultiplied);
    // The fill must be opaque: DestinationIn multiplies what is already there by the shape's
    // alpha, and a transparent fill would leave nothing.
    tinted.fill(QColor::fromRgb(quantise(rgb) | 0xFF000000u));
    {
        // The inner scope ends the painter before the image is moved into a pixmap.
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), m_sprites->effectsAtlas,
                    Sprites::effectRect(static_cast<EffectSprite>(sprite)));
    }
    m_tints.push_back({key, QPixmap::fromImage(std::move(tinted))});
    const int index = static_cast<int>(m_tints.size() - 1);
    m_tintIndex.insert(key, index);
    return index;
}

// Turns a particle into a flat drawing record. The colour's top byte becomes the opacity and is
// kept out of `rgb`, so a fading particle keeps using the same tint: 0x80FF0000 gives opacity
// 0.502 and colour 0xFF0000.
void EffectsScene::add(std::vector<SpriteDraw> &batch, const Particle &p)
{
    const ParticleLook look = EffectsController::look(p);
    const float opacity = static_cast<float>(((look.colour >> 24) & 0xFFu) / 255.0);
    // Invisible particles are dropped here, so they also take no piece number.
    if (opacity <= 0 || look.size <= 0)
        return;
    batch.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(look.size),
                     static_cast<float>(p.rot * 180 / std::numbers::pi), opacity, look.colour & 0xFFFFFFu,
                     p.sprite});
}

// Rebuilds the drawing lists from scratch on each call, so that painting reads only the copies and
// not the controller. Tables derived from the sprites are kept until a different sprite object
// arrives.
void EffectsScene::sync(const EffectsController &effects, std::shared_ptr<const Sprites> sprites)
{
    if (m_sprites != sprites) {
        m_sprites = std::move(sprites);
        m_tints.clear();
        m_tintIndex.clear();
        m_shapeAlpha.clear();
        if (m_sprites) {
            // Shapes are appended in numeric order, all the same size; drawBatch finds a shape by
            // multiplying its number by that size.
            for (std::size_t sprite = 0; sprite < m_shapeBoxes.size(); ++sprite) {
                const QRect cell = Sprites::effectRect(static_cast<EffectSprite>(sprite));
                const std::vector<std::uint8_t> shape = raster::paddedCoverage(m_sprites->effectsAtlas, cell);
                m_shapeAlpha.insert(m_shapeAlpha.end(), shape.begin(), shape.end());
                m_shapeBoxes[sprite] = raster::coverageBox(shape);
            }
        }
    }
    // Cleared before the early return, so that a scene without work draws nothing instead of
    // repeating the previous frame.
    m_cellSprites.clear();
    m_screenSprites.clear();
    m_labels.clear();
    if (!m_sprites || !effects.hasWork())
        return;

    const ViewTransform *view = effects.view();
    m_hasView = view != nullptr;
    if (view) {
        const PointF origin = effects.canvasOrigin();
        m_canvasClip = QRectF(origin.x, origin.y, view->viewport().width, view->viewport().height);
        // Scaling applies to the cell coordinates first, then the translation. With origin 100,
        // offset 20 and scale 8, cell position 5 lands at 100 + 20 + 40 = 160.
        m_cellTransform = QTransform::fromTranslate(origin.x + view->offset().x, origin.y + view->offset().y)
                              .scale(view->scale(), view->scale());
    }
    for (const Particle &p : effects.particles()) {
        if (!effects.isShown(p))
            continue;
        if (p.space == Space::cell) {
            // Without a view a cell position has no place in the window, so the particle is left
            // out.
            if (view)
                add(m_cellSprites, p);
        } else {
            add(m_screenSprites, p);
        }
    }
    for (const FlyIn &f : effects.flyIns()) {
        const FlyInLook look = effects.look(f);
        m_labels.push_back({QPointF(look.position.x, look.position.y), QColor::fromRgba(look.colour),
                            look.scale, QString::fromStdString(look.text)});
    }
}

// The painter route for sprites. Merging only neighbours in the list, not equal colours from
// further on, keeps overlapping sprites stacked in the right order.
void EffectsScene::paintBatch(QPainter &painter, const SpriteDraw *first, std::size_t count) const
{
    // Consecutive sprites of one colour go in one call; the list order is kept.
    std::size_t i = 0;
    while (i < count) {
        const int tint = tintFor(first[i].sprite, first[i].rgb);
        // The buffer is a member so that its capacity is reused from run to run.
        m_fragments.clear();
        for (; i < count && tintFor(first[i].sprite, first[i].rgb) == tint; ++i) {
            const SpriteDraw &s = first[i];
            // A fragment is placed by its centre and scaled from the 64-pixel tint, so a sprite of
            // size 32 gets a scale of 0.5.
            m_fragments.push_back(QPainter::PixmapFragment::create(
                QPointF(s.x, s.y), QRectF(0, 0, 64, 64), s.size / 64, s.size / 64, s.rotation, s.opacity));
        }
        painter.drawPixmapFragments(m_fragments.data(), static_cast<int>(m_fragments.size()),
                                    m_tints[static_cast<std::size_t>(tint)].pixmap);
    }
}

// The pixel route for sprites: walks the device pixels and maps each back into the shape. The
// rectangles of a region do not overlap, so a sprite crossing several of them is blended only once
// per pixel.
void EffectsScene::drawBatch(QImage &image, const QRegion &clip, const SpriteDraw *first, std::size_t count,
                             const QTransform &toDevice) const
{
    // One factor serves both axes because the transform has a uniform scale and no rotation.
    const double k = toDevice.m11();
    const raster::Rows rows(image);
    for (const QRect &area : clip) {
        for (const SpriteDraw &s : std::span(first, count)) {
            const double size = s.size * k;
            const double cx = toDevice.dx() + s.x * k, cy = toDevice.dy() + s.y * k;
            const double angle = s.rotation * std::numbers::pi / 180;
            const double cosA = std::cos(angle), sinA = std::sin(angle);
            // Half the side of the upright box around the rotated square: size 64 at 45 degrees
            // gives 32 * 1.414, about 45.3.
            const double half = size / 2 * (std::abs(cosA) + std::abs(sinA));
            const int x0 = std::max(area.left(), static_cast<int>(std::floor(cx - half)));
            // QRect's right() is the last pixel inside, while x1 is one past the end; the same
            // holds for bottom() and y1.
            const int x1 = std::min(area.right() + 1, static_cast<int>(std::ceil(cx + half)));
            const int y0 = std::max(area.top(), static_cast<int>(std::floor(cy - half)));
            const int y1 = std::min(area.bottom() + 1, static_cast<int>(std::ceil(cy + half)));
            // Also keeps a zero size away from the division below.
            if (x0 >= x1 || y0 >= y1 || size <= 0)
                continue;
            // Shape texels per device pixel, along a row of pixels and down a column.
            const double texels = 64 / size;
            const double du = cosA * texels, dv = -sinA * texels;
            // At right angles one of these can be infinite; span() does not read it when the step
            // is that small.
            const double inverseU = 1 / du, inverseV = 1 / dv;
            const std::int32_t duFixed = fixed(du), dvFixed = fixed(dv);
            const auto sprite = static_cast<std::size_t>(s.sprite);
            // The extra row and column skip the border, so index 0 is the shape's own first texel
            // and an index of -1 still reads border bytes.
            const std::uint8_t *shape = m_shapeAlpha.data() + sprite * raster::kPaddedSide * raster::kPaddedSide
                + raster::kPaddedSide + 1;
            const QRect &box = m_shapeBoxes[sprite];
            const int alpha = static_cast<int>(std::lround(s.opacity * 255));
            const QRgb colour = 0xFF000000u | s.rgb;
            for (int py = y0; py < y1; ++py) {
                const double dx = x0 + 0.5 - cx, dy = py + 0.5 - cy;
                // The pixel centre in shape texels, from the shape's top-left corner.
                const double u = (cosA * dx + sinA * dy) * texels + 32;
                const double v = (-sinA * dx + cosA * dy) * texels + 32;
                // Only the pixels whose centres fall where the shape has coverage.
                const auto [fromU, toU] = span(u, du, inverseU, box.left(), box.right() + 1, x1 - x0);
                const auto [fromV, toV] = span(v, dv, inverseV, box.top(), box.bottom() + 1, x1 - x0);
                // A pixel has to be inside the box on both axes, so the two ranges are
                // intersected.
                const int from = std::max(fromU, fromV), to = std::min(toU, toV);
                if (from >= to)
                    continue;
                // Positions less half a texel (texel centres), in 16.16 fixed point: from -1 to 63
                // in whole texels, inside the padded shape.
                std::int32_t su = fixed(u - 0.5) + from * duFixed;
                // Jumps straight to the first covered pixel; from there the loop only adds the
                // steps.
                std::int32_t sv = fixed(v - 0.5) + from * dvFixed;
                QRgb *line = rows(py) + x0;
                for (int i = from; i < to; ++i, su += duFixed, sv += dvFixed) {
                    // The top 8 of the 16 fraction bits are the blend weights. Negative positions
                    // work too: -0.25 shifts down to texel -1 with weight 192, which is three
                    // quarters of the way to texel 0.
                    const int fu = (su >> 8) & 0xFF, fv = (sv >> 8) & 0xFF;
                    const std::uint8_t *rowA = shape + (sv >> 16) * raster::kPaddedSide + (su >> 16);
                    const std::uint8_t *rowB = rowA + raster::kPaddedSide;
                    const int a00 = rowA[0], a01 = rowA[1], a10 = rowB[0], a11 = rowB[1];
                    if ((a00 | a01 | a10 | a11) == 0)
                        continue;
                    const int upper = a00 * (256 - fu) + a01 * fu;
                    const int lower = a10 * (256 - fu) + a11 * fu;
                    // The weights add up to 65536 and 32768 rounds to nearest. With 255 on the
                    // left, 0 on the right and fu at 128, the result is 128.
                    const int coverage = (upper * (256 - fv) + lower * fv + 32768) >> 16; // 0..255
                    // Opacity and coverage combine into one alpha first: 128 and 128 give about
                    // 64.
                    line[i] = raster::over(raster::byteMul(colour, raster::div255(alpha * coverage)), line[i]);
                }
            }
        }
    }
}

// Cell sprites lie lowest, then screen sprites, then labels. The piece numbering follows the same
// order and must change with it.
void EffectsScene::paint(QPainter &painter) const
{
    paintRange(painter, true, m_cellSprites.data(), m_cellSprites.size(), 0, 0);
    paintRange(painter, false, m_screenSprites.data(), m_screenSprites.size(), 0, m_labels.size());
}

int EffectsScene::pieceCount() const
{
    return static_cast<int>(m_cellSprites.size() + m_screenSprites.size() + m_labels.size());
}

// The piece number is reduced group by group until it falls inside one. There is no range check,
// so it must be from 0 to pieceCount() - 1.
QRectF EffectsScene::pieceBounds(int piece) const
{
    auto index = static_cast<std::size_t>(piece);
    const auto square = [](const SpriteDraw &s) {
        const double angle = s.rotation * std::numbers::pi / 180;
        // The rotated square's box, and a pixel around it for the sampling at its edge.
        const double half = s.size / 2 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
        return QRectF(s.x - half, s.y - half, 2 * half, 2 * half);
    };
    if (index < m_cellSprites.size()) {
        // Matches paintRange, which draws no cell sprites without a view.
        if (!m_hasView)
            return {};
        // The margin is added after mapping so that it is one window pixel at whatever zoom; the
        // clip is the one used when drawing.
        return m_cellTransform.mapRect(square(m_cellSprites[index])).adjusted(-1, -1, 1, 1) & m_canvasClip;
    }
    index -= m_cellSprites.size();
    if (index < m_screenSprites.size())
        return square(m_screenSprites[index]).adjusted(-1, -1, 1, 1);
    const Label &label = m_labels[index - m_screenSprites.size()];
    // Labels are scaled about their centre when drawn, so the box grows alike. A 40 by 20 text at
    // scale 1.5 is 60 by 30, and the margin of half its height makes that 90 by 60.
    const QSizeF size = labelText(label.text).size() * label.scale;
    // Glyphs may reach a little past the laid-out box (heavy weight, overhangs).
    return QRectF(label.position - QPointF(size.width() / 2, size.height() / 2), size)
        .adjusted(-size.height() / 2, -size.height() / 2, size.height() / 2, size.height() / 2);
}

// Splits the piece number as pieceBounds does and draws a range of one through paintRange, so a
// piece gets the same clip and transform as in a full paint.
void EffectsScene::paintPiece(QPainter &painter, int piece) const
{
    auto index = static_cast<std::size_t>(piece);
    if (index < m_cellSprites.size()) {
        paintRange(painter, true, m_cellSprites.data() + index, 1, 0, 0);
        return;
    }
    index -= m_cellSprites.size();
    if (index < m_screenSprites.size()) {
        paintRange(painter, false, m_screenSprites.data() + index, 1, 0, 0);
        return;
    }
    index -= m_screenSprites.size();
    paintRange(painter, false, nullptr, 0, index, index + 1);
}

// The reference points into the hash and a later insertion may move it, so use it before asking
// for another text.
const QStaticText &EffectsScene::labelText(const QString &text) const
{
    auto it = m_labelTexts.find(text);
    if (it == m_labelTexts.end()) {
        QStaticText laidOut(text);
        // Without this Qt would guess the format and could read a label as rich text.
        laidOut.setTextFormat(Qt::PlainText);
        // Laying out with the label font here makes size() right before the text is first drawn,
        // which centring and pieceBounds rely on.
        laidOut.prepare(QTransform(), m_labelFont);
        it = m_labelTexts.insert(text, laidOut);
    }
    return *it;
}

void EffectsScene::paintRange(QPainter &painter, bool cell, const SpriteDraw *first, std::size_t count,
                              std::size_t labelFrom, std::size_t labelTo) const
{
    // The cell transform and canvas clip are only set when there is a view; labels in the range
    // are still drawn.
    if (cell && !m_hasView)
        count = 0;
    if (count == 0 && labelFrom >= labelTo)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (count > 0) {
        QTransform toDevice;
        QImage *image = raster::directTarget(painter, &toDevice);
        // Clips come in whole pixels only with a translation by whole pixels.
        if (image && toDevice.dx() == std::floor(toDevice.dx()) && toDevice.dy() == std::floor(toDevice.dy())) {
            const QRegion clip = raster::deviceClip(painter, *image);
            // The canvas clip is in window coordinates, so it is mapped to device pixels and
            // widened to whole ones. In the product of transforms the cell transform applies
            // first.
            if (cell)
                drawBatch(*image, clip & toDevice.mapRect(m_canvasClip).toAlignedRect(), first, count,
                          m_cellTransform * toDevice);
            else
                drawBatch(*image, clip, first, count, toDevice);
        } else if (cell) {
            painter.save();
            // The clip is set before the cell transform, because the painter reads the rectangle
            // in its current coordinates, and these must still be the window's.
            painter.setClipRect(m_canvasClip, Qt::IntersectClip);
            painter.setTransform(m_cellTransform, true);
            paintBatch(painter, first, count);
            painter.restore();
        } else {
            paintBatch(painter, first, count);
        }
    }

    painter.setFont(m_labelFont);
    for (std::size_t i = labelFrom; i < labelTo; ++i) {
        const Label &label = m_labels[i];
        const QStaticText &text = labelText(label.text);
        const QSizeF size = text.size();
        painter.save();
        // Moving the origin to the label's centre before scaling, then drawing at minus half the
        // unscaled size, keeps the label centred on its position at any scale.
        painter.translate(label.position);
        painter.scale(label.scale, label.scale);
        painter.setPen(label.colour);
        painter.drawStaticText(QPointF(-size.width() / 2, -size.height() / 2), text);
        painter.restore();
    }
    painter.restore();
}

} // namespace cellora
