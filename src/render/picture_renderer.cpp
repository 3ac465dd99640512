/*
 * Turns a picture into an opaque print page or an artwork image on a transparent ground, and
 * either one into PNG bytes. Both image functions first run validate, because the drawing helpers
 * index frames, palettes and stamps without checks of their own. A page is laid out by
 * PrintableLayout::make, filled white, then given either the coloured cells or the contours with
 * optional numbers, and last the colour guide. The functions that return futures wrap the same
 * synchronous calls in inBackground, which stores a thrown failure in the future.
 */
#include "render/picture_renderer.h"

#include "common/errors.h"
#include "render/number_atlas.h"
#include "render/png_encoder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace cellora {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
// 72 dots per inch, so that a point size on the page is a pixel size and fractional font sizes
// need no conversion.
constexpr int kDotsPerMeter = 2835;

const char *const kCannotRender = "The picture could not be rendered.";

// Guards the unchecked indexing below. The shape is tested first since the frame index is used
// right after it. The palette limit matches the 36 numbers of the atlas, and the limit of 512
// keeps cells at 2 pixels or more in the artwork (1024 / 512) and at 6 or more on a page (3072 /
// 512). Only the given frame's cells are examined.
void validate(const PixPicture &picture, int frame)
{
    const bool shapeOk = !picture.frames.empty() && picture.width() >= 1 && picture.width() <= 512
        && picture.height() >= 1 && picture.height() <= 512 && !picture.palette.empty()
        && picture.palette.size() <= 36 && frame >= 0 && frame < static_cast<int>(picture.frames.size());
    if (!shapeOk)
        throw ArgumentError("Invalid picture or frame");
    const std::vector<std::uint8_t> &cells = picture.frames[static_cast<std::size_t>(frame)].cells;
    const std::size_t paletteSize = picture.palette.size();
    const bool cellsOk = cells.size()
            == static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height())
        && std::all_of(cells.begin(), cells.end(),
                       [paletteSize](std::uint8_t c) { return c == kEmptyCell || c < paletteSize; });
    if (!cellsOk)
        throw FormatError("Invalid picture cells");
}

std::vector<QRgb> paletteColours(const PixPicture &picture)
{
    std::vector<QRgb> colours;
    colours.reserve(picture.palette.size());
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        colours.push_back(picture.argbAt(static_cast<int>(i)));
    return colours;
}

// The pixels start out uninitialised, so the caller has to fill the image before drawing. The
// resolution is set here, ahead of any text, because the point sizes of labelFont turn into pixels
// through it.
QImage newImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        throw StateError(kCannotRender);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

QRgb *pixelRow(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

// Fills the pixels whose centres lie in [x0, x1) x [y0, y1), clipped to the image: the
// aliased rule, so a stroke of width 1 on a pixel boundary covers exactly one pixel column.
void fillAliased(QImage &image, double x0, double y0, double x1, double y1, QRgb colour)
{
    // Pixel i has its centre at i + 0.5, so it belongs when i >= x0 - 0.5, which the ceiling
    // gives. A line from 23.5 to 24.5 covers ceil(23) = 23 up to but excluding ceil(24) = 24:
    // column 23 alone.
    const int left = std::max(0, static_cast<int>(std::ceil(x0 - 0.5)));
    const int right = std::min(image.width(), static_cast<int>(std::ceil(x1 - 0.5)));
    const int top = std::max(0, static_cast<int>(std::ceil(y0 - 0.5)));
    const int bottom = std::min(image.height(), static_cast<int>(std::ceil(y1 - 0.5)));
    // A rectangle wholly off the image can leave right below left; taking the larger makes that
    // fill empty instead of running past its end.
    for (int y = top; y < bottom; ++y)
        std::fill(pixelRow(image, y) + left, pixelRow(image, y) + std::max(left, right), colour);
}

// Each cell becomes an s x s square at (left + x s, top + y s); empty cells are left as they are.
// One row of cells is written once and its pixel row copied s - 1 times, so the cost is one
// pass over the output whatever the cell size.
void drawArtwork(QImage &image, const PixPicture &picture, int frame, int s, int left, int top)
{
    const std::vector<QRgb> colours = paletteColours(picture);
    const PixFrame &cells = picture.frames[static_cast<std::size_t>(frame)];
    const int w = picture.width();
    const int h = picture.height();
    for (int y = 0; y < h; ++y) {
        const int firstRow = top + y * s;
        QRgb *row = pixelRow(image, firstRow) + left;
        const std::uint8_t *cell = cells.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            if (cell[x] != kEmptyCell)
                std::fill(row + x * s, row + (x + 1) * s, colours[cell[x]]);
        }
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(s) * sizeof(QRgb);
        // The copy takes empty cells along with painted ones. That is right because the caller has
        // filled the image with one colour, so the rows below hold the same background. The row
        // pointer stays usable while the image's data has one owner, as scanLine would otherwise
        // detach it.
        for (int r = 1; r < s; ++r)
            std::memcpy(pixelRow(image, firstRow + r) + left, row, bytes);
    }
}

