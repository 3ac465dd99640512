// Before any Qt header: the controller has a member named like Qt's emit keyword.
#include "game/paint_controller.h"

#include "canvas/grid_scene.h"

#include "canvas/raster_ops.h"
#include "canvas/sprites.h"
#include "game/grid_model.h"
#include "game/spring.h"
#include "game/view_transform.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace cellora {

namespace {

constexpr double kGlyphScale = 0.0128125; // 64 atlas pixels -> 0.82 of a cell
// Used by both painting paths, as a byte in drawWrongTints (0.42 * 255 = 107.1, so 107) and
// through colourAt in paintWrongTints, so the two must go on sharing it.
constexpr double kWrongTintAlpha = 0.42;
// Marks a cell without a value in the target list, m_numberOf and m_wrongOf. It takes the top byte
// value, so a colour index has to stay below 255.
constexpr std::uint8_t kEmpty = 255;

// The given alpha replaces the one in argb instead of multiplying it. Clamping lets the fades of
// the effects run a little past their end, where they turn negative, and still give alpha 0.
QColor colourAt(QRgb argb, double alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlpha(static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0)));
    return c;
}

// The spring of the cell pop: natural frequency 24/s, damping ratio 0.42, from 0 to 1.
double popSpring(double t)
{
    // At or before the start the spring rests at 0, so an effect whose start lies ahead of the
    // clock is drawn as if it had just begun.
    if (t <= 0)
        return 0;
    // Step response of an underdamped spring: the decay is 0.42 * 24 = 10.08, the damped frequency
    // 24 * sqrt(1 - 0.42²) = 21.7806, and the sine factor their ratio, 0.4628. Changing the
    // frequency or the damping means recomputing all three. The result overshoots 1 before it
    // settles.
    return 1
        - std::exp(-10.08 * t)
        * (std::cos(21.78057850471378 * t) + 0.46279762485732295 * std::sin(21.78057850471378 * t));
}

} // namespace

// The scale is in logical pixels per cell: the numbers fade in as a cell grows from 8.5 to 15
// pixels. Both painting paths skip numbers at a strength of 0.02 or less.
double GridScene::numberStrength(bool numbersOn, double scale)
{
    return numbersOn ? smoothstep(8.5, 15, scale) : 0.0;
}

double GridScene::gridLineAlpha(double scale)
{
    // Even at full strength the black lines stay at 0.22 opacity. They begin to show at 6 pixels a
    // cell, earlier than the numbers.
    return 0.22 * smoothstep(6, 13, scale);
}

std::size_t GridScene::pictureBytes() const
{
    // The two index lists hold one byte per cell, so their capacity is already a size in bytes.
    return static_cast<std::size_t>(m_cells.sizeInBytes()) + m_numberOf.capacity() + m_wrongOf.capacity();
}

std::size_t GridScene::bufferBytes() const
{
    return static_cast<std::size_t>(m_kept.sizeInBytes()) + (m_columnCell.capacity() + m_lineColumns.capacity()) * sizeof(int)
        + m_dirty.capacity() * sizeof(int) + m_wrongCells.capacity() * sizeof(int)
        + m_fragments.capacity() * sizeof(QPainter::PixmapFragment) + m_fx.capacity() * sizeof(Fx);
}

// Starts the per-cell state again for another controller, model or run. It fills in only the
// unpainted look and sets m_paintedSeen to 0, so sync must go on to replay the whole painted list,
// and syncWrong the wrong cells, before anything is drawn.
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
            // Cells without a target colour are plain white; the others show the grey of their
            // colour index until sync writes the painted colour over it.
            line[x] = g == kEmpty ? 0xFFFFFFFFu : greys[g];
        }
    }
    m_numberOf = target; // painted cells lose theirs below, with the painted tail
    m_wrongOf.assign(target.size(), kEmpty);
    m_wrongCells.clear();
    // Differs from the revision the controller reports, so that the next syncWrong does not return
    // early and fills the emptied lists again.
    m_wrongRevision = -1;
    m_paintedSeen = 0;
    m_lastSyncTexels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // The pending cells can be dropped because the new generation below changes the frame key,
    // which makes paintKept redraw the whole frame.
    m_dirty.clear();
    m_dirtyOverflow = false;
    ++m_generation;
}

// Queues a cell for the next paintKept. Duplicates are allowed: drawArea starts by overwriting the
// pixels, so drawing a cell twice gives the same result as once.
void GridScene::markDirty(int cell)
{
    // Past this many cells, redrawing the whole kept frame is cheaper than cell by cell.
    constexpr std::size_t kMaxDirty = 2048;
    if (m_dirtyOverflow)
        return;
    if (m_dirty.size() == kMaxDirty) {
        m_dirtyOverflow = true;
        // With the flag set the list no longer matters, since the whole frame will be redrawn.
        // Later calls return at once until paintKept or rebuildCells resets the flag.
        m_dirty.clear();
        return;
    }
    m_dirty.push_back(cell);
}

