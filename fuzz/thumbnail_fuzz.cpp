// Arbitrary bytes as a server thumbnail: the header check, then the PNG decode at a tile's size
// and at full size. An accepted header never decodes to more than its 2048 x 2048, and the decode
// at a tile's size always fits the tile.
#include "app/app_scope.h"
#include "canvas/catalogue_thumbnail.h"
#include "catalogue/content_rules.h"
#include "common/errors.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        cellora::checkThumbnailHeader(bytes);
    } catch (const cellora::FormatError &) {
        return 0;
    }
    const QByteArray png(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QImage tile = cellora::decodeThumbnail(png, QSize(160, 120));
    if (!tile.isNull() && (tile.width() > 160 || tile.height() > 120))
        std::abort();
    const QImage full = cellora::decodeThumbnail(png, QSize());
    if (!full.isNull() && (full.width() > 2048 || full.height() > 2048))
        std::abort();
    return 0;
}