// The outlines of the first frame's cells, in black, at (left, top): a faint line between cells
// of one colour, a thick one between colours, the thickest at the picture's edge and towards
// empty cells. Every edge is a square-capped segment, which on this axis-aligned grid is a
// rectangle, filled directly: no path of half a million segments is ever built.
void drawColouringContours(QImage &image, const PixPicture &picture, int s, int left, int top)
{
    // Half widths, since a stroke reaches this far to both sides of the grid line. With 96-pixel
    // cells the full widths are 1.152, 6.24 and 8.64 pixels; with 6-pixel cells the minimums apply
    // and give 1, 2 and 2.
    const double same = std::max(1.0, 0.012 * s) / 2;
    const double change = std::max(2.0, 0.065 * s) / 2;
    const double border = std::max(2.0, 0.09 * s) / 2;
    const PixFrame &frame = picture.frames.front();
    const int w = frame.width;
    const int h = frame.height;
    const auto at = [&frame, w](int x, int y) {
        return frame.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    // The ends are lengthened by half the width too, so that lines meeting at a corner fill it
    // without a notch.
    const auto vertical = [&image](double x, double y0, double y1, double half) {
        fillAliased(image, x - half, y0 - half, x + half, y1 + half, kBlack);
    };
    const auto horizontal = [&image](double y, double x0, double x1, double half) {
        fillAliased(image, x0 - half, y - half, x1 + half, y + half, kBlack);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t cell = at(x, y);
            if (cell == kEmptyCell)
                continue;
            const double x0 = left + x * s;
            const double x1 = x0 + s;
            const double y0 = top + y * s;
            const double y1 = y0 + s;
            const auto weight = [&](bool outside, std::uint8_t neighbour) {
                if (outside || neighbour == kEmptyCell)
                    return border;
                return neighbour == cell ? same : change;
            };
            // A cell draws its left and top edges, and its right and bottom ones only where no
            // filled cell follows to draw them. So an edge shared by two filled cells is drawn
            // once, by the right or lower one. All strokes are black, so their order does not
            // matter.
            vertical(x0, y0, y1, weight(x == 0, x == 0 ? kEmptyCell : at(x - 1, y)));
            horizontal(y0, x0, x1, weight(y == 0, y == 0 ? kEmptyCell : at(x, y - 1)));
            if (x == w - 1 || at(x + 1, y) == kEmptyCell)
                vertical(x1, y0, y1, border);
            if (y == h - 1 || at(x, y + 1) == kEmptyCell)
                horizontal(y1, x0, x1, border);
        }
    }
}

// One number as it lands in every cell of its colour: the atlas cell scaled by k with bilinear
// filtering, at the sub-pixel offset that is the same in every page cell (cells are whole
// pixels). Drawn once per colour and then stamped, rather than filtered anew for every cell.
struct NumberStamp
{
    QImage image; // premultiplied
    int offset = 0; // whole-pixel offset of the stamp from its page cell's corner
};

