// The fonts bundled in the game's asset folder.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace cellora {

class AppLocale;

// The asset folder: "assets" beside the executable, or share/cellora/assets of an installation.
QString assetDirectory();

// Makes the bundled font folder the only one fontconfig knows, with grey antialiasing and slight
// hinting, and its cache in `cacheDirectory`; to be called before anything asks for a font. The
// game's texts then never depend on the system's fonts, and starting does not read the system's
// list of fonts, which on a desktop with many fonts is most of what a minimal window's start
// costs. False, with nothing changed, where fontconfig is not used or the folder has no fonts.
bool useOnlyBundledFonts(const QString &fontDirectory, const QString &cacheDirectory);

// The bundled fonts of the running game. When useOnlyBundledFonts has made them fontconfig's
// own, they are all there from the start, and nothing is registered or held back.
//
// Otherwise they are registered here. Registering the two CJK collections takes about 75 ms,
// half of what a minimal Qt Quick window needs to start (each holds ten faces whose character
// sets fontconfig reads in full), so they are held back until the game's first frame is drawn,
// unless the language in force (or asked for) is written with them: then they come before its
// texts do.
// A text laid out before they arrive is laid out again when they do (the window follows the
// font database).
class BundledFonts : public QObject
{
    Q_OBJECT

public:
    // Registers the fonts every language needs, and the held-back ones at once when the
    // locale's language needs them; follows the locale's changes.
    explicit BundledFonts(AppLocale &locale,
                          const QString &directory = assetDirectory() + QStringLiteral("/fonts"),
                          QObject *parent = nullptr);

    // The families registered so far; empty when the assets are missing.
    QStringList families() const { return m_families; }
    bool heldBackRegistered() const { return m_heldBackDone; }

    // Registers the held-back fonts now, if they are not yet (the first frame is drawn).
    void registerHeldBack();

    // Whether the texts of `languageTag` need the held-back fonts (Chinese, Japanese, Korean).
    static bool needsHeldBack(const QString &languageTag);
    // Whether the font file `fileName` is one of those held back.
    static bool isHeldBack(const QString &fileName);

private:
    void followLocale();
    void add(const QStringList &families);

    AppLocale &m_locale;
    QString m_directory;
    QStringList m_families;
    bool m_heldBackDone = false;
};

} // namespace cellora
