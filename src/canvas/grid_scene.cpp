// Before any Qt header: the controller has a member named like Qt's emit keyword.
#include "game/paint_controller.h"

#include "canvas/grid_scene.h"

#include "canvas/sprites.h"
#include "game/grid_model.h"
#include "game/spring.h"
#include "game/view_transform.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

constexpr double kGlyphScale = 0.0128125; // 64 atlas pixels -> 0.82 of a cell
constexpr double kWrongTintAlpha = 0.42;
constexpr std::uint8_t kEmpty = 255;

QColor colourAt(QRgb argb, double alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlpha(static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0)));
    return c;
}

// The spring of the cell pop: natural frequency 24/s, damping ratio 0.42, from 0 to 1.
double popSpring(double t)
{
    if (t <= 0)
        return 0;
    return 1
        - std::exp(-10.08 * t)
        * (std::cos(21.78057850471378 * t) + 0.46279762485732295 * std::sin(21.78057850471378 * t));
}

} // namespace

int GridScene::div255(int x)
{
    // x / 255 rounded, for 0 <= x <= 255 * 255 * 2.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

double GridScene::numberStrength(bool numbersOn, double scale)
{
    return numbersOn ? smoothstep(8.5, 15, scale) : 0.0;
}

double GridScene::gridLineAlpha(double scale)
{
    return 0.22 * smoothstep(6, 13, scale);
}

std::size_t GridScene::bufferBytes() const
{
    std::size_t wrong = 0;
    for (const auto &cells : m_wrongByColour)
        wrong += cells.capacity() * sizeof(int);
    return m_glyphs.capacity() * sizeof(Glyph) + m_fragments.capacity() * sizeof(QPainter::PixmapFragment)
        + wrong + m_fx.capacity() * sizeof(Fx);
}

void GridScene::rebuildCells(const PaintController &ctrl, const GridModel &model)
{
    m_width = model.width();
    m_height = model.height();
    m_cells = QImage(m_width, m_height, QImage::Format_RGB32);
    const std::vector<std::uint8_t> &target = ctrl.target();
    const std::vector<std::uint32_t> &greys = model.greys();
    for (int y = 0; y < m_height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_cells.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            const std::uint8_t g = target[static_cast<std::size_t>(y * m_width + x)];
            line[x] = g == kEmpty ? 0xFFFFFFFFu : greys[g];
        }
    }
    m_paintedSeen = 0;
    m_lastSyncTexels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_wrongRevision = -1;
}