// Brings m_wrongOf and m_wrongCells in line with the controller by merging the old and new lists
// in one pass. With {3, 7} before and {7, 9} now, 3 is emptied, 7 is touched only if its colour
// changed and 9 is added.
void GridScene::syncWrong(const PaintController &ctrl)
{
    if (m_wrongRevision == ctrl.wrongRevision())
        return;
    m_wrongRevision = ctrl.wrongRevision();
    // Both lists are sorted: cells that left or joined, or whose wrong colour changed, are dirty.
    const std::set<int> &now = ctrl.wrongCells();
    const std::vector<std::uint8_t> &wrong = ctrl.wrong();
    auto before = m_wrongCells.begin();
    auto after = now.begin();
    while (before != m_wrongCells.end() || after != now.end()) {
        // The old cell comes first or the new list has ended, so this cell is no longer wrong.
        if (after == now.end() || (before != m_wrongCells.end() && *before < *after)) {
            m_wrongOf[static_cast<std::size_t>(*before)] = kEmpty;
            markDirty(*before++);
            continue;
        }
        const auto cell = static_cast<std::size_t>(*after);
        if (before == m_wrongCells.end() || *after < *before || m_wrongOf[cell] != wrong[cell]) {
            m_wrongOf[cell] = wrong[cell];
            markDirty(*after);
        }
        // A cell in both lists moves both iterators on; a cell that has just joined moves only the
        // new one.
        if (before != m_wrongCells.end() && *before == *after)
            ++before;
        ++after;
    }
    m_wrongCells.assign(now.begin(), now.end());
}

