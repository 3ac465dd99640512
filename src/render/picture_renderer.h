// Pictures as PNG images: the finished artwork and printable pages (an empty colouring page, a
// numbered one, or the finished picture), each with a colour guide below it. No state; the
// asynchronous forms run on the thread pool, never on the interface thread.
#pragma once

#include "pixfmt/picture.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>

#include <memory>
#include <optional>
#include <string_view>

namespace cellora {

enum class PicturePrintMode { empty, numbered, colour };

// "empty", "numbered" or "colour", as used in file names.
const char *printModeName(PicturePrintMode mode);
std::optional<PicturePrintMode> printModeNamed(std::string_view name);

// The geometry of one printable page, in page pixels.
struct PrintableLayout
{
    int cellPixels = 0;
    int gridWidth = 0;
    int gridHeight = 0;
    int margin = 24;
    int contentWidth = 0;
    int artworkLeft = 0;
    int keyColumns = 0;
    int keyRows = 0;
    double keyCellWidth = 0;
    int keySwatchPixels = 0;
    double keyFontSize = 0;
    int keyLabelGap = 12;
    int keyRowHeight = 0;
    int width = 0;
    int height = 0;

    // From a first frame of w x h cells and a palette of n colours (all at least 1).
    static PrintableLayout make(int w, int h, int n, PicturePrintMode mode);
};

// The family and weight of the black numbers on pages. Roboto has no weight 600 in the bundle
// (Regular, Medium, Bold); 700 is the one font matching picks for 600 when it is missing.
inline constexpr const char *kPrintFontFamily = "Roboto";
inline constexpr int kPrintFontWeight = 700;

// Finished artwork of `frame`: cells of max(1, 1024 div longest side) pixels, empty cells
// transparent. Fails with ArgumentError "Invalid picture or frame", FormatError "Invalid picture
// cells", or StateError "The picture could not be rendered.".
QFuture<QByteArray> renderPicturePng(std::shared_ptr<const PixPicture> picture, int frame = 0);
// One page. `colour` needs `finished`, else StateError "Finish the picture before printing the
// coloured artwork."; otherwise the failures of renderPicturePng.
QFuture<QByteArray> renderPrintablePicture(std::shared_ptr<const PixPicture> picture, PicturePrintMode mode,
                                           bool finished);

// The same work on the calling thread, for the content tool and benchmarks.
namespace render {
QImage artworkImage(const PixPicture &picture, int frame);
QImage printableImage(const PixPicture &picture, PicturePrintMode mode, bool finished);
QByteArray picturePng(const PixPicture &picture, int frame);
QByteArray printablePng(const PixPicture &picture, PicturePrintMode mode, bool finished);
// The black number atlas of numbered pages, made anew for each page.
QImage blackGlyphs();
} // namespace render

} // namespace cellora