void GridScene::sync(PaintController &ctrl, const ViewTransform &view, const GridModel &model, bool numbersOn,
                     std::shared_ptr<const Sprites> sprites, QSizeF canvasSize)
{
    m_lastSyncTexels = 0;
    if (m_ctrl != &ctrl || m_model != &model || m_cells.isNull()) {
        m_ctrl = &ctrl;
        m_model = &model;
        m_colours.assign(model.colours().begin(), model.colours().end());
        m_tints.clear();
        rebuildCells(ctrl, model);
    }
    if (m_sprites != sprites) {
        m_sprites = std::move(sprites);
        m_tints.clear();
        m_atlasAlpha.clear();
        if (m_sprites) {
            const QImage atlas = m_sprites->glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            m_atlasAlpha.resize(static_cast<std::size_t>(atlas.width() * atlas.height()));
            for (int y = 0; y < atlas.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(atlas.constScanLine(y));
                for (int x = 0; x < atlas.width(); ++x)
                    m_atlasAlpha[static_cast<std::size_t>(y * atlas.width() + x)]
                        = static_cast<std::uint8_t>(qAlpha(line[x]));
            }
        }
    }

    // Painted cells are never unpainted within a run, so the cells painted since the last sync
    // are the tail of the painting-order list.
    const std::vector<int> &painted = ctrl.paintedCells();
    const std::vector<std::uint8_t> &target = ctrl.target();
    for (std::size_t i = m_paintedSeen; i < painted.size(); ++i) {
        const int cell = painted[i];
        const QRgb colour = m_colours[target[static_cast<std::size_t>(cell)]];
        reinterpret_cast<QRgb *>(m_cells.scanLine(cell / m_width))[cell % m_width] = colour;
    }
    m_lastSyncTexels += painted.size() - m_paintedSeen;
    m_paintedSeen = painted.size();

    m_canvas = canvasSize;
    m_scale = view.scale();
    m_offset = QPointF(view.offset().x, view.offset().y);
    const auto bound = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    m_left = bound(std::floor(-m_offset.x() / m_scale), m_width);
    m_top = bound(std::floor(-m_offset.y() / m_scale), m_height);
    m_right = bound(std::ceil((m_canvas.width() - m_offset.x()) / m_scale), m_width);
    m_bottom = bound(std::ceil((m_canvas.height() - m_offset.y()) / m_scale), m_height);

    m_numberStrength = numberStrength(numbersOn, m_scale);
    m_glyphs.clear();
    if (m_numberStrength > 0.02 && m_sprites) {
        // Each glyph colour is the number colour with its alpha times the fade, as a byte.
        m_glyphColours.clear();
        for (const std::uint32_t ink : model.numberColours()) {
            const int a = static_cast<int>(std::lround(qAlpha(ink) * m_numberStrength));
            m_glyphColours.push_back(
                {div255(qRed(ink) * a), div255(qGreen(ink) * a), div255(qBlue(ink) * a), a});
        }
        syncNumbers(ctrl, model);
    }

    if (m_wrongRevision != ctrl.wrongRevision()) {
        m_wrongByColour.assign(m_colours.size(), {});
        for (int cell : ctrl.wrongCells())
            m_wrongByColour[ctrl.wrong()[static_cast<std::size_t>(cell)]].push_back(cell);
        m_wrongRevision = ctrl.wrongRevision();
    }

    m_gridAlpha = gridLineAlpha(m_scale);

    const std::int64_t now = ctrl.clockMs();
    m_fx.clear();
    if (!ctrl.fx().empty()) {
        ctrl.removeFxIf(
            [now](const CellFx &fx) { return now - fx.startMs > (fx.wrong ? kShakeMs : kPopMs); });
        const CellFxList &list = ctrl.fx();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const CellFx &fx = list[i];
            const auto cell = static_cast<std::size_t>(fx.cell);
            QRgb colour;
            if (fx.wrong) {
                const std::uint8_t w = ctrl.wrong()[cell];
                colour = m_colours[w == kEmpty ? static_cast<std::size_t>(ctrl.selected()) : w];
            } else {
                colour = m_colours[target[cell]];
            }
            m_fx.push_back({fx.cell, static_cast<double>(now - fx.startMs) / 1000.0, fx.wrong, colour});
        }
    }

    m_finderCell.reset();
    if (const std::optional<int> finder = ctrl.finderCell()) {
        const double e = static_cast<double>(now - ctrl.finderAtMs()) / 1000.0;
        if (e > kFinderSeconds) {
            ctrl.clearFinderCell();
        } else {
            m_finderCell = finder;
            m_finderSeconds = e;
        }
    }
}

int GridScene::tintFor(QRgb colour)
{
    for (std::size_t i = 0; i < m_tints.size(); ++i) {
        if (m_tints[i].colour == colour)
            return static_cast<int>(i);
    }
    // The atlas is white on transparent: keeping the tint where the atlas has coverage is the
    // atlas multiplied by the colour.
    QImage tinted(m_sprites->glyphAtlas.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(QColor::fromRgba(colour));
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, m_sprites->glyphAtlas);
    }
    m_tints.push_back({colour, QPixmap::fromImage(std::move(tinted))});
    return static_cast<int>(m_tints.size() - 1);
}

void GridScene::syncNumbers(const PaintController &ctrl, const GridModel &model)
{
    const CellRect visible {m_left, m_top, m_right, m_bottom};
    if (visible.isEmpty())
        return;
    const std::vector<std::uint8_t> &target = ctrl.target();
    const std::vector<std::uint8_t> &painted = ctrl.painted();
    std::uint8_t tintOf[256];
    std::fill(std::begin(tintOf), std::end(tintOf), std::uint8_t {0});
    for (std::size_t g = 0; g < model.numberColours().size(); ++g)
        tintOf[g] = static_cast<std::uint8_t>(tintFor(model.numberColours()[g]));
    for (int row = visible.top; row < visible.bottom; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
        for (int column = visible.left; column < visible.right; ++column) {
            const std::size_t cell = base + static_cast<std::size_t>(column);
            const std::uint8_t g = target[cell];
            if (g == kEmpty || painted[cell])
                continue;
            m_glyphs.push_back({static_cast<float>(column + 0.5), static_cast<float>(row + 0.5),
                                static_cast<std::uint16_t>(64 * (g % 6)),
                                static_cast<std::uint16_t>(64 * (g / 6)), tintOf[g], g});
        }
    }
}