NumberStamp numberStamp(const QImage &atlas, int colourIndex, int cellPixels)
{
    // The number's box takes 72% of the page cell and is centred in it. For 96-pixel cells k =
    // 1.08, size = 69.12 and offset = 48 - 34.56 = 13.44, which splits into 13 whole pixels and a
    // fraction of 0.44; the stamp is ceil(69.56) + 1 = 71 pixels wide. The fraction is drawn into
    // the stamp, the 13 goes into its offset.
    const double k = cellPixels * 0.72 / 64;
    const double size = 64 * k;
    const double offset = (cellPixels / 2.0) - 32 * k;
    const double whole = std::floor(offset);
    const double fraction = offset - whole;
    const int side = static_cast<int>(std::ceil(fraction + size)) + 1;
    QImage glyph = atlas.copy(numberCell(colourIndex));
    // Shrinking by more than half in one bilinear step would skip texels: halve first, as a
    // mipmapped texture would.
    if (k < 0.5) {
        // This brings the glyph to twice its final size, so the drawing below does the last
        // halving. For 30-pixel cells size = 21.6 and the 64-pixel glyph is first reduced to 43.
        const int reduced = std::max(1, static_cast<int>(std::lround(2 * size)));
        glyph = glyph.scaled(reduced, reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    NumberStamp stamp;
    stamp.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    if (stamp.image.isNull() || glyph.isNull())
        throw StateError(kCannotRender);
    stamp.image.fill(Qt::transparent);
    QPainter painter(&stamp.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(fraction, fraction, size, size), glyph);
    painter.end();
    stamp.offset = static_cast<int>(whole);
    return stamp;
}

// Source-over of a premultiplied stamp onto opaque page pixels.
void blendStamp(QImage &page, const QImage &stamp, int left, int top)
{
    const int x0 = std::max(0, left);
    const int x1 = std::min(page.width(), left + stamp.width());
    const int y0 = std::max(0, top);
    const int y1 = std::min(page.height(), top + stamp.height());
    for (int y = y0; y < y1; ++y) {
        QRgb *dst = pixelRow(page, y);
        // Shifted back by left so that src[x] takes the page's x, the same index as dst[x]. The
        // clipping above keeps x - left inside the stamp.
        const auto *src = reinterpret_cast<const QRgb *>(stamp.constScanLine(y - top)) - left;
        for (int x = x0; x < x1; ++x) {
            const QRgb s = src[x];
            const unsigned alpha = qAlpha(s);
            if (alpha == 0)
                continue;
            const QRgb d = dst[x];
            const unsigned keep = 255 - alpha;
            // The source channels already carry their alpha, so only the page's share is scaled;
            // adding 127 rounds the division to nearest. Black at alpha 128 over white gives (255
            // * 127 + 127) / 255 = 127.
            const auto mix = [keep](unsigned sc, unsigned dc) { return sc + (dc * keep + 127) / 255; };
            dst[x] = qRgb(static_cast<int>(mix(qRed(s), qRed(d))), static_cast<int>(mix(qGreen(s), qGreen(d))),
                          static_cast<int>(mix(qBlue(s), qBlue(d))));
        }
    }
}

void drawNumbers(QImage &page, const PixPicture &picture, int s, int left, int top)
{
    std::vector<NumberStamp> stamps(picture.palette.size());
    {
        const QImage atlas = render::blackGlyphs();
        const std::vector<int> perColour = picture.cellsPerColour();
        for (std::size_t g = 0; g < stamps.size(); ++g) {
            if (perColour[g] > 0)
                stamps[g] = numberStamp(atlas, static_cast<int>(g), s);
        }
    } // the atlas is released here, also when a stamp fails
    const PixFrame &frame = picture.frames.front();
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t cell
                = frame.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width)
                              + static_cast<std::size_t>(x)];
            if (cell == kEmptyCell)
                continue;
            const NumberStamp &stamp = stamps[cell];
            blendStamp(page, stamp.image, left + x * s + stamp.offset, top + y * s + stamp.offset);
        }
    }
}

