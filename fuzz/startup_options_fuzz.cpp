// Arbitrary bytes as the game's command line (arguments split at NUL bytes): either options
// whose route the router takes, or a reason for refusing them.
#include "app/router.h"
#include "app/startup.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments {QStringLiteral("cellora")};
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    QString error;
    const std::optional<cellora::StartupOptions> options = cellora::parseStartupOptions(arguments, &error);
    if (!options) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (!cellora::parseRoute(options->route))
        std::abort();
    return 0;
}