void GridScene::paint(QPainter &painter) const
{
    m_atlasCalls = 0;
    if (m_cells.isNull())
        return;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), m_canvas), Qt::IntersectClip);
    const QTransform base = painter.transform();
    painter.translate(m_offset);
    painter.scale(m_scale, m_scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // White, greys and painted colours in one scaled draw of the visible texels.
    if (m_left < m_right && m_top < m_bottom) {
        const QRectF cells(m_left, m_top, m_right - m_left, m_bottom - m_top);
        painter.drawImage(cells, m_cells, cells);
    }

    // Numbers lie between the greys and the painted colours; painted cells have none, so they
    // can be drawn after the texels.
    if (!m_glyphs.empty()) {
        m_atlasCalls = 1;
        if (!paintNumbersDirect(painter, base))
            paintNumbersWithPainter(painter);
    }

    paintWrongTints(painter);
    paintGridLines(painter, base);
    paintFx(painter);
    paintFinder(painter);
    painter.restore();
}

// The glyphs straight into a raster frame: every pixel whose centre lies in a sprite samples the
// atlas bilinearly, as a scaled sprite does, without a QPainter call per glyph. Only for frames
// that are images drawn without scaling or rotation; otherwise the painter does it.
bool GridScene::paintNumbersDirect(QPainter &painter, const QTransform &base) const
{
    QImage *image = directTarget(painter, base);
    if (!image)
        return false;
    const QRegion clip = deviceClip(painter, base, *image);
    const double bx = base.dx() + m_offset.x();
    const double by = base.dy() + m_offset.y();
    const double s = m_scale;
    const double step = 1.0 / (s * 0.0128125); // atlas pixels per device pixel
    const int atlasWidth = m_sprites->glyphAtlas.width();
    const std::uint8_t *alpha = m_atlasAlpha.data();
    for (const QRect &area : clip) {
        for (const Glyph &g : m_glyphs) {
            const double left = g.x - 0.41, top = g.y - 0.41;
            const int x0 = std::max(area.left(), static_cast<int>(std::ceil(bx + left * s - 0.5)));
            const int x1
                = std::min(area.right() + 1, static_cast<int>(std::ceil(bx + (left + 0.82) * s - 0.5)));
            const int y0 = std::max(area.top(), static_cast<int>(std::ceil(by + top * s - 0.5)));
            const int y1
                = std::min(area.bottom() + 1, static_cast<int>(std::ceil(by + (top + 0.82) * s - 0.5)));
            if (x0 >= x1 || y0 >= y1)
                continue;
            const std::array<int, 4> &c = m_glyphColours[g.colour];
            const std::uint8_t *cell = alpha + g.sourceTop * atlasWidth + g.sourceLeft;
            // Atlas positions in 16.16 fixed point; weights of the four taps in 8 bits.
            const auto stepFixed = static_cast<std::int32_t>(std::lround(step * 65536.0));
            for (int py = y0; py < y1; ++py) {
                const double ay = ((py + 0.5 - by) / s - top) / 0.0128125 - 0.5;
                const int ty = static_cast<int>(std::floor(ay));
                const int fy = static_cast<int>((ay - ty) * 256.0);
                const std::uint8_t *rowA = cell + std::clamp(ty, 0, 63) * atlasWidth;
                const std::uint8_t *rowB = cell + std::clamp(ty + 1, 0, 63) * atlasWidth;
                auto *line = reinterpret_cast<QRgb *>(image->scanLine(py));
                auto axFixed = static_cast<std::int32_t>(
                    std::lround((((x0 + 0.5 - bx) / s - left) / 0.0128125 - 0.5) * 65536.0));
                for (int px = x0; px < x1; ++px, axFixed += stepFixed) {
                    const int tx = axFixed >> 16; // floor, also below zero
                    const int fx = (axFixed >> 8) & 0xFF;
                    const int xa = std::clamp(tx, 0, 63), xb = std::clamp(tx + 1, 0, 63);
                    const int a00 = rowA[xa], a01 = rowA[xb], a10 = rowB[xa], a11 = rowB[xb];
                    if ((a00 | a01 | a10 | a11) == 0)
                        continue;
                    const int upper = a00 * (256 - fx) + a01 * fx;
                    const int lower = a10 * (256 - fx) + a11 * fx;
                    const int coverage = (upper * (256 - fy) + lower * fy + 32768) >> 16; // 0..255
                    const int keep = 255 - div255(c[3] * coverage);
                    const QRgb d = line[px];
                    line[px] = static_cast<QRgb>(div255(c[3] * coverage + static_cast<int>(qAlpha(d)) * keep))
                            << 24
                        | static_cast<QRgb>(div255(c[0] * coverage + qRed(d) * keep)) << 16
                        | static_cast<QRgb>(div255(c[1] * coverage + qGreen(d) * keep)) << 8
                        | static_cast<QRgb>(div255(c[2] * coverage + qBlue(d) * keep));
                }
            }
        }
    }
    return true;
}