QFont labelFont(double size)
{
    QFont font(QString::fromLatin1(kPrintFontFamily));
    font.setWeight(static_cast<QFont::Weight>(kPrintFontWeight));
    font.setStretch(QFont::Unstretched);
    font.setPointSizeF(size); // a pixel size on a 72 dpi page
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

void drawColourGuide(QImage &page, const PixPicture &picture, PicturePrintMode mode, const PrintableLayout &layout)
{
    QPainter painter(&page);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // From here on the origin is the inner corner of the margin, so the guide starts at gridHeight
    // + margin, one margin below the grid.
    painter.translate(layout.margin, layout.margin);
    QPen outline {QColor(kBlack)};
    outline.setWidthF(std::max(1.0, 0.001 * layout.contentWidth));
    outline.setJoinStyle(Qt::MiterJoin);
    const QFont font = labelFont(layout.keyFontSize);
    const QFontMetricsF metrics(font, &page);
    painter.setFont(font);
    const std::vector<QRgb> colours = paletteColours(picture);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int column = static_cast<int>(i) % layout.keyColumns;
        const int row = static_cast<int>(i) / layout.keyColumns;
        const double swatchLeft
            = column * layout.keyCellWidth + (layout.keyCellWidth - layout.keySwatchPixels) / 2;
        const double swatchTop = layout.gridHeight + layout.margin + row * layout.keyRowHeight;
        const QRectF swatch(swatchLeft, swatchTop, layout.keySwatchPixels, layout.keySwatchPixels);
        painter.fillRect(swatch, QColor(colours[i]));
        // Set again for each swatch, because the label below replaces it with a plain black pen.
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch);
        if (mode != PicturePrintMode::empty) {
            const QString label = QString::number(i + 1);
            const double labelLeft = swatchLeft + (layout.keySwatchPixels - metrics.horizontalAdvance(label)) / 2;
            const double labelTop = swatchTop + layout.keySwatchPixels + layout.keyLabelGap;
            painter.setPen(QColor(kBlack));
            painter.drawText(QPointF(labelLeft, labelTop + metrics.ascent()), label);
        }
    }
}

// encodePng reports failure as an empty array; here that becomes an exception, so an empty PNG is
// not passed on as a result.
QByteArray png(const QImage &image)
{
    QByteArray bytes = encodePng(image);
    if (bytes.isEmpty())
        throw StateError(kCannotRender);
    return bytes;
}

