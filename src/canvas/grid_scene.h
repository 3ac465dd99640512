// What the grid painter draws: the picture's cells one texel each, the numbers of the visible
// cells, wrong tints, grid lines, cell animations and the finder ring. sync() copies what changed
// from the run (on the interface thread); paint() draws it with a QPainter (any thread).
//
// On raster frames the still part of the grid (cells, numbers, wrong tints, lines) is kept in an
// image of the item's device pixels: a frame redraws only the cells that changed since the last
// one, or everything when the view moved, then shows the image and draws the animations over it.
#pragma once

#include "game/geometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cellora {

class PaintController;
class ViewTransform;
class GridModel;
struct Sprites;

class GridScene
{
public:
    // Number fade and grid-line fade against the zoom (screen pixels per cell).
    static double numberStrength(bool numbersOn, double scale);
    static double gridLineAlpha(double scale);
    // Lifetimes of the cell animations (ms).
    static constexpr std::int64_t kPopMs = 420;
    static constexpr std::int64_t kShakeMs = 480;
    static constexpr double kFinderSeconds = 6.0;

    // Copies the changes of the run since the last sync. Work is proportional to the cells that
    // changed and the cells on screen, never to the picture, except when the run (or its
    // picture) is new. Drops the run's finished cell animations and an expired finder mark,
    // the two writes the painter owns.
    void sync(PaintController &ctrl, const ViewTransform &view, const GridModel &model, bool numbersOn,
              std::shared_ptr<const Sprites> sprites, QSizeF canvasSize);
    void paint(QPainter &painter) const;
    // What the last sync changed on screen, in item coordinates: the cells redrawn, where cell
    // animations and the finder ring were and are; nullopt when the whole item changed (a new
    // view, fade, size or run, or too many cells at once).
    const std::optional<QRectF> &changedArea() const { return m_changed; }

    // For tests and benchmarks: the numbers on screen as of the last sync, and how many passes
    // over the glyph atlas the last paint() made (none when it had no number to redraw, or when
    // no paint() followed the last sync).
    int glyphCount() const { return m_glyphCount; }
    int atlasCalls() const { return m_atlasCalls; }
    // The bytes this scene keeps per picture (cell image, numbers, wrong marks) and for the
    // screen (the kept frame and buffers).
    std::size_t pictureBytes() const;
    std::size_t bufferBytes() const;
    // Texels rewritten by the last sync (all cells on a new run).
    std::size_t lastSyncTexels() const { return m_lastSyncTexels; }
    // Device pixels of the kept frame that the last paint() redrew (0: it only showed it, or no
    // paint() followed the last sync). On the software scene graph a frame paints tile by tile:
    // the first tile painted brings the kept frame up to date.
    std::size_t lastRedrawnPixels() const { return m_redrawnPixels; }

private:
    struct Fx
    {
        int cell;
        double seconds;
        bool wrong;
        QRgb colour;
    };
    struct Tint
    {
        QRgb colour;
        QPixmap atlas; // the glyph atlas multiplied by the colour
    };
    // What the kept frame shows; any change redraws all of it. A pan by whole pixels moves it.
    struct FrameKey
    {
        QRect device; // the item's pixels in the frame image
        double scale = 0;
        double numberStrength = 0;
        double gridAlpha = 0;
        std::uint64_t generation = 0;
        friend bool operator==(const FrameKey &, const FrameKey &) = default;
    };

    void rebuildCells(const PaintController &ctrl, const GridModel &model);
    void syncWrong(const PaintController &ctrl);
    void markDirty(int cell);
    // Item coordinates of `cell`, grown by `cells` cells and `pixels` pixels on every side.
    QRectF cellArea(int cell, double cells, double pixels) const;
    // Where the cell animations and the finder ring draw, as of this sync.
    QRectF animatedArea() const;

