#include "fonts.h"

#include "render/font_files.h"

#include <QCoreApplication>

namespace cellora {

QString assetDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

QStringList loadBundledFonts()
{
    return registerFontFiles(assetDirectory() + QStringLiteral("/fonts"));
}

} // namespace cellora