// Takes over everything paint needs from the controller and the view, and works out which part of
// the item has to be repainted. Call it before paint, which reads only the state stored here. It
// also changes the controller, by removing effects and a finder mark that have run out.
void GridScene::sync(PaintController &ctrl, const ViewTransform &view, const GridModel &model, bool numbersOn,
                     std::shared_ptr<const Sprites> sprites, QSizeF canvasSize)
{
    m_lastSyncTexels = 0;
    // A frame that repaints none of the item leaves no count from an earlier one.
    m_atlasCalls = 0;
    m_redrawnPixels = 0;
    const std::uint64_t generationBefore = m_generation;
    const QSizeF canvasBefore = m_canvas;
    const double scaleBefore = m_scale, strengthBefore = m_numberStrength, gridAlphaBefore = m_gridAlpha;
    const QPointF offsetBefore = m_offset;
    // Cells queued before this sync were already reported in an earlier m_changed, so only those
    // after this index are added below. If rebuildCells empties the list the index is stale, but
    // the generation has then changed and the index is not used.
    m_dirtyBefore = m_dirtyOverflow ? 0 : m_dirty.size();
    const auto &painted = ctrl.paintedCells();
    // Painted cells are never unpainted within a run: a shorter list is another run.
    if (m_ctrl != &ctrl || m_model != &model || m_cells.isNull() || painted.size() < m_paintedSeen) {
        m_ctrl = &ctrl;
        m_model = &model;
        m_colours.assign(model.colours().begin(), model.colours().end());
        m_numberColours.assign(model.numberColours().begin(), model.numberColours().end());
        // Tints are built per number colour, and m_tintOf holds indices into m_tints, so the two
        // are emptied together.
        m_tints.clear();
        m_tintOf.clear();
        // This has to come before the painted tail and syncWrong, as both add to the lists it
        // resets.
        rebuildCells(ctrl, model);
    }
    if (m_sprites != sprites) {
        m_sprites = std::move(sprites);
        m_tints.clear();
        m_tintOf.clear();
        // Tints, coverage and boxes are all derived from the atlas. Without sprites they stay
        // empty, and the number strength is then 0, so neither path for the numbers reads them.
        m_glyphCoverage.clear();
        if (m_sprites) {
            // Colour indices 0..35 show the numbers 1..36, six to a row of the atlas.
            for (int g = 0; g < 36; ++g) {
                const std::vector<std::uint8_t> glyph
                    = raster::paddedCoverage(m_sprites->glyphAtlas, QRect(64 * (g % 6), 64 * (g / 6), 64, 64));
                // Glyphs are appended in order of colour index, so that drawNumbers finds glyph g
                // at g times the size of one padded glyph.
                m_glyphCoverage.insert(m_glyphCoverage.end(), glyph.begin(), glyph.end());
                m_glyphBoxes[static_cast<std::size_t>(g)] = raster::coverageBox(glyph);
            }
        }
    }

    // The cells painted since the last sync are the tail of the painting-order list.
    const std::vector<std::uint8_t> &target = ctrl.target();
    for (std::size_t i = m_paintedSeen; i < painted.size(); ++i) {
        const int cell = painted[i];
        // A painted cell shows the colour the target gives it. The index is used as it is, so each
        // cell in the painted list must have a target colour.
        const QRgb colour = m_colours[target[static_cast<std::size_t>(cell)]];
        reinterpret_cast<QRgb *>(m_cells.scanLine(cell / m_width))[cell % m_width] = colour;
        m_numberOf[static_cast<std::size_t>(cell)] = kEmpty;
        markDirty(cell);
    }
    m_lastSyncTexels += painted.size() - m_paintedSeen;
    m_paintedSeen = painted.size();
    syncWrong(ctrl);

    m_canvas = canvasSize;
    m_scale = view.scale();
    m_offset = QPointF(view.offset().x, view.offset().y);
    // Clamps before converting, so that a picture far off screen or a tiny scale cannot give a
    // value outside the range of int.
    const auto bound = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    // The visible cells as a half-open range. With offset -25, scale 10 and a canvas 100 wide,
    // left is floor(2.5) = 2 and right is ceil(12.5) = 13, so columns 2 to 12 show, the outer ones
    // in part. Off screen the range is empty.
    m_left = bound(std::floor(-m_offset.x() / m_scale), m_width);
    m_top = bound(std::floor(-m_offset.y() / m_scale), m_height);
    m_right = bound(std::ceil((m_canvas.width() - m_offset.x()) / m_scale), m_width);
    m_bottom = bound(std::ceil((m_canvas.height() - m_offset.y()) / m_scale), m_height);

    m_numberStrength = m_sprites ? numberStrength(numbersOn, m_scale) : 0.0;
    m_glyphCount = 0;
    // The same limit as in drawArea: below it m_glyphColours may be out of date, and drawNumbers
    // must not run.
    if (m_numberStrength > 0.02) {
        // Each glyph colour is the number colour with its alpha times the fade, as a byte.
        m_glyphColours.clear();
        for (const std::uint32_t ink : model.numberColours()) {
            // For an opaque ink at strength 0.5 this is lround(127.5) = 128.
            const int a = static_cast<int>(std::lround(qAlpha(ink) * m_numberStrength));
            m_glyphColours.push_back(raster::byteMul(0xFF000000u | (ink & 0xFFFFFFu), a));
        }
        for (int row = m_top; row < m_bottom; ++row) {
            const std::uint8_t *numbers = &m_numberOf[static_cast<std::size_t>(row * m_width)];
            m_glyphCount += static_cast<int>(
                std::count_if(numbers + m_left, numbers + m_right, [](std::uint8_t g) { return g != kEmpty; }));
        }
    }

    // Must follow the new m_scale; the comparison with gridAlphaBefore below then notices the
    // change.
    m_gridAlpha = gridLineAlpha(m_scale);

    const std::int64_t now = ctrl.clockMs();
    m_fx.clear();
    // Effects that have run out are removed from the controller first, so the copies made below
    // are all still running, as the fades in paintFx expect.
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
                // The cell may have stopped being wrong while its shake still runs; the selected
                // colour then stands in for the missing one.
                colour = m_colours[w == kEmpty ? static_cast<std::size_t>(ctrl.selected()) : w];
            } else {
                colour = m_colours[target[cell]];
            }
            m_fx.push_back({fx.cell, static_cast<double>(now - fx.startMs) / 1000.0, fx.wrong, colour});
        }
    }

    // Filled again on every sync while the mark is younger than kFinderSeconds; after that the
    // controller's mark is cleared too.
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

    const QRectF animated = animatedArea();
    if (m_generation != generationBefore || m_canvas != canvasBefore || m_scale != scaleBefore
        || m_offset != offsetBefore || m_numberStrength != strengthBefore || m_gridAlpha != gridAlphaBefore
        || m_dirtyOverflow) {
        // No value means that the whole item has to be repainted: the view, the fades or the
        // picture changed, or too many cells did to list them.
        m_changed.reset();
    } else {
        // A redrawn cell also redraws the lines on its edges and a pixel around them.
        QRectF changed = m_animated | animated;
        for (std::size_t i = m_dirtyBefore; i < m_dirty.size(); ++i)
            changed |= cellArea(m_dirty[i], 0, 2);
        m_changed = changed;
    }
    // Kept for the next sync and stored only now, because the union above still needed the old
    // area.
    m_animated = animated;
}

// The cell's rectangle in item coordinates, grown on each side by a share of a cell and by fixed
// pixels. For cell 13 in a picture 10 wide, at scale 20 and offset (5, 5), the cell lies at (65,
// 25); with 0 cells and 2 pixels the result starts at (63, 23) and is 24 by 24.
QRectF GridScene::cellArea(int cell, double cells, double pixels) const
{
    const double grow = cells * m_scale + pixels;
    return QRectF(m_offset.x() + (cell % m_width) * m_scale, m_offset.y() + (cell / m_width) * m_scale, m_scale, m_scale)
        .adjusted(-grow, -grow, grow, grow);
}

QRectF GridScene::animatedArea() const
{
    // A pop grows to 0.78 of a cell from its centre, a shake moves 0.16 of a cell and the finder's
    // ring reaches 1.45 cells out; with their pens and the half pixel of the picture's corner.
    QRectF area;
    // The margin counts from the cell's edge, not its centre: the pop's 0.78 is 0.28 beyond the
    // edge, within 0.5, and the ring's 1.45 is 0.95 beyond it, within 1.5. Without effects the
    // area stays null and adds nothing to a union.
    for (const Fx &fx : m_fx)
        area |= cellArea(fx.cell, 0.5, 4);
    if (m_finderCell)
        area |= cellArea(*m_finderCell, 1.5, 6);
    return area;
}

