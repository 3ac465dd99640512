// Entry point: fonts, options, the saved state, the QML window.
#include "fonts.h"
#include "platform/desktop_host.h"
#include "startup.h"
#include "state/app_storage.h"
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

int main(int argc, char **argv)
{
    // QApplication rather than QGuiApplication: printing uses the system print dialog.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cellora"));

    QString error;
    const auto options = cellora::parseStartupOptions(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "cellora: %s\nusage: cellora [--data-dir DIR] [--screenshot FILE]\n",
                     qPrintable(error));
        return 2;
    }

    if (!cellora::loadBundledFonts().contains(cellora::Theme::fontFamily()))
        qWarning("cellora: the bundled fonts are missing from %s", qPrintable(cellora::assetDirectory()));
    QApplication::setFont(QFont(cellora::Theme::fontFamily()));

    cellora::DesktopHost host;
    host.setDataDirectoryOverride(options->dataDirectory);

    // The saved state opens before anything that reads it exists, and stays open for the
    // program's life; destroying it waits for a write in progress.
    std::shared_ptr<cellora::AppStorage> storage;
    QFuture<void> storageOpened
        = cellora::openNativeStorage(host)
              .then(&app,
                    [&storage](std::shared_ptr<cellora::AppStorage> opened) {
                        storage = std::move(opened);
                        if (storage->recovered())
                            qWarning("cellora: %s", qPrintable(storage->lastErrorText()));
                    })
              .onFailed(&app,
                        [&options](const cellora::StorageInUseError &) {
                            // Two copies would write the same files; the second one leaves
                            // without touching them.
                            std::fprintf(stderr, "cellora: the game is already open\n");
                            if (options->screenshotPath.isEmpty())
                                QMessageBox::information(nullptr, QStringLiteral("Cellora"),
                                                         QStringLiteral("Cellora is already open."));
                            QCoreApplication::exit(3);
                        })
              .onFailed(&app, [](const std::exception &e) {
                  qWarning("cellora: the saved state could not be opened: %s", e.what());
              });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&storage] {
        if (storage)
            storage->flushBeforeExit();
    });

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Cellora/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    if (!options->screenshotPath.isEmpty())
        cellora::captureWhenSettled(window, options->screenshotPath, storageOpened);

    const int status = QApplication::exec();
    storage.reset();
    return status;
}
