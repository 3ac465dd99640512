#include "startup.h"

#include <QCoreApplication>
#include <QEventLoop>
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

void captureWhenSettled(QQuickWindow *window, const QString &path, QFuture<void> settled)
{
    struct Pending
    {
        bool framed = false;
        bool settled = false;
        QMetaObject::Connection frame;
    };
    auto pending = std::make_shared<Pending>();

    // The grab renders the scene again into an image of the window's size, independent of the
    // platform's own buffers, so it shows whatever the settled jobs changed.
    auto captureIfReady = [window, path, pending] {
        if (!pending->framed || !pending->settled)
            return;
        QTimer::singleShot(0, window, [window, path] {
            const QImage image = window->grabWindow();
            const bool saved = !image.isNull() && image.save(path, "PNG");
            if (!saved)
                qWarning("cellora: could not write the screenshot to %s", qPrintable(path));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    pending->frame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [pending, captureIfReady] {
        QObject::disconnect(pending->frame);
        pending->framed = true;
        captureIfReady();
    });
    // A start-up job that failed has settled too.
    const auto markSettled = [pending, captureIfReady] {
        pending->settled = true;
        captureIfReady();
    };
    settled.then(window, markSettled).onFailed(window, markSettled);
}

void waitInEventLoop(QFuture<void> future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    future.then(&loop, [&loop] { loop.quit(); }).onFailed(&loop, [&loop] { loop.quit(); });
    loop.exec();
}

} // namespace cellora
