// What the Qt commands of cellora-pix share: the bundled fonts, text conversions, atomic writes.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace cellora::pixtool {

// Registers the fonts the build copied next to the tool ("assets/fonts" beside it, or beside
// its parent folder in the build tree). Returns the folder used, or empty when there is none.
QString loadToolFonts();

inline QString qstr(const std::string &text)
{
    return QString::fromStdString(text);
}

// Writes `bytes` to `path` through a temporary file renamed over it, so a reader never sees
// half a file. Gives the reason on failure, empty on success.
std::string writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace cellora::pixtool