void GridScene::paintNumbersWithPainter(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(painter.opacity() * m_numberStrength);
    for (std::size_t tint = 0; tint < m_tints.size(); ++tint) {
        m_fragments.clear();
        for (const Glyph &g : m_glyphs) {
            if (g.tint == tint)
                m_fragments.push_back(QPainter::PixmapFragment::create(
                    QPointF(g.x, g.y), QRectF(g.sourceLeft, g.sourceTop, 64, 64), kGlyphScale, kGlyphScale));
        }
        if (!m_fragments.empty())
            painter.drawPixmapFragments(m_fragments.data(), static_cast<int>(m_fragments.size()),
                                        m_tints[tint].atlas);
    }
    painter.restore();
}

void GridScene::paintWrongTints(QPainter &painter) const
{
    std::vector<QRectF> rects;
    for (std::size_t colour = 0; colour < m_wrongByColour.size(); ++colour) {
        rects.clear();
        for (int cell : m_wrongByColour[colour]) {
            const int x = cell % m_width;
            const int y = cell / m_width;
            if (x >= m_left && x < m_right && y >= m_top && y < m_bottom)
                rects.emplace_back(x, y, 1, 1);
        }
        if (rects.empty())
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colourAt(m_colours[colour], kWrongTintAlpha));
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    }
}

// The grid lines straight into a raster frame: a line at screen position X covers the pixels
// whose centres lie within half a pixel of it. Returns false where the painter must do it.
bool GridScene::paintGridLinesDirect(QPainter &painter, const QTransform &base) const
{
    QImage *image = directTarget(painter, base);
    if (!image)
        return false;
    const QRegion clip = deviceClip(painter, base, *image);
    const int keep = 255 - static_cast<int>(std::lround(m_gridAlpha * 255.0));
    const double bx = base.dx() + m_offset.x();
    const double by = base.dy() + m_offset.y();
    const auto darken = [keep](QRgb d) {
        return static_cast<QRgb>(div255(static_cast<int>(qAlpha(d)) * keep + 255 * (255 - keep))) << 24
            | static_cast<QRgb>(div255(qRed(d) * keep)) << 16
            | static_cast<QRgb>(div255(qGreen(d) * keep)) << 8 | static_cast<QRgb>(div255(qBlue(d) * keep));
    };
    const auto firstCentreAtOrAfter = [](double v) { return static_cast<int>(std::ceil(v - 0.5)); };
    const int gridTop = firstCentreAtOrAfter(by), gridBottom = firstCentreAtOrAfter(by + m_height * m_scale);
    const int gridLeft = firstCentreAtOrAfter(bx), gridRight = firstCentreAtOrAfter(bx + m_width * m_scale);
    for (const QRect &area : clip) {
        const int top = std::max(area.top(), gridTop), bottom = std::min(area.bottom() + 1, gridBottom);
        const int left = std::max(area.left(), gridLeft), right = std::min(area.right() + 1, gridRight);
        for (int x = m_left; x <= m_right; ++x) {
            const int column = firstCentreAtOrAfter(bx + x * m_scale - 0.5);
            if (column < area.left() || column > area.right())
                continue;
            for (int y = top; y < bottom; ++y) {
                QRgb &p = reinterpret_cast<QRgb *>(image->scanLine(y))[column];
                p = darken(p);
            }
        }
        for (int y = m_top; y <= m_bottom; ++y) {
            const int row = firstCentreAtOrAfter(by + y * m_scale - 0.5);
            if (row < area.top() || row > area.bottom())
                continue;
            auto *line = reinterpret_cast<QRgb *>(image->scanLine(row));
            for (int x = left; x < right; ++x)
                line[x] = darken(line[x]);
        }
    }
    return true;
}

