#include "app/fonts.h"

#include "app/app_locale.h"
#include "render/font_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#ifdef CELLORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <atomic>

namespace cellora {

namespace {
std::atomic<bool> onlyBundled {false};
}

QString assetDirectory()
{
    // Beside the executable in the build folder; under share/cellora once installed.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/assets");
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(dir + QStringLiteral("/../share/cellora/assets"));
}

bool useOnlyBundledFonts(const QString &fontDirectory, const QString &cacheDirectory)
{
#ifdef CELLORA_HAVE_FONTCONFIG
    if (onlyBundled || !QFileInfo(fontDirectory).isDir())
        return onlyBundled;
    const auto escaped = [](const QString &path) { return QDir(path).absolutePath().toHtmlEscaped().toUtf8(); };
    // The rendering defaults are those of a usual desktop configuration, so the texts look as
    // they do with the system's configuration.
    const QByteArray configuration = "<?xml version=\"1.0\"?>\n<fontconfig>\n"
        "  <dir>" + escaped(fontDirectory) + "</dir>\n"
        "  <cachedir>" + escaped(cacheDirectory) + "</cachedir>\n"
        "  <match target=\"pattern\">\n"
        "    <edit name=\"antialias\" mode=\"append\"><bool>true</bool></edit>\n"
        "    <edit name=\"hintstyle\" mode=\"append\"><const>hintslight</const></edit>\n"
        "    <edit name=\"lcdfilter\" mode=\"append\"><const>lcddefault</const></edit>\n"
        "  </match>\n"
        "</fontconfig>\n";
    FcConfig *config = FcConfigCreate();
    bool ok = config
        && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(configuration.constData()),
                                          FcTrue)
        && FcConfigBuildFonts(config);
    if (ok) {
        FcFontSet *fonts = FcConfigGetFonts(config, FcSetSystem);
        ok = fonts && fonts->nfont > 0 && FcConfigSetCurrent(config);
    }
    if (config)
        FcConfigDestroy(config); // the current configuration holds its own reference
    onlyBundled = ok;
    return ok;
#else
    Q_UNUSED(fontDirectory);
    Q_UNUSED(cacheDirectory);
    return false;
#endif
}

BundledFonts::BundledFonts(AppLocale &locale, const QString &directory, QObject *parent)
    : QObject(parent), m_locale(locale), m_directory(directory)
{
    if (onlyBundled) {
        m_families = QFontDatabase::families();
        m_heldBackDone = true;
        return;
    }
    // The system's fonts go into the font database first, so that the bundled files, added
    // after them, are the ones used where both have a family and style: a family registered
    // before the database is filled may lose to the system's copy, which for the icons is a
    // WOFF2 file that costs about 10 ms of decompression at its first text. (Filling it is no
    // extra work: the first text would do it.)
    QFontDatabase::families();
    add(registerFontFiles(m_directory, [](const QString &file) { return !isHeldBack(file); }));
    // Connected before the window exists, so the fonts are in before any text of the new
    // language is laid out.
    connect(&m_locale, &AppLocale::changed, this, &BundledFonts::followLocale);
    followLocale();
}

void BundledFonts::followLocale()
{
    if (needsHeldBack(m_locale.requestedTag()) || needsHeldBack(m_locale.languageTag()))
        registerHeldBack();
}

void BundledFonts::registerHeldBack()
{
    if (m_heldBackDone)
        return;
    m_heldBackDone = true;
    add(registerFontFiles(m_directory, &BundledFonts::isHeldBack));
}

bool BundledFonts::needsHeldBack(const QString &languageTag)
{
    const QString language = languageTag.section(QLatin1Char('-'), 0, 0).toLower();
    return language == QLatin1String("zh") || language == QLatin1String("ja")
        || language == QLatin1String("ko");
}

bool BundledFonts::isHeldBack(const QString &fileName)
{
    return QFileInfo(fileName).fileName().startsWith(QLatin1String("NotoSansCJK"));
}

void BundledFonts::add(const QStringList &families)
{
    for (const QString &family : families) {
        if (!m_families.contains(family))
            m_families.append(family);
    }
}

} // namespace cellora
