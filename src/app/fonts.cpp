#include "app/fonts.h"

#include "render/font_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace cellora {

QString assetDirectory()
{
    // Beside the executable in the build folder; under share/cellora once installed.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/assets");
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(dir + QStringLiteral("/../share/cellora/assets"));
}

QStringList loadBundledFonts()
{
    return registerFontFiles(assetDirectory() + QStringLiteral("/fonts"));
}

} // namespace cellora