    // Raster frames (at any whole device pixel ratio): the kept frame, brought up to date, then
    // shown. The picture's corner is put on a whole device pixel, so that panning moves pixels rather than resampling them;
    // returns the offset in item coordinates that was drawn.
    QPointF paintKept(QPainter &painter) const;
    // Moves the kept frame's pixels by (dx, dy) and redraws the strips that come into view.
    void scrollKept(int dx, int dy, double ox, double oy) const;
    // Every pass of the still grid into `area` (device pixels) of `image`, whose top-left pixel
    // is device pixel `at`; the picture's corner is at (ox, oy).
    void drawArea(QImage &image, QPoint at, const QRect &area, double ox, double oy) const;
    void drawCells(QImage &image, QPoint at, const QRect &area, double ox, double oy) const;
    bool drawNumbers(QImage &image, QPoint at, const QRect &area, double ox, double oy, const CellRect &cells) const;
    void drawWrongTints(QImage &image, QPoint at, const QRect &area, double ox, double oy,
                        const CellRect &cells) const;
    void drawGridLines(QImage &image, QPoint at, const QRect &area, double ox, double oy,
                       const CellRect &cells) const;
    // The first device pixel, along one axis, whose centre lies at or after the edge before
    // `cell`; the picture's corner is at `origin`.
    int firstPixelOf(int cell, double origin) const;
    // The cells whose pixels, or lines on their edges, may reach into `area`.
    CellRect cellsNear(const QRect &area, double ox, double oy) const;

    // Other frames (scaled or not raster): the same passes through the painter.
    void paintWithPainter(QPainter &painter, const QTransform &base) const;
    void paintNumbersWithPainter(QPainter &painter) const;
    void paintWrongTints(QPainter &painter) const;
    void paintGridLines(QPainter &painter, const QTransform &base) const;

    void paintFx(QPainter &painter) const;
    void paintFinder(QPainter &painter) const;
    // The glyph atlas in a number colour, made when a frame first needs it.
    int tintFor(QRgb colour) const;

    const PaintController *m_ctrl = nullptr;
    const GridModel *m_model = nullptr;
    std::shared_ptr<const Sprites> m_sprites;
    QImage m_cells; // one texel per cell: white, grey or painted colour
    std::vector<std::uint8_t> m_numberOf; // per cell: the colour whose number it shows, or 255
    std::vector<std::uint8_t> m_wrongOf; // per cell: the colour wrongly painted on it, or 255
    std::vector<int> m_wrongCells;
    std::int64_t m_wrongRevision = -1;
    std::size_t m_paintedSeen = 0;
    std::size_t m_lastSyncTexels = 0;
    int m_width = 0;
    int m_height = 0;
    std::uint64_t m_generation = 0;

    QSizeF m_canvas;
    double m_scale = 1;
    QPointF m_offset;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // visible cells

    double m_numberStrength = 0;
    int m_glyphCount = 0;
    mutable std::vector<Tint> m_tints;
    mutable std::vector<std::uint8_t> m_tintOf; // per colour index
    std::vector<std::uint8_t> m_glyphCoverage; // per colour index, its padded glyph's coverage
    std::array<QRect, 36> m_glyphBoxes; // per colour index, where its glyph has coverage (texels)
    std::vector<QRgb> m_glyphColours; // premultiplied, per colour index, with the fade
    std::vector<QRgb> m_colours;
    std::vector<QRgb> m_numberColours;
    double m_gridAlpha = 0;
    std::vector<Fx> m_fx;
    std::optional<int> m_finderCell;
    double m_finderSeconds = 0;

    std::optional<QRectF> m_changed;
    QRectF m_animated; // animatedArea() of the last sync
    std::size_t m_dirtyBefore = 0; // m_dirty's length before this sync's cells

    // Cells changed since the last paint; written by sync, taken by paint (never at once).
    mutable std::vector<int> m_dirty;
    mutable bool m_dirtyOverflow = false;
    mutable QImage m_kept;
    mutable FrameKey m_keptKey;
    mutable QPoint m_keptOrigin; // the picture's corner in the kept frame, device pixels
    mutable double m_pixelScale = 1; // device pixels per cell in the frame being drawn
    mutable int m_lineWidth = 1; // device pixels per screen pixel in that frame
    mutable std::vector<int> m_columnCell; // per device column of an area: its cell, or -1
    mutable std::vector<int> m_lineColumns; // the device columns of the vertical lines in an area
    mutable int m_atlasCalls = 0;
    mutable std::size_t m_redrawnPixels = 0;
    mutable std::vector<QPainter::PixmapFragment> m_fragments;
};

} // namespace cellora