// Returns the index of the atlas tinted in this colour, making it on first use, so equal number
// colours share one pixmap. Indices hold until sync empties m_tints. m_sprites must be set.
int GridScene::tintFor(QRgb colour) const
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
        // The inner scope ends the painter before the image is moved into the pixmap.
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, m_sprites->glyphAtlas);
    }
    m_tints.push_back({colour, QPixmap::fromImage(std::move(tinted))});
    return static_cast<int>(m_tints.size() - 1);
}

// Draws the state of the last sync. The picture goes through the kept frame where the painter
// writes straight to an image, else through ordinary painter calls; the effects then go on top, so
// they are not part of the kept frame and leave nothing in it to undo.
void GridScene::paint(QPainter &painter) const
{
    m_atlasCalls = 0;
    m_redrawnPixels = 0;
    if (m_cells.isNull())
        return;
    painter.save();
    // Intersected, so that a clip the caller has set stays in force.
    painter.setClipRect(QRectF(QPointF(0, 0), m_canvas), Qt::IntersectClip);
    const QTransform base = painter.transform();
    QPointF offset = m_offset;
    // paintKept moves the picture to whole device pixels and returns the offset it really used.
    // The effects must take that one, or they would sit a fraction of a pixel off their cells.
    if (raster::directTarget(painter))
        offset = paintKept(painter);
    else
        paintWithPainter(painter, base);
    painter.translate(offset);
    painter.scale(m_scale, m_scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintFx(painter);
    paintFinder(painter);
    painter.restore();
}

int GridScene::firstPixelOf(int cell, double origin) const
{
    return static_cast<int>(std::ceil(origin + cell * m_pixelScale - 0.5));
}

// The cells under the area and one more on each side, since lines on a neighbour's edge can reach
// into it. The end is exclusive: an area over cells 5 to 8 gives 4 up to 10. Clamping makes the
// range empty when the area is well outside the picture.
CellRect GridScene::cellsNear(const QRect &area, double ox, double oy) const
{
    const auto cellAt = [this](double pixel, double origin, int limit, int extra) {
        const double cell = std::floor((pixel + 0.5 - origin) / m_pixelScale) + extra;
        return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(limit)));
    };
    return {cellAt(area.left(), ox, m_width, -1), cellAt(area.top(), oy, m_height, -1),
            cellAt(area.right(), ox, m_width, 2), cellAt(area.bottom(), oy, m_height, 2)};
}

// Keeps the drawn picture between paints and redraws only what changed: all of it after a change
// of key, otherwise the strips a scroll brings in and the dirty cells. Returns the offset in
// logical units at which the picture was drawn.
QPointF GridScene::paintKept(QPainter &painter) const
{
    QTransform toDevice;
    QImage *frame = raster::directTarget(painter, &toDevice);
    // Everything below is in the frame's device pixels.
    const qreal ratio = frame->devicePixelRatio();
    m_pixelScale = m_scale * ratio;
    // One screen pixel in whole device pixels, rounded down: 1 at a ratio of 1.5 and 2 at a ratio
    // of 2.
    m_lineWidth = static_cast<int>(ratio);
    // Rounding the corner to a whole pixel lets a pan move finished pixels instead of redrawing
    // them. With no translation, offset 10.3 and ratio 2, 20.6 becomes 21 and the returned offset
    // is 10.5.
    const double ox = std::round(toDevice.dx() + m_offset.x() * ratio);
    const double oy = std::round(toDevice.dy() + m_offset.y() * ratio);
    const QPointF drawnOffset((ox - toDevice.dx()) / ratio, (oy - toDevice.dy()) / ratio);
    const QRect device = toDevice.mapRect(QRectF(QPointF(0, 0), m_canvas)).toAlignedRect() & frame->rect();
    // Nothing shows, so the dirty cells stay queued for a later paint.
    if (device.isEmpty())
        return drawnOffset;
    // The corner is left out of the key on purpose: a frame that differs only in its corner can be
    // scrolled.
    const FrameKey key {device, m_pixelScale, m_numberStrength, m_gridAlpha, m_generation};
    const QPoint origin(static_cast<int>(ox), static_cast<int>(oy));
    const QPoint shift = origin - m_keptOrigin;
    const QPoint at = device.topLeft();
    // A shift of a full width or height leaves no pixel to reuse. On the first paint the sizes
    // differ, which also leads here.
    if (m_kept.size() != device.size() || !(key == m_keptKey) || m_dirtyOverflow
        || std::abs(shift.x()) >= device.width() || std::abs(shift.y()) >= device.height()) {
        if (m_kept.size() != device.size())
            m_kept = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
        drawArea(m_kept, at, device, ox, oy);
        m_redrawnPixels = static_cast<std::size_t>(device.width()) * static_cast<std::size_t>(device.height());
        m_keptKey = key;
    } else {
        // Scrolling comes before the dirty cells, as those are drawn at the new corner and would
        // otherwise be moved a second time.
        if (!shift.isNull())
            scrollKept(shift.x(), shift.y(), ox, oy);
        // A cell's pixels and a pixel around them, where the lines on its edges lie.
        for (const int cell : m_dirty) {
            const int x = cell % m_width, y = cell / m_width;
            // Both corners are inclusive, hence the -1. A cell on pixels 13 to 23 with a line
            // width of 1 gives 12 to 24, so the lines on both edges are restored as well.
            const QRect area = QRect(QPoint(firstPixelOf(x, ox) - m_lineWidth, firstPixelOf(y, oy) - m_lineWidth),
                                     QPoint(firstPixelOf(x + 1, ox) + m_lineWidth - 1,
                                            firstPixelOf(y + 1, oy) + m_lineWidth - 1))
                & device;
            if (area.isEmpty())
                continue;
            drawArea(m_kept, at, area, ox, oy);
            m_redrawnPixels += static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
        }
    }
    // The kept image now matches the current state by either branch, so the corner is recorded and
    // the queue emptied together.
    m_keptOrigin = origin;
    m_dirty.clear();
    m_dirtyOverflow = false;

    // Shown pixel for pixel: at the frame's ratio, the kept image's pixels are the frame's.
    m_kept.setDevicePixelRatio(ratio);
    painter.save();
    // Without the transform the painter works in the frame's logical units, so the device corner
    // is divided by the ratio: (20, 40) at ratio 2 is drawn at (10, 20).
    painter.setTransform(QTransform());
    painter.drawImage(QPointF(at) / ratio, m_kept);
    painter.restore();
    return drawnOffset;
}