QImage *GridScene::directTarget(QPainter &painter, const QTransform &base)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image || base.type() > QTransform::TxTranslate)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        || image->devicePixelRatio() != 1.0 || painter.opacity() != 1.0)
        return nullptr;
    return image;
}

QRegion GridScene::deviceClip(QPainter &painter, const QTransform &base, const QImage &image)
{
    QRegion clip(QRect(QPoint(0, 0), image.size()));
    painter.save();
    painter.setTransform(base);
    if (painter.hasClipping())
        clip &= base.map(painter.clipRegion());
    painter.restore();
    return clip;
}

void GridScene::paintGridLines(QPainter &painter, const QTransform &base) const
{
    if (m_gridAlpha <= 0.01 || m_left >= m_right || m_top >= m_bottom)
        return;
    if (paintGridLinesDirect(painter, base))
        return;
    // One screen pixel wide whatever the zoom: drawn in screen space, each line on its own so
    // that crossings blend twice, as separate segments do. Only the lines on screen.
    painter.save();
    painter.setTransform(base);
    painter.setPen(Qt::NoPen);
    const QColor ink = colourAt(0xFF000000u, m_gridAlpha);
    const double top = m_offset.y();
    const double bottom = m_offset.y() + m_height * m_scale;
    const double left = m_offset.x();
    const double right = m_offset.x() + m_width * m_scale;
    const double clipTop = std::max(top, -1.0);
    const double clipBottom = std::min(bottom, m_canvas.height() + 1);
    const double clipLeft = std::max(left, -1.0);
    const double clipRight = std::min(right, m_canvas.width() + 1);
    for (int x = m_left; x <= m_right; ++x) {
        const double sx = m_offset.x() + x * m_scale;
        painter.fillRect(QRectF(sx - 0.5, clipTop, 1, clipBottom - clipTop), ink);
    }
    for (int y = m_top; y <= m_bottom; ++y) {
        const double sy = m_offset.y() + y * m_scale;
        painter.fillRect(QRectF(clipLeft, sy - 0.5, clipRight - clipLeft, 1), ink);
    }
    painter.restore();
}

void GridScene::paintFx(QPainter &painter) const
{
    for (const Fx &fx : m_fx) {
        const double cx = fx.cell % m_width + 0.5;
        const double cy = fx.cell / m_width + 0.5;
        const double t = fx.seconds;
        if (!fx.wrong) {
            const double l = popSpring(t);
            const double m = (1 + 0.55 * (1 - l)) / 2;
            const QRectF square(cx - m, cy - m, 2 * m, 2 * m);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(square, QColor::fromRgba(fx.colour));
            const double fade = 1 - t / 0.42;
            painter.fillRect(square, colourAt(0xFFFFFFFFu, 0.55 * fade * fade));
        } else {
            const double dx = 0.16 * std::sin(46 * t) * std::exp(-5.5 * t);
            const double fade = 1 - t / 0.48;
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(dx, 0);
            const QRectF square(cx - 0.5, cy - 0.5, 1, 1);
            painter.fillRect(square, colourAt(fx.colour, 0.5 * fade));
            QPen pen(colourAt(fx.colour, 0.9 * fade), 2 / m_scale);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(square);
            painter.restore();
        }
    }
}

void GridScene::paintFinder(QPainter &painter) const
{
    if (!m_finderCell)
        return;
    const double cx = *m_finderCell % m_width + 0.5;
    const double cy = *m_finderCell / m_width + 0.5;
    const double phase = std::fmod(1.4 * m_finderSeconds, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const double radius = 0.55 + 0.9 * phase;
    painter.setPen(QPen(colourAt(0xFFFFFFFFu, 0.9 * (1 - phase)), 2.5 / m_scale));
    painter.drawEllipse(QPointF(cx, cy), radius, radius);
    QPen square(QColor(Qt::white), 2 / m_scale);
    square.setJoinStyle(Qt::MiterJoin);
    painter.setPen(square);
    painter.drawRect(QRectF(cx - 0.5, cy - 0.5, 1, 1));
    painter.restore();
}

} // namespace cellora
