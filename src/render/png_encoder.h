// PNG encoding that depends on the pixels alone: no time stamp, no physical size, no text, so
// the same image always gives the same bytes (content batches are compared byte for byte).
#pragma once

#include <QByteArray>

class QImage;

namespace cellora {

// Encodes `image` as an 8-bit PNG: RGB for opaque formats (RGB32), RGBA for images with alpha
// (premultiplied pixels are converted back). Gives empty bytes when the image is null or the
// compressor fails.
QByteArray encodePng(const QImage &image);

} // namespace cellora
