// Entry point: options, fonts, the storage gate and the window. The services are wired in the
// scope that the gate creates (app_scope.h).
#include "app/app_locale.h"
#include "app/fonts.h"
#include "app/startup.h"
#include "app/storage_bootstrap.h"
#include "app/theme.h"
#include "canvas/scene_graph_choice.h"
#include "common/run_on.h"
#include "platform/desktop_host.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QPromise>

#include <utility>

#include <csignal>
#include <cstdio>
#include <memory>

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
    QGuiApplication::setDesktopFileName(QStringLiteral("cellora"));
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
    engine->setInitialProperties({{QStringLiteral("bootstrap"), QVariant::fromValue(&bootstrap)}});
    engine->load(mainQml);
    typesLoading.reset();
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return 1;

    {
        // Settled: the storage's first opening has ended, then the texts of the language that
        // the settings or the system chose are in force...
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // Whichever comes second (the cap or the page) must not finish it again: Qt 6.4 would
        // run the continuations once more on a promise that has already given them its state.
        auto settledOnce = std::make_shared<bool>(false);
        const auto settle = [promise, settledOnce] {
            if (std::exchange(*settledOnce, true))
                return;
            promise->finish();
        };
        // ... and the catalogue has its first value (or failed), so that a screen shows its
        // pictures rather than its spinner; on "/paint/<id>" also the picture and the sprites,
        // so that the painting shows. Never longer than ten seconds.
        const auto pageSettled = [&bootstrap, &app, settle] {
            cellora::AppScope *scope = bootstrap.scope();
            if (!scope || scope->router()->page() != QLatin1String("paint")) {
                settle();
                return;
            }
            cellora::PictureEntry *picture = scope->pictures()->entry(scope->router()->pageId());
            cellora::SpritesProvider *sprites = scope->sprites();
            auto ready = std::make_shared<bool>(false);
            const auto check = [picture, sprites, settle, ready, &app] {
                const auto spritesStatus = sprites->status();
                if (*ready || picture->status() == cellora::AsyncStatus::Loading
                    || (spritesStatus != cellora::SpritesProvider::Status::ready
                        && spritesStatus != cellora::SpritesProvider::Status::failed))
                    return;
                // The tool buttons and the score animate into their state once the run is
                // built: let them arrive.
                *ready = true;
                QTimer::singleShot(800, &app, settle);
            };
            QObject::connect(picture, &cellora::PictureEntry::changed, &app, check);
            QObject::connect(sprites, &cellora::SpritesProvider::changed, &app, check);
            check();
        };
        const auto catalogueSettled = [&bootstrap, &app, settle, pageSettled] {
            QTimer::singleShot(10000, &app, settle);
            cellora::CatalogueProvider *catalogue
                = bootstrap.scope() ? bootstrap.scope()->catalogue() : nullptr;
            if (!catalogue || catalogue->status() != cellora::AsyncStatus::Loading) {
                pageSettled();
                return;
            }
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(catalogue, &cellora::CatalogueProvider::changed, &app,
                                           [catalogue, pageSettled, connection] {
                                               if (catalogue->status() == cellora::AsyncStatus::Loading)
                                                   return;
                                               QObject::disconnect(*connection);
                                               pageSettled();
                                           });
        };
        cellora::whenFinished(bootstrap.firstAttempt(), &app, [&locale, &app, catalogueSettled](QFuture<void>) {
            cellora::whenFinished(locale.ready(), &app, [catalogueSettled](QFuture<void>) { catalogueSettled(); });
        });
        if (!options->screenshotPath.isEmpty() || !options->dumpTextsPath.isEmpty() || options->quitWhenShown) {
            cellora::reportWhenSettled(window, promise->future(), options->screenshotPath,
                                       options->dumpTextsPath, options->quitWhenShown);
        } else {
            // What the first screen does not show waits until it is drawn.
            cellora::whenSettled(window, promise->future(), [&fonts, &bootstrap, window] {
                fonts.registerHeldBack();
                window->update();
                bootstrap.startAfterFirstFrame();
            });
        }
    }

    return QApplication::exec();
}
