/*
 * Finds the font folder beside the running executable and writes output files that replace their
 * target only once complete.
 */
#include "qt_support.h"

#include "render/font_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace cellora::pixtool {

QString loadToolFonts()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &dir : {here + QStringLiteral("/assets/fonts"), here + QStringLiteral("/../assets/fonts")}) {
        if (QDir(dir).exists() && !registerFontFiles(dir).isEmpty())
            return QDir(dir).canonicalPath();
    }
    return {};
}

std::string writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A short write counts as failure; leaving before commit() makes QSaveFile drop its temporary
    // file, so an existing target stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString().toStdString();
    return {};
}

} // namespace cellora::pixtool
