/*
 * Walks one folder in name order, hands the accepted font files to QFontDatabase and collects the
 * family names they bring.
 */
#include "render/font_files.h"

#include <QDir>
#include <QFontDatabase>

namespace cellora {

QStringList registerFontFiles(const QString &directory, const std::function<bool(const QString &fileName)> &accept)
{
    QStringList families;
    const QDir dir(directory);
    const auto files
        = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (accept && !accept(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            qWarning("cellora: could not load font %s", qPrintable(dir.filePath(file)));
            continue;
        }
        // Several files can share a family, such as a regular and a bold one, so a repeated name
        // is skipped and first-seen order kept.
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

} // namespace cellora