// Moves the kept pixels by (dx, dy) and draws the strips left uncovered. The caller has made sure
// that the key is unchanged and that each shift is smaller than the frame, so some width and
// height remain to move.
void GridScene::scrollKept(int dx, int dy, double ox, double oy) const
{
    // Every pass is a function of the pixel's position against the picture's corner, so a pixel
    // moved by whole pixels together with the corner keeps its value.
    const QRect device = m_keptKey.device;
    const raster::Rows rows(m_kept);
    const int width = device.width() - std::abs(dx);
    const int height = m_kept.height();
    const auto bytes = static_cast<std::size_t>(width) * sizeof(QRgb);
    // For dx = 3 a row is copied from column 0 to column 3, for dx = -3 from column 3 to column 0;
    // either way |dx| columns fewer than the frame has are moved.
    const int fromX = std::max(-dx, 0), toX = std::max(dx, 0);
    const auto moveRow = [&](int y) {
        const int source = y - dy;
        if (source < 0 || source >= height)
            return;
        QRgb *to = rows(y) + toX;
        const QRgb *from = rows(source) + fromX;
        // Source and target overlap when dy is 0, which memcpy would not allow.
        std::memmove(to, from, bytes);
    };
    // Moving down, each row reads from one above it, so the rows are filled from the bottom up;
    // moving up, from the top down. The other order would overwrite rows before they were read.
    if (dy > 0) {
        for (int y = height - 1; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < height; ++y)
            moveRow(y);
    }
    const QPoint at = device.topLeft();
    const auto redraw = [&](const QRect &area) {
        if (area.isEmpty())
            return;
        drawArea(m_kept, at, area, ox, oy);
        m_redrawnPixels += static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
    };
    // The columns and rows that came into view.
    if (dx > 0)
        redraw(QRect(device.left(), device.top(), dx, device.height()));
    else if (dx < 0)
        redraw(QRect(device.right() + 1 + dx, device.top(), -dx, device.height()));
    // Leaves out the columns just redrawn, so that the corner of a diagonal scroll is not drawn
    // twice.
    const QRect rest = QRect(device.left() + toX, device.top(), width, device.height());
    if (dy > 0)
        redraw(QRect(rest.left(), device.top(), rest.width(), dy));
    else if (dy < 0)
        redraw(QRect(rest.left(), device.bottom() + 1 + dy, rest.width(), -dy));
}

// Draws every layer of one area in device pixels; `at` is the device position of the image's
// corner. drawCells has to come first: it overwrites each pixel, while the later passes blend over
// what is there and would darken further with every redraw. They must keep within the area for the
// same reason.
void GridScene::drawArea(QImage &image, QPoint at, const QRect &area, double ox, double oy) const
{
    drawCells(image, at, area, ox, oy);
    const CellRect cells = cellsNear(area, ox, oy);
    if (cells.isEmpty())
        return;
    // Numbers lie between the greys and the painted colours; painted cells have none, so they
    // can be drawn after the texels.
    if (m_numberStrength > 0.02 && drawNumbers(image, at, area, ox, oy, cells))
        ++m_atlasCalls;
    drawWrongTints(image, at, area, ox, oy, cells);
    if (m_gridAlpha > 0.01)
        drawGridLines(image, at, area, ox, oy, cells);
}

