// Entry point: fonts, options, the QML window.
#include "fonts.h"
#include "startup.h"
#include "theme.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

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

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Cellora/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    if (!options->screenshotPath.isEmpty())
        cellora::captureWhenSettled(window, options->screenshotPath);

    return QApplication::exec();
}
