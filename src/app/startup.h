// Command-line options of the game and the --screenshot capture.
#pragma once

#include <QString>

#include <optional>

class QQuickWindow;

namespace cellora {

struct StartupOptions
{
    QString screenshotPath; // --screenshot FILE: render the settled first screen into FILE and quit
    QString dataDirectory;  // --data-dir DIR: keep saved data under DIR instead of the user's folder
};

// Parses the arguments (the first one is the program). On a mistake returns nothing and puts
// the reason into *error.
std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error);

// Once the window has shown its first frame and every pending start-up job has finished,
// renders it into a PNG at `path` and quits the application (status 0, or 1 when the image could
// not be written).
void captureWhenSettled(QQuickWindow *window, const QString &path);

} // namespace cellora
