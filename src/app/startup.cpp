/*
 * Reads the command line and, for runs that capture or time the first screen, waits for a complete
 * frame, writes what was asked for and exits. reportWhenSettled() hands its work to whenSettled()
 * as the action. That function joins two independent events, the window's frame swaps and the end
 * of `settled`, through one shared record that its callbacks keep alive.
 */
#include "app/startup.h"

#include "app/router.h"
#include "app/text_dump.h"
#include "common/run_on.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace cellora {

std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error)
{
    StartupOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--quit-when-shown")) {
            options.quitWhenShown = true;
            continue;
        }
        // Points at the member of `options` that the next argument fills; still null after the
        // comparisons means an unknown option.
        QString *target = nullptr;
        if (arg == QLatin1String("--screenshot"))
            target = &options.screenshotPath;
        else if (arg == QLatin1String("--data-dir"))
            target = &options.dataDirectory;
        else if (arg == QLatin1String("--route"))
            target = &options.route;
        else if (arg == QLatin1String("--dump-texts"))
            target = &options.dumpTextsPath;
        if (!target) {
            *error = QStringLiteral("unknown option \"%1\"").arg(arg);
            return std::nullopt;
        }
        // An empty value counts as missing, so an empty path later can only mean that the option
        // was not given.
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
            *error = QStringLiteral("%1 needs a value").arg(arg);
            return std::nullopt;
        }
        *target = arguments.at(++i);
    }
    // Checked after the loop, so a repeated --route is judged by its last value. The default "/"
    // passes.
    if (!parseRoute(options.route)) {
        *error = QStringLiteral("\"%1\" is not a route of the game").arg(options.route);
        return std::nullopt;
    }
    return options;
}

void whenSettled(QQuickWindow *window, QFuture<void> settled, std::function<void()> action)
{
    struct Pending
    {
        bool framed = false;
        bool settled = false;
        bool drawnSettled = false;
        QMetaObject::Connection frame;
        std::function<void()> action;
    };
    auto pending = std::make_shared<Pending>();
    pending->action = std::move(action);

    // The first frame after settling shows what the opening changed (the gate gives way to
    // the game); only then is the window's content complete.
    auto onFrame = [window, pending] {
        pending->framed = true;
        // A frame drawn before settling changes nothing here. drawnSettled keeps the action to a
        // single run, even if another frame's notice is already on its way when the connection is
        // cut.
        if (!pending->settled || pending->drawnSettled)
            return;
        pending->drawnSettled = true;
        QObject::disconnect(pending->frame);
        // The zero timer runs the action from the event loop, after this frame's delivery has
        // returned. With the window as context, it is dropped if the window is destroyed first.
        QTimer::singleShot(0, window, [pending] { pending->action(); });
    };
    // frameSwapped can come from the render thread; the window as context brings the slot to the
    // window's own thread.
    pending->frame = QObject::connect(window, &QQuickWindow::frameSwapped, window, onFrame);
    // A start-up job that failed has settled too.
    const auto markSettled = [window, pending] {
        pending->settled = true;
        // An idle window draws nothing by itself, so without this request no frame might follow.
        // In sequence: frame 1 returns early, the jobs end and ask for a redraw, frame 2 schedules
        // the action.
        window->update();
    };
    whenFinished(settled, window, [markSettled](QFuture<void>) { markSettled(); });
}

void reportWhenSettled(QQuickWindow *window, QFuture<void> settled, const QString &screenshotPath,
                       const QString &dumpTextsPath, bool announce)
{
    whenSettled(window, std::move(settled), [window, screenshotPath, dumpTextsPath, announce] {
        if (announce) {
            std::fputs("shown\n", stdout);
            // Standard output into a pipe is buffered, so the line would otherwise reach a reader
            // only after the slower writing below.
            std::fflush(stdout);
        }
        bool ok = true;
        if (!dumpTextsPath.isEmpty()) {
            // QSaveFile writes to a temporary file and replaces the target in commit(), so a
            // failed write leaves an earlier file as it was.
            QSaveFile file(dumpTextsPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(toJsonLines(visibleTexts(window))) < 0
                || !file.commit()) {
                qWarning("cellora: could not write the texts to %s", qPrintable(dumpTextsPath));
                // No early return: the screenshot is still tried, and either failure makes the
                // exit status 1.
                ok = false;
            }
        }
        if (!screenshotPath.isEmpty()) {
            // The grab renders the scene again into an image of the window's size, independent
            // of the platform's own buffers.
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(screenshotPath, "PNG")) {
                qWarning("cellora: could not write the screenshot to %s", qPrintable(screenshotPath));
                ok = false;
            }
        }
        QCoreApplication::exit(ok ? 0 : 1);
    });
}

} // namespace cellora