// White, greys and painted colours: each pixel takes the texel of the cell its centre lies in,
// transparent outside the picture. Rows of pixels in the same row of cells are copies.
void GridScene::drawCells(QImage &image, QPoint at, const QRect &area, double ox, double oy) const
{
    // The cell of each pixel column is worked out once for all rows; -1 stands for a column
    // outside the picture.
    m_columnCell.resize(static_cast<std::size_t>(area.width()));
    for (int i = 0; i < area.width(); ++i) {
        const double cell = std::floor((area.left() + i + 0.5 - ox) / m_pixelScale);
        m_columnCell[static_cast<std::size_t>(i)] = cell >= 0 && cell < m_width ? static_cast<int>(cell) : -1;
    }
    const auto bytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
    // Given the corner, rows are addressed in device coordinates, so a device column can be used
    // directly as an index into the line.
    const raster::Rows rows(image, at);
    // Not -1, which means a row outside the picture: the first line must not match, as there is no
    // previous line to copy yet.
    int previousRow = -2;
    const QRgb *previous = nullptr;
    for (int py = area.top(); py <= area.bottom(); ++py) {
        const double cell = std::floor((py + 0.5 - oy) / m_pixelScale);
        const int row = cell >= 0 && cell < m_height ? static_cast<int>(cell) : -1;
        QRgb *line = rows(py) + area.left();
        if (row == previousRow) {
            std::memcpy(line, previous, bytes);
        } else if (row < 0) {
            std::memset(line, 0, bytes);
        } else {
            const auto *texels = reinterpret_cast<const QRgb *>(m_cells.constScanLine(row));
            for (int i = 0; i < area.width(); ++i) {
                const int column = m_columnCell[static_cast<std::size_t>(i)];
                line[i] = column < 0 ? 0u : texels[column];
            }
        }
        previousRow = row;
        previous = line;
    }
}

// Every pixel whose centre lies in a glyph's sprite samples the atlas bilinearly, as a scaled
// sprite does, and takes the number colour with that coverage.
bool GridScene::drawNumbers(QImage &image, QPoint at, const QRect &area, double ox, double oy,
                            const CellRect &cells) const
{
    const double s = m_pixelScale;
    // At 40 device pixels a cell this is 1 / (40 * 0.0128125) = 1.951 atlas pixels, which is
    // 127875 in the 16.16 fixed point used along a row.
    const double step = 1.0 / (s * kGlyphScale); // atlas pixels per device pixel
    const auto stepFixed = static_cast<std::int32_t>(std::lround(step * 65536.0));
    constexpr int side = raster::kPaddedSide;
    const raster::Rows rows(image, at);
    bool any = false;
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int column = cells.left; column < cells.right; ++column) {
            const std::uint8_t g = m_numberOf[static_cast<std::size_t>(row * m_width + column)];
            if (g == kEmpty)
                continue;
            // The sprite is 0.82 of a cell wide and centred, so it starts 0.09 into the cell.
            const double left = column + 0.5 - 0.41, top = row + 0.5 - 0.41;
            if (std::ceil(ox + left * s - 0.5) > area.right() || std::ceil(ox + (left + 0.82) * s - 0.5) <= area.left()
                || std::ceil(oy + top * s - 0.5) > area.bottom() || std::ceil(oy + (top + 0.82) * s - 0.5) <= area.top())
                continue;
            any = true;
            // Only the pixels whose centres fall where the glyph has coverage: the others would
            // sample nothing.
            const QRect &box = m_glyphBoxes[g];
            const auto edge = [s](double origin, double corner, int texel) {
                return static_cast<int>(std::ceil(origin + (corner + texel * kGlyphScale) * s - 0.5));
            };
            // The box's right and bottom are inclusive, so one is added to get the exclusive end;
            // the same goes for the area.
            const int x0 = std::max(area.left(), edge(ox, left, box.left()));
            const int x1 = std::min(area.right() + 1, edge(ox, left, box.right() + 1));
            const int y0 = std::max(area.top(), edge(oy, top, box.top()));
            const int y1 = std::min(area.bottom() + 1, edge(oy, top, box.bottom() + 1));
            if (x0 >= x1 || y0 >= y1)
                continue;
            const QRgb ink = m_glyphColours[g];
            // The pixels lie in the sprite, so positions less half a texel run from -1 to 63
            // whole texels: inside the padded glyph.
            const std::uint8_t *glyph = m_glyphCoverage.data() + static_cast<std::size_t>(g) * side * side + side + 1;
            // Atlas position of the first pixel's centre, less half a texel because texel values
            // belong to texel centres. From here the row advances by adding stepFixed, without
            // floating point.
            const auto startFixed = static_cast<std::int32_t>(
                std::lround((((x0 + 0.5 - ox) / s - left) / kGlyphScale - 0.5) * 65536.0));
            for (int py = y0; py < y1; ++py) {
                const double ay = ((py + 0.5 - oy) / s - top) / kGlyphScale - 0.5;
                // Floor, not truncation, is needed above the first texel centre: -0.25 gives row
                // -1 and a fraction of 192 out of 256.
                const int ty = static_cast<int>(std::floor(ay));
                const int fy = static_cast<int>((ay - ty) * 256.0);
                const std::uint8_t *rowA = glyph + ty * side;
                const std::uint8_t *rowB = rowA + side;
                QRgb *line = rows(py);
                std::int32_t axFixed = startFixed;
                for (int px = x0; px < x1; ++px, axFixed += stepFixed) {
                    const int tx = axFixed >> 16; // floor, also below zero
                    const int fx = (axFixed >> 8) & 0xFF;
                    const int a00 = rowA[tx], a01 = rowA[tx + 1], a10 = rowB[tx], a11 = rowB[tx + 1];
                    if ((a00 | a01 | a10 | a11) == 0)
                        continue;
                    const int upper = a00 * (256 - fx) + a01 * fx;
                    const int lower = a10 * (256 - fx) + a11 * fx;
                    // The weights add up to 256 in each direction, so full coverage on all four
                    // texels gives 255 * 65536, which comes back as exactly 255 after rounding and
                    // the shift.
                    const int coverage = (upper * (256 - fy) + lower * fy + 32768) >> 16; // 0..255
                    line[px] = raster::over(raster::byteMul(ink, coverage), line[px]);
                }
            }
        }
    }
    return any;
}

