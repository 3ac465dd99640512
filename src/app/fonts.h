// Loads the fonts bundled in the game's asset folder.
#pragma once

#include <QString>
#include <QStringList>

namespace cellora {

// The asset folder: "assets" beside the executable, or share/cellora/assets of an installation.
QString assetDirectory();

// Registers every font file of assetDirectory()/fonts with the application and returns the
// families found. An empty list means the assets are missing.
QStringList loadBundledFonts();

} // namespace cellora