// Runs `work` on the thread pool; a failure reaches the future as the exception it is.
template<typename Work> QFuture<QByteArray> inBackground(Work work)
{
    return QtConcurrent::run([work = std::move(work)](QPromise<QByteArray> &promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

const char *printModeName(PicturePrintMode mode)
{
    switch (mode) {
    case PicturePrintMode::empty:
        return "empty";
    case PicturePrintMode::numbered:
        return "numbered";
    case PicturePrintMode::colour:
        return "colour";
    }
    // Reached only with a value outside the enumeration; the switch has no default, which lets the
    // compiler warn about an unhandled new mode.
    return "empty";
}

std::optional<PicturePrintMode> printModeNamed(std::string_view name)
{
    // Compares against printModeName itself, so the two directions cannot drift apart. The match
    // is exact: "Colour" gives none. A new mode has to be added to this list too.
    for (PicturePrintMode mode : {PicturePrintMode::empty, PicturePrintMode::numbered, PicturePrintMode::colour}) {
        if (name == printModeName(mode))
            return mode;
    }
    return std::nullopt;
}

PrintableLayout PrintableLayout::make(int w, int h, int n, PicturePrintMode mode)
{
    PrintableLayout l;
    // A 32 x 32 picture with 10 colours, numbered: cells of 3072 / 32 = 96, grid and content 3072
    // wide, 6 columns and 2 rows of 512-pixel key cells, swatches of 348, font size 102.4, rows of
    // ceil(348 + 36 + 133.12 + 12) = 530. The page is 48 + 3072 = 3120 wide and 72 + 3072 + 2 *
    // 530 = 4204 high.
    l.cellPixels = std::max(1, 3072 / std::max(w, h));
    l.gridWidth = w * l.cellPixels;
    l.gridHeight = h * l.cellPixels;
    // At least three quarters of the grid's height, rounded up, so a tall picture still has a wide
    // guide. For 16 x 64 cells the grid is 768 x 3072, the content 2304 wide, and the artwork
    // starts at 768 + 24 = 792.
    l.contentWidth = std::max(l.gridWidth, (3 * l.gridHeight + 3) / 4);
    l.artworkLeft = (l.contentWidth - l.gridWidth) / 2 + l.margin;
    l.keyColumns = std::min(n, 6);
    l.keyRows = (n + l.keyColumns - 1) / l.keyColumns;
    l.keyCellWidth = static_cast<double>(l.contentWidth) / l.keyColumns;
    l.keySwatchPixels = static_cast<int>(std::floor(std::min(0.68 * l.keyCellWidth, 368.64)));
    l.keyFontSize = std::min(0.2 * l.keyCellWidth, 138.24);
    double rowHeight = l.keySwatchPixels + 36.0;
    if (mode != PicturePrintMode::empty)
        rowHeight += l.keyFontSize * 1.3 + 12;
    l.keyRowHeight = static_cast<int>(std::ceil(rowHeight));
    l.width = 2 * l.margin + l.contentWidth;
    // The three margins lie above the grid, between grid and guide, and below the guide.
    l.height = 3 * l.margin + l.gridHeight + l.keyRows * l.keyRowHeight;
    return l;
}

namespace render {

QImage blackGlyphs()
{
    QImage atlas = numberAtlas(QString::fromLatin1(kPrintFontFamily), kPrintFontWeight, QColor(kBlack));
    if (atlas.isNull())
        throw StateError(kCannotRender);
    return atlas;
}

QImage artworkImage(const PixPicture &picture, int frame)
{
    validate(picture, frame);
    const int s = std::max(1, 1024 / std::max(picture.width(), picture.height()));
    QImage image = newImage(s * picture.width(), s * picture.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    drawArtwork(image, picture, frame, s, 0, 0);
    return image;
}

QImage printableImage(const PixPicture &picture, PicturePrintMode mode, bool finished)
{
    // Pages are made from the first frame. Running this before the mode check means a bad picture
    // is reported as such even when it is also unfinished.
    validate(picture, 0);
    if (mode == PicturePrintMode::colour && !finished)
        throw StateError("Finish the picture before printing the coloured artwork.");
    const PrintableLayout layout = PrintableLayout::make(picture.width(), picture.height(),
                                                         static_cast<int>(picture.palette.size()), mode);
    QImage page = newImage(layout.width, layout.height, QImage::Format_RGB32);
    page.fill(kWhite);
    if (mode == PicturePrintMode::colour) {
        drawArtwork(page, picture, 0, layout.cellPixels, layout.artworkLeft, layout.margin);
    } else {
        drawColouringContours(page, picture, layout.cellPixels, layout.artworkLeft, layout.margin);
        if (mode == PicturePrintMode::numbered)
            drawNumbers(page, picture, layout.cellPixels, layout.artworkLeft, layout.margin);
    }
    drawColourGuide(page, picture, mode, layout);
    return page;
}

QByteArray picturePng(const PixPicture &picture, int frame)
{
    return png(artworkImage(picture, frame));
}

QByteArray printablePng(const PixPicture &picture, PicturePrintMode mode, bool finished)
{
    return png(printableImage(picture, mode, finished));
}

} // namespace render

QFuture<QByteArray> renderPicturePng(std::shared_ptr<const PixPicture> picture, int frame)
{
    // The job holds its own share of the picture, so the caller may let go of it while the work
    // runs.
    return inBackground([picture = std::move(picture), frame] {
        if (!picture)
            throw ArgumentError("Invalid picture or frame");
        return render::picturePng(*picture, frame);
    });
}

QFuture<QByteArray> renderPrintablePicture(std::shared_ptr<const PixPicture> picture, PicturePrintMode mode,
                                           bool finished)
{
    return inBackground([picture = std::move(picture), mode, finished] {
        if (!picture)
            throw ArgumentError("Invalid picture or frame");
        return render::printablePng(*picture, mode, finished);
    });
}

} // namespace cellora
