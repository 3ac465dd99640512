// Entry point: options, fonts, the storage gate and the window. The services are wired in the
// scope that the gate creates (app_scope.h).
#include "app/app_locale.h"
#include "app/fonts.h"
#include "app/quit_signals.h"
#include "app/startup.h"
#include "app/startup_settle.h"
#include "app/storage_bootstrap.h"
#include "app/theme.h"
#include "app/window_placement.h"
#include "canvas/qt_timing.h"
#include "canvas/scene_graph_choice.h"
#include "platform/desktop_host.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

int main(int argc, char **argv)
{
    // A file-size limit (ulimit -f) would end the game with SIGXFSZ at the first save past it;
    // ignored, the write fails with EFBIG like one on a full disk, and the game says so and keeps
    // the painting in memory.
    std::signal(SIGXFSZ, SIG_IGN);
    // QApplication rather than QGuiApplication: printing uses the system print dialog.
    QApplication app(argc, argv);
    cellora::chooseSceneGraph();
    QCoreApplication::setApplicationName(QStringLiteral("Cellora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillmere.cellora"));
    // Before anything asks for a font.
    cellora::useOnlyBundledFonts(cellora::assetDirectory() + QStringLiteral("/fonts"),
                                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                     + QStringLiteral("/fontconfig"));

    QString error;
    const auto options = cellora::parseStartupOptions(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr,
                     "cellora: %s\nusage: cellora [--data-dir DIR] [--route PATH] [--screenshot FILE] "
                     "[--dump-texts FILE] [--quit-when-shown]\n",
                     qPrintable(error));
        return 2;
    }
    // A logout, a terminal's Ctrl+C or a plain kill quits like the window's close: the state
    // file is written, and the status is 0.
    cellora::QuitOnSignals quitOnSignals({SIGTERM, SIGINT, SIGHUP});
    // The captures draw the window at its fixed size, whatever the screen and the last start.
    const bool capture
        = !options->screenshotPath.isEmpty() || !options->dumpTextsPath.isEmpty() || options->quitWhenShown;

    // Main.qml's types (the Qt Quick modules' plugins and every type the library's first frame
    // uses) load on the QML engine's own thread while this one reads the locale and registers
    // the fonts. The engine goes before the services its window shows (see dropEngine).
    const QUrl mainQml(QStringLiteral("qrc:/Cellora/Main.qml"));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    auto typesLoading = std::make_unique<QQmlComponent>(engine.get(), mainQml, QQmlComponent::Asynchronous);

    cellora::DesktopHost host;
    host.setDataDirectoryOverride(options->dataDirectory);
    cellora::AppLocale locale;
    cellora::AppScope::Options scopeOptions;
    scopeOptions.host = &host;
    scopeOptions.startRoute = options->route;
    scopeOptions.refreshAfterFirstFrame = true;
    // The state file opens off this thread meanwhile as well.
    cellora::StorageBootstrap bootstrap(cellora::StorageBootstrap::nativeOpener(host), locale, scopeOptions);
    // Two copies would write the same files: the second one leaves, with status 3, once the
    // player has read the gate's notice.
    QObject::connect(&bootstrap, &cellora::StorageBootstrap::quitRequested, &app,
                     [] { QCoreApplication::exit(3); });
    // Before the window: the fonts of the language in force are there for its first text. (The
    // scope, which may change the language, is only made once the event loop runs, and the
    // fonts follow the locale from here on.)
    cellora::BundledFonts fonts(locale);
    if (!fonts.families().contains(cellora::Theme::fontFamily()))
        qWarning("cellora: the bundled fonts are missing from %s", qPrintable(cellora::assetDirectory()));
    QApplication::setFont(cellora::Theme::defaultFont());

    // The load below completes the one under way. (The event loop must not run before the
    // window exists: the state file's opening would create the scope before the application
    // is first active, and it would take that for a return to the foreground.)
    const auto dropEngine = qScopeGuard([&engine] { engine.reset(); });
    QVariantMap initial{{QStringLiteral("bootstrap"), QVariant::fromValue(&bootstrap)}};
    if (!capture)
        initial.insert(QStringLiteral("visible"), false); // shown where it was last time, below
    engine->setInitialProperties(initial);
    engine->load(mainQml);
    typesLoading.reset();
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return 1;
    // The window's place is the desktop's business, not the saved paintings': the platform's
    // settings store keeps it.
    QSettings windowSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("cellora"),
                             QStringLiteral("window"));
    std::optional<cellora::WindowPlacement> placement;
    if (!capture) {
        placement.emplace(window, windowSettings);
        placement->restoreAndShow();
    }

    cellora::StartupSettle settle(cellora::QtTimerSource::instance());
    cellora::settleOnFirstScreen(settle, bootstrap, locale, window);
    if (capture) {
        cellora::reportWhenSettled(window, settle.settled(), options->screenshotPath, options->dumpTextsPath,
                                   options->quitWhenShown);
    } else {
        // What the first screen does not show waits until it is drawn.
        cellora::whenSettled(window, settle.settled(), [&fonts, &bootstrap, window] {
            fonts.registerHeldBack();
            window->update();
            bootstrap.startAfterFirstFrame();
        });
    }

    return QApplication::exec();
}
