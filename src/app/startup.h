// Command-line options of the game and the --screenshot capture.
#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QQuickWindow;

namespace cellora {

struct StartupOptions
{
    QString screenshotPath; // --screenshot FILE: render the settled first screen into FILE and quit
    QString dataDirectory; // --data-dir DIR: keep saved data under DIR instead of the user's folder
};

// Parses the arguments (the first one is the program). On a mistake returns nothing and puts
// the reason into *error.
std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error);

// Once the window has shown its first frame and `settled` (the start-up jobs: today, opening the
// state file) has finished either way, renders the window into a PNG at `path` and quits the
// application (status 0, or 1 when the image could not be written).
void captureWhenSettled(QQuickWindow *window, const QString &path, QFuture<void> settled);

// Runs a local event loop until `future` has finished either way (the storage completes its
// work on the interface thread, so blocking that thread would never finish it).
void waitInEventLoop(QFuture<void> future);

} // namespace cellora