// Blends the tint over the wrong cells within the area. It looks up m_wrongOf for the nearby cells
// instead of walking the whole wrong list, since an area is often a single cell. Pixel limits come
// from firstPixelOf, so adjoining wrong cells do not tint a pixel twice.
void GridScene::drawWrongTints(QImage &image, QPoint at, const QRect &area, double ox, double oy,
                               const CellRect &cells) const
{
    const int a = static_cast<int>(std::lround(kWrongTintAlpha * 255.0));
    const raster::Rows rows(image, at);
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int column = cells.left; column < cells.right; ++column) {
            const std::uint8_t w = m_wrongOf[static_cast<std::size_t>(row * m_width + column)];
            if (w == kEmpty)
                continue;
            const QRgb tint = raster::byteMul(0xFF000000u | (m_colours[w] & 0xFFFFFFu), a);
            const int x0 = std::max(area.left(), firstPixelOf(column, ox));
            const int x1 = std::min(area.right() + 1, firstPixelOf(column + 1, ox));
            const int y0 = std::max(area.top(), firstPixelOf(row, oy));
            const int y1 = std::min(area.bottom() + 1, firstPixelOf(row + 1, oy));
            for (int py = y0; py < y1; ++py) {
                QRgb *line = rows(py);
                for (int px = x0; px < x1; ++px)
                    line[px] = raster::over(tint, line[px]);
            }
        }
    }
}

// A grid line at device position X covers the pixels whose centres lie within half a screen pixel of
// it; lines span the picture only.
void GridScene::drawGridLines(QImage &image, QPoint at, const QRect &area, double ox, double oy,
                              const CellRect &cells) const
{
    // At the full 0.22 this is lround(56.1) = 56, or 0x38000000: black has no colour part to scale
    // by its alpha.
    const QRgb ink = static_cast<QRgb>(std::lround(m_gridAlpha * 255.0)) << 24; // black
    const auto darken = [ink](QRgb d) { return raster::over(ink, d); };
    const raster::Rows rows(image, at);
    const int top = std::max(area.top(), firstPixelOf(0, oy));
    const int bottom = std::min(area.bottom() + 1, firstPixelOf(m_height, oy));
    const int left = std::max(area.left(), firstPixelOf(0, ox));
    const int right = std::min(area.right() + 1, firstPixelOf(m_width, ox));
    // Row by row, the columns of every line: the frame is walked in memory order.
    // A line is one screen pixel wide: m_lineWidth device pixels, those whose centres lie within
    // half a screen pixel of it.
    const double half = m_lineWidth / 2.0;
    m_lineColumns.clear();
    // Includes the end, as n cells have n + 1 edges; the check below drops columns that fall
    // outside the area.
    for (int x = cells.left; x <= cells.right; ++x) {
        for (int k = 0; k < m_lineWidth; ++k) {
            const int column = firstPixelOf(x, ox - half) + k;
            if (column >= area.left() && column <= area.right())
                m_lineColumns.push_back(column);
        }
    }
    for (int y = top; y < bottom && !m_lineColumns.empty(); ++y) {
        QRgb *line = rows(y);
        for (const int column : m_lineColumns)
            line[column] = darken(line[column]);
    }
    // Blended after the vertical lines, so crossings are darkened twice, as in paintGridLines.
    for (int y = cells.top; y <= cells.bottom; ++y) {
        for (int k = 0; k < m_lineWidth; ++k) {
            const int row = firstPixelOf(y, oy - half) + k;
            if (row < area.top() || row > area.bottom())
                continue;
            QRgb *line = rows(row);
            for (int x = left; x < right; ++x)
                line[x] = darken(line[x]);
        }
    }
}

