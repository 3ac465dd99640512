// Registering the font files that ship in an asset folder, so text finds "Noto Sans" and
// "Roboto" on every platform, not only where the system has them.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace cellora {

// Registers every .ttf, .otf and .ttc file of `directory` (those whose name `accept` takes, when
// given) with the application (which must be a QGuiApplication) and returns the families found;
// empty when there are none.
QStringList registerFontFiles(const QString &directory,
                              const std::function<bool(const QString &fileName)> &accept = {});

} // namespace cellora
