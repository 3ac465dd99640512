/*
 * Turns a decoded picture into ready-made images and paints them scaled into a box.
 * PictureRender::make does the per-cell work up front, giving one small image per frame plus grid
 * lines, and NumberInks::make tints the glyph atlas twice. paintPicture then only scales a frame
 * and, while the reveal is below 1, lays fading grid lines and numbers over it. animationFrameAt
 * turns elapsed time into the frame index that callers pass in.
 */
#include "canvas/picture_painter.h"

#include "canvas/sprites.h"
#include "game/grid_model.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cellora {

std::shared_ptr<const PictureRender> PictureRender::make(std::shared_ptr<const PixPicture> picture)
{
    auto render = std::make_shared<PictureRender>();
    const int w = picture->width();
    const int h = picture->height();
    for (std::size_t i = 0; i < picture->palette.size(); ++i)
        render->colours.push_back(picture->argbAt(static_cast<int>(i)));
    for (const PixFrame &frame : picture->frames) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w)
                    + static_cast<std::size_t>(x);
                // A frame with too few cells is read as if the rest were empty. A value outside
                // the palette is not written, so its texel keeps the transparent fill.
                const std::uint8_t cell = at < frame.cells.size() ? frame.cells[at] : kEmptyCell;
                if (cell < render->colours.size())
                    line[x] = render->colours[cell];
            }
        }
        render->frames.push_back(std::move(image));
    }
    render->gridLines = GridModel::buildGridLines(w, h);
    // The pointer is moved last, because the loop above still reads the frames through it.
    render->picture = std::move(picture);
    return render;
}

std::shared_ptr<const NumberInks> NumberInks::make(const Sprites &sprites)
{
    auto tinted = [&](QColor ink) {
        // The tint goes onto a converted image, so the sprites' own atlas stays white for the
        // second ink.
        QImage image = sprites.glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // The atlas is white: keeping its coverage and taking the ink is the modulate blend.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), ink);
        return image;
    };
    auto inks = std::make_shared<NumberInks>();
    inks->dark = tinted(QColor::fromRgb(0x16, 0x10, 0x1F));
    inks->light = tinted(Qt::white);
    return inks;
}

int animationFrameAt(std::int64_t elapsedMs, int fps, int frameCount)
{
    if (frameCount <= 1 || fps <= 0 || elapsedMs < 0)
        return 0;
    // At 8 fps with 4 frames, 1300 ms gives 10400 / 1000 = 10, and 10 % 4 shows frame 2. The
    // product is 64 bit, so long runs do not overflow it.
    return static_cast<int>((elapsedMs * fps / 1000) % frameCount);
}

void paintPicture(QPainter &painter, QSizeF box, const PictureRender &render, int frame, double reveal,
                  const NumberInks *inks)
{
    if (!render.picture || render.frames.empty())
        return;
    const int w = render.picture->width();
    const int h = render.picture->height();
    // The smaller ratio fits the whole picture: 10 x 10 cells in a 100 x 60 box give 6 pixels per
    // cell and a margin of 20 left and right. An empty box gives 0 and paints nothing.
    const double s = std::max(0.0, std::min(box.width() / w, box.height() / h));
    if (s <= 0)
        return;
    const double t = std::clamp(reveal, 0.0, 1.0);

    painter.save();
    painter.translate((box.width() - w * s) / 2, (box.height() - h * s) / 2);
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Without smoothing, each texel is enlarged to a hard-edged cell.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(QRectF(0, 0, w, h), Qt::white);
    const int f = std::clamp(frame, 0, static_cast<int>(render.frames.size()) - 1);
    painter.drawImage(QRectF(0, 0, w, h), render.frames[static_cast<std::size_t>(f)]);

    if (t < 1) {
        QPen pen(QColor::fromRgbF(0, 0, 0, static_cast<float>(0.3 * (1 - t))));
        pen.setCosmetic(true); // one screen pixel whatever the scale
        pen.setWidth(1);
        painter.setPen(pen);
        QList<QLineF> lines;
        lines.reserve(static_cast<qsizetype>(render.gridLines.size() / 4));
        for (std::size_t i = 0; i + 3 < render.gridLines.size(); i += 4)
            lines.append(QLineF(render.gridLines[i], render.gridLines[i + 1], render.gridLines[i + 2],
                                render.gridLines[i + 3]));
        painter.drawLines(lines);

        if (inks && s > 7) {
            // A 64 unit glyph covers 0.82 of a cell at the start of the reveal and shrinks towards
            // 0.41.
            const double k = (1 - 0.5 * t) * 0.0128125;
            const double side = 64 * k;
            // The numbers sink with the square of the progress, slowly at first: 0.2 of a cell at
            // t = 0.5, where their opacity is 0.425.
            const double sink = 0.8 * t * t;
            painter.setOpacity(painter.opacity() * 0.85 * (1 - t));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Numbers come from the first frame whichever frame is shown, so they stay put while
            // the picture animates.
            const PixFrame &first = render.picture->frames.front();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t g = first.cells[static_cast<std::size_t>(y * w + x)];
                    if (g >= render.colours.size())
                        continue;
                    const bool dark = GridModel::luminance(render.colours[g]) > 0.35;
                    const QRectF target(x + 0.5 - side / 2, y + 0.5 + sink - side / 2, side, side);
                    painter.drawImage(target, dark ? inks->dark : inks->light, Sprites::glyphRect(g));
                }
            }
        }
    }
    painter.restore();
}

} // namespace cellora