// The path for painters without a direct image target. It draws in cell units, one unit to a cell,
// and limits itself to the visible range from sync. It leaves m_dirty alone, so a later paintKept
// still learns what changed.
void GridScene::paintWithPainter(QPainter &painter, const QTransform &base) const
{
    painter.save();
    painter.translate(m_offset);
    painter.scale(m_scale, m_scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // White, greys and painted colours in one scaled draw of the visible texels.
    if (m_left < m_right && m_top < m_bottom) {
        // One texel is one cell, so the same rectangle serves as source and as target.
        const QRectF cells(m_left, m_top, m_right - m_left, m_bottom - m_top);
        painter.drawImage(cells, m_cells, cells);
    }
    if (m_numberStrength > 0.02)
        paintNumbersWithPainter(painter);
    paintWrongTints(painter);
    paintGridLines(painter, base);
    painter.restore();
}

void GridScene::paintNumbersWithPainter(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The fade is applied as opacity here, because the tints hold the unfaded number colours;
    // drawNumbers has it in m_glyphColours instead.
    painter.setOpacity(painter.opacity() * m_numberStrength);
    // Filled on the first use after sync has emptied it: the tint index for each colour index.
    if (m_tintOf.empty()) {
        for (const QRgb ink : m_numberColours)
            m_tintOf.push_back(static_cast<std::uint8_t>(tintFor(ink)));
    }
    // A fragment call draws from a single pixmap, so the visible cells are walked once per tint
    // and their glyphs gathered into one call.
    for (std::size_t tint = 0; tint < m_tints.size(); ++tint) {
        m_fragments.clear();
        for (int row = m_top; row < m_bottom; ++row) {
            for (int column = m_left; column < m_right; ++column) {
                const std::uint8_t g = m_numberOf[static_cast<std::size_t>(row * m_width + column)];
                if (g != kEmpty && m_tintOf[g] == tint)
                    m_fragments.push_back(QPainter::PixmapFragment::create(
                        QPointF(column + 0.5, row + 0.5), QRectF(64 * (g % 6), 64 * (g / 6), 64, 64),
                        kGlyphScale, kGlyphScale));
            }
        }
        if (!m_fragments.empty()) {
            painter.drawPixmapFragments(m_fragments.data(), static_cast<int>(m_fragments.size()),
                                        m_tints[tint].atlas);
            // Set, not added to: the numbers count as one however many tints they need.
            m_atlasCalls = 1;
        }
    }
    painter.restore();
}

// Works in cell units on the sorted wrong list and skips cells out of view. Each listed cell has
// its colour in m_wrongOf, since syncWrong updates the two together.
void GridScene::paintWrongTints(QPainter &painter) const
{
    painter.setPen(Qt::NoPen);
    for (const int cell : m_wrongCells) {
        const int x = cell % m_width;
        const int y = cell / m_width;
        if (x >= m_left && x < m_right && y >= m_top && y < m_bottom)
            painter.fillRect(QRectF(x, y, 1, 1), colourAt(m_colours[m_wrongOf[static_cast<std::size_t>(cell)]],
                                                         kWrongTintAlpha));
    }
}

void GridScene::paintGridLines(QPainter &painter, const QTransform &base) const
{
    if (m_gridAlpha <= 0.01 || m_left >= m_right || m_top >= m_bottom)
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
    // Lines are cut one pixel outside the canvas: a picture 5000 pixels wide on an 800 pixel
    // canvas gets lines from -1 to 801 at most.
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

// Draws the running pops and shakes in cell units, so lengths are shares of a cell and a pen width
// in pixels is divided by m_scale.
void GridScene::paintFx(QPainter &painter) const
{
    for (const Fx &fx : m_fx) {
        const double cx = fx.cell % m_width + 0.5;
        const double cy = fx.cell / m_width + 0.5;
        const double t = fx.seconds;
        if (!fx.wrong) {
            const double l = popSpring(t);
            // Half the side of the square: 0.775 at the start, 0.5 once the spring rests at 1.
            // While the spring overshoots, the square is briefly smaller than the cell.
            const double m = (1 + 0.55 * (1 - l)) / 2;
            const QRectF square(cx - m, cy - m, 2 * m, 2 * m);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(square, QColor::fromRgba(fx.colour));
            // The white flash falls with the square of the time left: opacity 0.55 at the start,
            // 0.55 * 0.25 = 0.1375 at 0.21 s and nothing at 0.42 s.
            const double fade = 1 - t / 0.42;
            painter.fillRect(square, colourAt(0xFFFFFFFFu, 0.55 * fade * fade));
        } else {
            // A sideways swing that dies away: at most 0.16 of a cell, turning at 46 radians a
            // second.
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

// Draws a steady white square on the found cell and a ring that grows out of it again and again,
// until sync drops the mark.
void GridScene::paintFinder(QPainter &painter) const
{
    if (!m_finderCell)
        return;
    const double cx = *m_finderCell % m_width + 0.5;
    const double cy = *m_finderCell / m_width + 0.5;
    // Runs from 0 to 1 about 1.4 times a second. At 0.5 s it is 0.7, so the ring has radius 0.55 +
    // 0.63 = 1.18 cells and opacity 0.27; it has faded out by the time it starts again.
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
