// Arbitrary bytes as a deep link: either nothing, or a route whose path is the input itself
// (apart from "/", the library's other name) with a safe id on the pages that take one.
#include "app/router.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<cellora::Route> route = cellora::parseRoute(path);
    if (!route)
        return 0;
    if (path != QLatin1String("/") && route->path() != path)
        std::abort();
    if (route->kind != cellora::Route::Kind::Tab) {
        static const QRegularExpression safe(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,127}")));
        if (!safe.match(route->id).hasMatch() || route->id.contains(QLatin1Char('\n')))
            std::abort();
    }
    return 0;
}
