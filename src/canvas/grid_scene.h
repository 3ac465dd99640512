// What the grid painter draws: the picture's cells one texel each, the numbers of the visible
// cells, wrong tints, grid lines, cell animations and the finder ring. sync() copies what changed
// from the run (on the interface thread); paint() draws it with a QPainter (any thread).
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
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

    // For tests and benchmarks: what the last paint() did with the glyph atlas.
    int glyphCount() const { return static_cast<int>(m_glyphs.size()); }
    int atlasCalls() const { return m_atlasCalls; }
    // The bytes this scene keeps per picture (the cell image) and for the screen (buffers).
    std::size_t pictureBytes() const { return static_cast<std::size_t>(m_cells.sizeInBytes()); }
    std::size_t bufferBytes() const;
    // Texels rewritten by the last sync (all cells on a new run).
    std::size_t lastSyncTexels() const { return m_lastSyncTexels; }

private:
    struct Glyph
    {
        float x, y; // cell centre, cell units
        std::uint16_t sourceLeft, sourceTop;
        std::uint8_t tint; // index into m_tints
        std::uint8_t colour; // colour index
    };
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

    void rebuildCells(const PaintController &ctrl, const GridModel &model);
    void syncNumbers(const PaintController &ctrl, const GridModel &model);
    bool paintNumbersDirect(QPainter &painter, const QTransform &base) const;
    void paintNumbersWithPainter(QPainter &painter) const;
    void paintWrongTints(QPainter &painter) const;
    void paintGridLines(QPainter &painter, const QTransform &base) const;
    bool paintGridLinesDirect(QPainter &painter, const QTransform &base) const;
    // The frame image when drawing straight into it gives the painter's pixels: a raster image
    // of a supported format, drawn without scaling or rotation.
    static QImage *directTarget(QPainter &painter, const QTransform &base);
    static QRegion deviceClip(QPainter &painter, const QTransform &base, const QImage &image);
    void paintFx(QPainter &painter) const;
    void paintFinder(QPainter &painter) const;
    int tintFor(QRgb colour);
    static int div255(int x);

    const PaintController *m_ctrl = nullptr;
    const GridModel *m_model = nullptr;
    std::shared_ptr<const Sprites> m_sprites;
    QImage m_cells; // one texel per cell: white, grey or painted colour
    std::size_t m_paintedSeen = 0;
    std::size_t m_lastSyncTexels = 0;
    int m_width = 0;
    int m_height = 0;

    QSizeF m_canvas;
    double m_scale = 1;
    QPointF m_offset;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // visible cells

    double m_numberStrength = 0;
    std::vector<Glyph> m_glyphs; // reused; sized for the cells on screen
    std::vector<Tint> m_tints;
    std::vector<std::uint8_t> m_atlasAlpha; // the glyph atlas's coverage, one byte per pixel
    std::vector<std::array<int, 4>> m_glyphColours; // premultiplied bytes, per colour index, with the fade
    mutable int m_atlasCalls = 0;
    mutable std::vector<QPainter::PixmapFragment> m_fragments;

    std::int64_t m_wrongRevision = -1;
    std::vector<std::vector<int>> m_wrongByColour; // cell indices per wrongly used colour
    std::vector<QRgb> m_colours;

    double m_gridAlpha = 0;
    std::vector<Fx> m_fx;
    std::optional<int> m_finderCell;
    double m_finderSeconds = 0;
};

} // namespace cellora
