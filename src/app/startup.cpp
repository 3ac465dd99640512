#include "startup.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>

namespace cellora {

std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error)
{
    StartupOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        QString *target = nullptr;
        if (arg == QLatin1String("--screenshot"))
            target = &options.screenshotPath;
        else if (arg == QLatin1String("--data-dir"))
            target = &options.dataDirectory;
        if (!target) {
            *error = QStringLiteral("unknown option \"%1\"").arg(arg);
            return std::nullopt;
        }
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
            *error = QStringLiteral("%1 needs a value").arg(arg);
            return std::nullopt;
        }
        *target = arguments.at(++i);
    }
    return options;
}

void captureWhenSettled(QQuickWindow *window, const QString &path)
{
    // The first swapped frame is the settled start-up screen; the grab renders it again into
    // an image of the window's size, independent of the platform's own buffers.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, path, connection] {
        QObject::disconnect(*connection);
        QTimer::singleShot(0, window, [window, path] {
            const QImage image = window->grabWindow();
            const bool saved = !image.isNull() && image.save(path, "PNG");
            if (!saved)
                qWarning("cellora: could not write the screenshot to %s", qPrintable(path));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace cellora
